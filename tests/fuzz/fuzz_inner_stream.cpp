// The decipher paths' inner stream: a plaintext of any bytes (metainfo with
// the stored name, then the payload) enciphered behind a clear header and
// restored as "Do Decipher" restores it, by the counter and stream family's
// reader (decipher_file_hdr) or the block family's (its name search over up
// to 11 pieces).  Nothing is created outside the cipher file's folder and
// only regular files in it; the cipher file stays (as "cipher_old" when the
// stored name is its own); a restored file has a name
// without folder part or control character and holds the bytes after an
// "X:" of the plaintext (the first one for the counter and stream family);
// an existing file of that name became its "_old"; a refusal changes nothing.
// Input: a byte choosing the identifier, a byte of set-up flags, the
// plaintext.
#include <sys/stat.h>

#include <string>

#include "ellcipher/ellcipher.h"
#include "ellcipher/ellcipher_ops_internal.h"
#include "filecipher/filecipher.h"
#include "filecipher/filecipher_internal.h"
#include "filecipher/lockfile.h"
#include "fuzz_support.h"

using namespace ward;

namespace {

const char* const stream_ids[] = {"V_cnt_1c", "A_erm_8x"};
const char* const block_ids[] = {"Vorta_lc", "aes"};
const std::string clear_header = "kid: x domnam: d\n Bx: 1\n By: 2 algo: a X:";

bool has_control(const std::string& s) {
  for (unsigned char c : s)
    if ((c >= 0x01 && c <= 0x1f) || c == 0x7f) return true;
  return false;
}

// The bytes after an "X:" of plain: after the first one, or any one.
bool follows_end_mark(const std::string& plain, const std::string& payload, bool first_only) {
  for (std::size_t at = plain.find("X:"); at != std::string::npos; at = plain.find("X:", at + 1)) {
    if (plain.compare(at + 2, std::string::npos, payload) == 0) return true;
    if (first_only) return false;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::start();
  if (size < 2 || size > 8192) return 0;
  const bool block = data[0] & 1;
  const char* id = block ? block_ids[(data[0] >> 1) % 2] : stream_ids[(data[0] >> 1) % 2];
  const wxString algo = wxString::FromAscii(id);
  const uint8_t flags = data[1];
  const std::string plain(reinterpret_cast<const char*>(data + 2), size - 2);

  const std::string dir = fuzz::fresh_folder("in");
  const wxString folder = wxString::FromUTF8(dir.c_str());
  const wxString cipher = folder + wxT("/cipher");

  // The body as the writer appends it.
  longnumber key;
  key.copy_plain(fuzz::key());
  const secret_bytes k = lk::key_bytes(key);
  ellcipher::engine_values v;
  engine_params params = lk::lock_params(algo, 0);
  if (!block) {
    fuzz::must(ellcipher::find_engine_values(algo, v), "no engine values");
    params = engine_params();
    params.rounds = v.rounds;
    params.round_param = v.develop_rounds;
    params.block_arg = v.half_block;
    params.chained = 1;
  }
  params.quiet = true;
  params.workers = 1;
  memory_source in(reinterpret_cast<const unsigned char*>(plain.data()), plain.size());
  secret_bytes body;
  memory_sink to_body(body);
  fuzz::must(encipher_stream(algo, k.data(), static_cast<int32_t>(k.size()), params, in,
                             to_body) == cipher_status::ok,
             "plaintext did not encipher");
  const std::string cipher_bytes =
      clear_header + std::string(reinterpret_cast<const char*>(body.data()), body.size());
  fuzz::put_file("in/cipher", cipher_bytes);
  // What may stand there already: a file of the seeds' name, its "_old", or
  // a folder of that name.
  if (flags & 4)
    fuzz::must(::mkdir((dir + "/doc.txt").c_str(), 0700) == 0, "no folder made");
  else if (flags & 1)
    fuzz::put_file("in/doc.txt", "mine");
  if (flags & 2) fuzz::put_file("in/doc.txt_old", "older");
  const fuzz::folder_image before = fuzz::image_of(dir);

  wxString restored;
  int r = 0;
  if (block)
    r = unlock_stored_file_legacy(static_cast<long long>(clear_header.size()), cipher, restored,
                                  key, algo, 0, ellcipher::block_rules());
  else
    r = decipher_file_hdr(static_cast<long long>(clear_header.size()), cipher, restored,
                          k.data(), static_cast<int32_t>(k.size()), v.rounds, v.develop_rounds,
                          v.half_block, 1, algo, 0);
  key.wipe();

  const fuzz::folder_image outside = fuzz::image_of(fuzz::scratch());
  fuzz::must(outside.size() == 1 && outside.count("in") && outside.at("in").kind == 'd',
             "an entry was made outside the cipher file's folder");
  const fuzz::folder_image after = fuzz::image_of(dir);
  if (r != 1) {
    fuzz::must(after == before, "a refused restore changed the folder");
    return 0;
  }
  const std::string prefix = dir + "/";
  const std::string target = fuzz::utf8(restored);
  fuzz::must(target.compare(0, prefix.size(), prefix) == 0, "restored outside the folder");
  const std::string name = target.substr(prefix.size());
  fuzz::must(!name.empty() && name.find('/') == std::string::npos && !has_control(name),
             "restored under a name the rule does not give");
  fuzz::must(after.count(name) && after.at(name).kind == 'f' &&
                 follows_end_mark(plain, after.at(name).bytes, !block),
             "the restored file does not hold the payload");
  const std::string old = name + "_old";
  for (const auto& e : after) {
    if (e.first == name) continue;
    if (e.first == old && before.count(name)) {
      fuzz::must(e.second == before.at(name), "the existing file did not become its _old");
      continue;
    }
    fuzz::must(before.count(e.first) && before.at(e.first) == e.second,
               "an entry beside the restored file appeared or changed");
  }
  for (const auto& e : before)
    fuzz::must(after.count(e.first) || e.first == old, "an entry beside the restored file went");
  fuzz::must(fuzz::only_regular_files(after) || (flags & 4), "an entry is no regular file");
  return 0;
}
