// Compound cipher files: a clear header written by the caller, then the body
// of a first-level header file and a plain file enciphered as one plaintext.
//
// encipher_file_hdr copies the existing cipher file and appends the body in
// a temporary file beside it, renamed over it when complete.
//
// decipher_file_hdr (counter and stream identifiers) splits the plaintext at
// its first "X:": the part before is the metainfo (30 lead-in bytes, then
// " fnam: " and the stored name), the part after is the payload, restored
// under the stored name in the cipher file's folder.  restore_stored_file
// does the same for any identifier with the caller's name search, which may
// look past further "X:" marks.
#include <sys/stat.h>

#include <memory>
#include <vector>

#include "common/files.h"
#include "common/messages.h"
#include "common/secure.h"
#include "common/text_scan.h"
#include "filecipher/lockfile.h"
#include "filecipher/filecipher_internal.h"

using namespace ward;

namespace {

constexpr std::size_t lead_in = 30;
constexpr std::size_t max_name_chars = 400;
// The metainfo holds the lead-in, the name and the filler blanks (about
// sqrt(4 L) for a plain file of L bytes); beyond this it is not metainfo.
constexpr std::size_t max_metainfo = 1u << 24;

enum class entry_type { none, regular, other };

entry_type entry_at(const wxString& path) {
  struct stat st;
  if (lstat(path_bytes(path).c_str(), &st) != 0) return entry_type::none;
  return S_ISREG(st.st_mode) ? entry_type::regular : entry_type::other;
}

// The name of the one metainfo in front of the first "X:", after the
// lead-in.
name_step first_piece_name(const std::string& piece, int, long long, std::string& name) {
  name = piece.size() < lead_in ? std::string() : stored_name_at(piece, lead_in);
  return name_step::found;
}

// Collects the stream up to each "X:" and asks the search for the name; then
// opens the payload file under the stored name and passes the rest to it.
class split_sink : public byte_sink {
 public:
  split_sink(const wxString& folder, const restore_rules& rules)
      : folder_(folder), find_(rules.find_name ? rules.find_name : first_piece_name) {}
  ~split_sink() override { ward::wipe(piece_); }

  bool write(const unsigned char* p, std::size_t n) override {
    if (payload_) return to_payload_->write(p, n);
    for (std::size_t i = 0; i < n; ++i) {
      piece_.push_back(static_cast<char>(p[i]));
      ++offset_;
      std::size_t m = piece_.size();
      if (m >= 2 && piece_[m - 2] == 'X' && piece_[m - 1] == ':') {
        piece_.resize(m - 2);
        std::string name;
        const name_step step = find_(piece_, ++pass_, offset_ - 2, name);
        if (step == name_step::give_up) {
          reported_ = true;
          return false;
        }
        ward::wipe(piece_);
        piece_.clear();
        if (step == name_step::next) continue;
        if (!open_payload(name)) return false;
        return to_payload_->write(p + i + 1, n - i - 1);
      }
      if (m > max_metainfo) {
        problem_ = "Error: no file name found in cipher\n aborting";
        return false;
      }
    }
    return true;
  }

  bool opened() const { return payload_ != nullptr; }
  // The search or the sink has told the user what went wrong.
  bool reported() const { return reported_; }
  atomic_file& payload() { return *payload_; }
  const wxString& target() const { return target_; }
  const char* problem() const { return problem_; }

 private:
  bool open_payload(const std::string& raw) {
    target_ = restore_target(folder_, raw);
    if (target_.empty()) {
      problem_ = "Error: stored file name unusable\n aborting";
      return false;
    }
    if (entry_at(target_) == entry_type::other) {
      problem_ = "Error: stored file name names no regular file\n aborting";
      return false;
    }
    payload_.reset(new atomic_file(target_));
    to_payload_.reset(new atomic_sink(*payload_));
    if (!payload_->ok()) {
      problem_ = "Error: could not write the output file\n aborting";
      return false;
    }
    return true;
  }

