// File entry points: the output goes to a temporary file beside its target
// and is renamed over the target only when the whole body is done.
#include <wx/strconv.h>

#include "common/files.h"
#include "filecipher/filecipher_internal.h"

namespace ward {

namespace {

// Takes a path in the bytes of the local file-name encoding; the entry points that get std::string
// paths convert them here.
wxString from_local(const std::string& path) { return wxString(path.c_str(), wxConvFile); }

// Runs one engine pass into a temporary file beside target and puts it in
// place when the pass succeeded.
template <typename pass>
cipher_status to_file(const wxString& target, const engine_params& p, pass run) {
  // The engine writes to this object's stream and not to the target, so an existing target stays
  // as it was until commit.
  atomic_file af(target);
  cipher_status st = af.ok() ? run(af) : cipher_status::write_failed;
  // Commit is tried only after a complete pass. Its failure becomes write_failed here, so that the
  // discard and the message below cover it too.
  if (st == cipher_status::ok && !af.commit()) st = cipher_status::write_failed;
  if (st != cipher_status::ok) af.discard();
  // One message serves three cases: the temporary file could not be opened, the engine's sink
  // refused a write, or commit failed. Other statuses are left to the engine or the caller.
  if (st == cipher_status::write_failed)
    fc::news(p, "Error: could not write the output file\n aborting");
  return st;
}

// Asked before any file is opened, so an unknown identifier leaves no temporary file behind.
bool known(const wxString& identifier, const engine_params& p) {
  if (find_cipher(identifier)) return true;
  fc::news(p, "unknown algorithm! \n aborting (1)");
  return false;
}

// The counter engine is left out although it shares the keystream code, because its caller
// supplies the output path.
bool is_stream_named(const cipher_entry& e) {
  return e.kind == engine_kind::light || e.kind == engine_kind::threefish ||
         e.kind == engine_kind::chimera;
}

}  // namespace

cipher_status encipher_file(const wxString& plain, const wxString& target,
                            const wxString& identifier, const unsigned char* key,
                            int32_t keylen, const engine_params& params) {
  if (!known(identifier, params)) return cipher_status::unknown_cipher;
  // The input is opened before to_file runs, so a missing plain file creates nothing beside the
  // target.
  file_source src(plain);
  if (!src.ok()) {
    fc::say(params, "File does not exist!!\nAborting.", 2);
    return cipher_status::no_input;
  }
  // The pass runs inside this call, so capturing the source, key and parameters by reference is
  // sound.
  return to_file(target, params, [&](atomic_file& af) {
    atomic_sink sink(af);
    return encipher_stream(identifier, key, keylen, params, src, sink);
  });
}

cipher_status decipher_file(long long offset, const wxString& cipher, const wxString& target,
                            const wxString& identifier, const unsigned char* key,
                            int32_t keylen, const engine_params& params) {
  if (!known(identifier, params)) return cipher_status::unknown_cipher;
  // Tested apart from opening the source, so that a missing file gives no_input while an offset
  // beyond an existing file gives wrong_key further down.
  if (!file_exists(cipher)) {
    fc::say(params, "File does not exist!!\nAborting.", 2);
    return cipher_status::no_input;
  }
  // Writing over the cipher itself would lose it when deciphering fails.
  if (path_bytes(cipher) == path_bytes(target)) return cipher_status::bad_params;
  file_source src(cipher, offset);
  if (!src.ok()) {
    fc::news(params, "Could not decipher file");
    return cipher_status::wrong_key;  // the offset lies beyond the file
  }
  return to_file(target, params, [&](atomic_file& af) {
    atomic_sink sink(af);
    return decipher_stream(identifier, key, keylen, params, src, sink);
  });
}

}  // namespace ward

namespace {

// Packs the plain argument list into engine_params; workers and quiet keep their defaults, 4 and
// false, so messages are shown. Any nonzero progress turns the display on.
ward::engine_params caller_params(int32_t rounds, int32_t round_param, int32_t block_arg,
                                  int32_t chained, int progress) {
  ward::engine_params p;
  p.rounds = rounds;
  p.round_param = round_param;
  p.block_arg = block_arg;
  p.chained = chained;
  p.progress = progress != 0;
  return p;
}

}  // namespace

int encipher_file_block(const std::string& path, const unsigned char* key, int32_t keylen,
                        int32_t rounds, int32_t round_param, int32_t block_arg, int32_t chained,
                        const wxString& identifier, int progress) {
  ward::engine_params p = caller_params(rounds, round_param, block_arg, chained, progress);
  if (!ward::known(identifier, p)) return 0;
  // Cannot be null, as known has just found the same identifier.
  const ward::cipher_entry* e = ward::find_cipher(identifier);
  // The limit applies to the plain path in bytes, before the suffix is added. A path of 400 bytes
  // passes for the counter engine (598) but is refused for the others (398), with 0 and no
  // message.
  std::size_t limit =
      e->kind == ward::engine_kind::counter ? ward::max_path_counter : ward::max_path_block;
  if (path.size() > limit) return 0;
  wxString plain = ward::from_local(path);
  // The suffix is joined to the raw bytes before conversion, so the target lies in the plain
  // file's folder.
  wxString target = ward::from_local(path + e->suffix);
  return ward::encipher_file(plain, target, identifier, key, keylen, p) ==
         ward::cipher_status::ok;
}

int decipher_file_block_at(long long offset, const std::string& cipher_path,
                           const std::string& out_path, const unsigned char* key, int32_t keylen,
                           int32_t rounds, int32_t round_param, int32_t block_arg,
                           int32_t chained, const wxString& identifier, int progress) {
  ward::engine_params p = caller_params(rounds, round_param, block_arg, chained, progress);
  if (!ward::known(identifier, p)) return 0;
  const ward::cipher_entry* e = ward::find_cipher(identifier);
  // The block and counter engines keep this path; for the stream engines stream_output_name
  // replaces it with a name derived from cipher_path, and a refusal there ends the call before
  // deciphering starts.
  std::string target = out_path;
  if (ward::is_stream_named(*e) && !ward::stream_output_name(cipher_path, *e, target, false))
    return 0;
  // The status is reduced to 1 for ok and 0 for everything else, so callers learn the cause only
  // from the messages.
  return ward::decipher_file(offset, ward::from_local(cipher_path), ward::from_local(target),
                             identifier, key, keylen, p) == ward::cipher_status::ok;
}
