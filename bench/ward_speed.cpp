// The engines behind whole-process timings (bench/whole_process.sh): one
// command per run, so that a run of this program can be timed beside the
// OpenSSL command line on the same file.
//
//   ward_speed sha2 FILE                     SHA-256 of FILE (hex)
//   ward_speed sha4 FILE                     SHA-512 of FILE (hex)
//   ward_speed sign FILE                     a "sha4" signature of FILE on the
//                                            default domain (fresh key)
//   ward_speed encipher ID WORKERS IN OUT    the file cipher ID, 512-byte key
//   ward_speed decipher ID WORKERS IN OUT
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <wx/init.h>

#include "cipher_rows.h"
#include "common/messages.h"
#include "ellkeys/ell_keys.h"
#include "ellkeys/ell_sig.h"
#include "filecipher/filecipher.h"
#include "hashes/sha2_file.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: ward_speed sha2|sha4|sign FILE\n"
               "       ward_speed encipher|decipher ID WORKERS IN OUT\n");
  return 2;
}

int digest(const char* path, bool wide) {
  unsigned char out[64];
  const int rc = wide ? sha4_file_skip(path, out, 0, 0) : sha2_file_skip(path, out, 0, 0);
  if (rc != 0) {
    std::fprintf(stderr, "cannot hash %s\n", path);
    return 1;
  }
  for (int i = 0; i < (wide ? 64 : 32); ++i) std::printf("%02x", out[i]);
  std::printf("\n");
  return 0;
}

int sign(const char* path) {
  ell_domain dom;
  ell_privkey key = ell_privkey::generate(dom, wxT("speed"), wxT("Speed"));
  longnumber r, s;
  wxString hash = wxT("sha4");
  return sign_file(wxString::FromUTF8(path), dom, key, r, s, hash, 0, 0, nullptr) == 0 ? 0 : 1;
}

int cipher(bool decipher, const char* id, int workers, const char* in, const char* out) {
  const bench::cipher_row* row = nullptr;
  for (const auto& r : bench::cipher_rows)
    if (std::strcmp(r.id, id) == 0) row = &r;
  if (!row) return usage();
  ward::engine_params p;
  p.rounds = row->rounds;
  p.round_param = row->round_param;
  p.block_arg = row->block_arg;
  p.workers = workers;
  p.quiet = true;
  std::vector<unsigned char> key(512);
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<unsigned char>(i * 73 + 5);
  const wxString name = wxString::FromAscii(id);
  const ward::cipher_status st =
      decipher ? ward::decipher_file(0, wxString::FromUTF8(in), wxString::FromUTF8(out), name,
                                     key.data(), 512, p)
               : ward::encipher_file(wxString::FromUTF8(in), wxString::FromUTF8(out), name,
                                     key.data(), 512, p);
  if (st != ward::cipher_status::ok) {
    std::fprintf(stderr, "%s failed\n", decipher ? "decipher" : "encipher");
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  wxInitializer init;
  gui_ready = 0;
  if (argc == 3 && std::strcmp(argv[1], "sha2") == 0) return digest(argv[2], false);
  if (argc == 3 && std::strcmp(argv[1], "sha4") == 0) return digest(argv[2], true);
  if (argc == 3 && std::strcmp(argv[1], "sign") == 0) return sign(argv[2]);
  if (argc == 6 && (std::strcmp(argv[1], "encipher") == 0 || std::strcmp(argv[1], "decipher") == 0))
    return cipher(argv[1][0] == 'd', argv[2], std::atoi(argv[3]), argv[4], argv[5]);
  return usage();
}