  wxString folder_, target_;
  name_search find_;
  std::string piece_;
  long long offset_ = 0;
  int pass_ = 0;
  bool reported_ = false;
  std::unique_ptr<atomic_file> payload_;
  std::unique_ptr<atomic_sink> to_payload_;  // written back as it grows
  const char* problem_ = nullptr;
};

// Deciphers through the sink and puts the payload in place with the "_old"
// rule.  Engine failures have been reported by the engine.
int restore_through(byte_source& src, const wxString& cipher_path, wxString& restored,
                    const unsigned char* key, int32_t keylen, const wxString& algo,
                    const engine_params& p, const restore_rules& rules, cipher_status& st) {
  split_sink sink(lk::folder_of(cipher_path), rules);
  st = decipher_stream(algo, key, keylen, p, src, sink);
  if (!sink.reported()) {
    if (st == cipher_status::ok && !sink.opened())
      info_box(tr("Error: no file name found in cipher\n aborting"));
    else if (sink.problem())
      info_box(tr(sink.problem()));
  }
  if (st != cipher_status::ok || !sink.opened()) {
    if (sink.opened()) sink.payload().discard();
    return 0;
  }
  bool moved = false;
  if (!set_aside_old(sink.target(), moved, rules.old_notice_in_box)) {
    sink.payload().discard();
    info_box(tr("Error: could not move the existing file aside\n aborting"));
    return 0;
  }
  if (!sink.payload().commit()) {
    if (moved) rename_file(sink.target() + wxT("_old"), sink.target());
    info_box(tr("Error: could not write the output file\n aborting"));
    return 0;
  }
  restored = sink.target();
  return 1;
}

// The engine's parameters from the cipher's rounds, develop rounds, half
// block and chaining.
engine_params stored_params(int32_t rounds, int32_t develop_rounds, int32_t half_block,
                            int32_t chained) {
  engine_params p;
  p.rounds = rounds;
  p.round_param = develop_rounds;
  p.block_arg = half_block;
  p.chained = chained;
  return p;
}

}  // namespace

bool encipher_file_hdr(const wxString& cipher_path, const wxString& header_path,
                       const wxString& plain_path, const unsigned char* key, int32_t keylen,
                       int32_t rounds, int32_t develop_rounds, int32_t half_block,
                       int32_t chained, const wxString& algo, int progress) {
  if (lk::path_refused(cipher_path) || lk::path_refused(header_path) ||
      lk::path_refused(plain_path))
    return false;
  const struct {
    const wxString& path;
    const char* missing;
  } inputs[] = {
      {cipher_path, "File to append cipher to does not exist!!\nAborting."},
      {header_path, "File for first level header does not exist!!\nAborting."},
      {plain_path, "Plainfile does not exist!!\nAborting."},
  };
  for (const auto& in : inputs)
    if (!file_exists(in.path)) {
      show_message(tr(in.missing), 2);
      return false;
    }
  engine_params p = stored_params(rounds, develop_rounds, half_block, chained);
  p.progress = progress != 0;
  file_source header(header_path), plain(plain_path);
  chain_source both(header, plain);
  atomic_file af(cipher_path);
  bool copied = af.ok() && lk::copy_file_into(cipher_path, af.stream());
  cipher_status st = cipher_status::write_failed;
  if (copied) {
    atomic_sink sink(af);
    st = encipher_stream(algo, key, keylen, p, both, sink);
  }
  if (st == cipher_status::ok && af.commit()) return true;
  af.discard();
  if (st == cipher_status::ok || st == cipher_status::write_failed)
    info_box(tr("Error: could not write the output file\n aborting"));
  return false;
}

int decipher_file_hdr(long long offset, const wxString& cipher_path, wxString& restored,
                      const unsigned char* key, int32_t keylen, int32_t rounds,
                      int32_t develop_rounds, int32_t half_block, int32_t chained,
                      const wxString& algo, int threaded) {
  if (lk::path_refused(cipher_path)) return 0;
  const cipher_entry* e = find_cipher(algo);
  if (!e || e->kind == engine_kind::feistel_block || e->kind == engine_kind::aes_block) {
    info_box(tr("unknown algorithm! \n aborting (1)"));
    return 0;
  }
  engine_params p = stored_params(rounds, develop_rounds, half_block, chained);
  p.workers = threaded ? 4 : 1;
  p.progress = true;  // a long run shows how far it is and can be stopped
  return restore_stored_file(offset, cipher_path, restored, key, keylen, algo, p,
                             restore_rules());
}

std::string stored_name_at(const std::string& piece, std::size_t from) {
  if (from >= piece.size()) return std::string();
  text_scan sc(piece);
  sc.seek(from);
  std::string name;
  sc.ws();
  if (!sc.lit("fnam:") || !sc.token_utf8(max_name_chars, overlong::split, name))
    return std::string();
  return name;
}

wxString restore_target(const wxString& folder, const std::string& stored) {
  if (stored.find('\0') != std::string::npos) return wxString();
  const std::size_t slash = stored.rfind('/');
  const std::string bare = slash == std::string::npos ? stored : stored.substr(slash + 1);
  const wxString name = controls_as_underscores(wxString::FromUTF8(bare.data(), bare.size()));
  if (name.empty() || name == wxT(".") || name == wxT("..")) return wxString();
  return folder + wxT("/") + name;
}

bool set_aside_old(const wxString& target, bool& moved, bool notice_in_box) {
  moved = false;
  entry_type t = entry_at(target);
  if (t == entry_type::none) return true;
  if (t != entry_type::regular) return false;
  const wxString notice =
      tr("Attention, File with orig name already exists\nwill rename to *_old and continue");
  if (notice_in_box)
    info_box(notice);
  else
    show_message(notice, 3);
  const wxString old = target + wxT("_old");
  entry_type o = entry_at(old);
  if (o == entry_type::other || (o == entry_type::regular && !remove_file(old))) return false;
  moved = rename_file(target, old);
  return moved;
}

int restore_stored_file(long long offset, const wxString& cipher_path, wxString& restored,
                        const unsigned char* key, int32_t keylen, const wxString& algo,
                        const engine_params& params, const restore_rules& rules,
                        cipher_status* status) {
  cipher_status st = cipher_status::no_input;
  if (status) *status = st;
  if (lk::path_refused(cipher_path)) return 0;
  if (!file_exists(cipher_path)) {
    show_message(tr("File does not exist!!\nAborting."), 2);
    return 0;
  }
  file_source src(cipher_path, offset);
  if (!src.ok() || offset < 0) {
    info_box(tr("Could not decipher file"));
    if (status) *status = cipher_status::wrong_key;
    return 0;
  }
  const int r = restore_through(src, cipher_path, restored, key, keylen, algo, params, rules, st);
  if (status) *status = st;
  return r;
}

int unlock_stored_file_legacy(long long offset, const wxString& cipher_path, wxString& restored,
                              const longnumber& key, const wxString& algo, int progress,
                              const restore_rules& rules) {
  if (!find_cipher(algo)) {
    info_box(tr("Alert! Unknown Algorithm, \nCannot unlock!"));
    return 0;
  }
  const secret_bytes k = lk::key_bytes(key);
  cipher_status st = cipher_status::ok;
  const int r = restore_stored_file(offset, cipher_path, restored, k.data(), k.size(), algo,
                                    lk::lock_params(algo, progress), rules, &st);
  // A missing file and a failed write have been reported as such.
  if (st != cipher_status::ok && st != cipher_status::no_input &&
      st != cipher_status::write_failed && st != cipher_status::aborted)
    lk::alert_box("error deciphering, \n cannot proceed! \n cipherfile corrupted?",
                  "Grave Problem:");
  return r;
}
