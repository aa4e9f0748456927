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
//   ward_speed ciph-encipher ID FILE         the password cipher: FILE + "_ciph"
//                                            (stretch 40, camouflage on)
//   ward_speed ciph-decipher FILE_ciph       and back to FILE (an existing FILE
//                                            is kept as FILE_old)
//   ward_speed ell-encipher ID IN OUT        an elliptic cipher file with the
//   ward_speed ell-decipher CIPHER           same engine, to a fixed key pair;
//                                            restored beside CIPHER
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <wx/init.h>

#include "cipher_rows.h"
#include "common/messages.h"
#include "common/random_source.h"
#include "common/responder.h"
#include "ellcipher_bench.h"
#include "ellkeys/ell_keys.h"
#include "ellkeys/ell_sig.h"
#include "filecipher/filecipher.h"
#include "hashes/sha2_file.h"
#include "session/process_state.h"
#include "session/session_state.h"
#include "tools/password_cipher.h"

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

int password_cipher(bool decipher, const char* id, const char* file) {
  ell_domain stretch;
  stretch.set_stretchdom_253();
  ward::tools::ciph_inputs in;
  in.file = wxString::FromUTF8(file);
  in.password = wxT("a password for the benchmark");
  in.domain = &stretch;
  in.salt_hex = wxT("9c4e1b0a7d3f2e8c5a6b4d2f1e0c9b8a7f6e5d4c3b2a1908f7e6d5c4b3a29180");
  in.stretch = 40;
  in.pos = decipher ? -1 : ward::tools::find_ciph_algo(wxString::FromAscii(id));
  in.camouflage = true;
  if (!decipher && in.pos < 0) return usage();
  const auto done = decipher ? ward::tools::decipher_ciph(in, nullptr) : ward::tools::encipher_ciph(in);
  if (done != ward::tools::ciph_outcome::written) {
    std::fprintf(stderr, "password %s failed\n", decipher ? "decipher" : "encipher");
    return 1;
  }
  return 0;
}

// The same key pair in every process: its draws scripted.
void fixed_key_pair() {
  unsigned x = 12345;
  ward::random_source_scope fixed{[&] {
    x = x * 1103515245u + 12345u;
    return static_cast<unsigned char>(x >> 16);
  }};
  current_domain.set_p256r1();
  current_privkey = ell_privkey::generate(current_domain, wxT("speed-1"), wxT("Speed"));
}


int elliptic(bool decipher, const char* id, const char* in, const char* out) {
  fixed_key_pair();
  domain_list.clear();
  domain_list.add(current_domain, 0);
  ward::session::activity_check_scope always_active{[] { return true; }};
  if (decipher) {
    bench::decipher_bench_session s;
    s.field = wxString::FromUTF8(in);
    s.OnDoDecipher();
    return 0;
  }
  return bench::write_to_own_key(id, wxString::FromUTF8(in), wxString::FromUTF8(out)) ? 0 : 1;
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
  ward::silent_responder quiet;
  ward::set_responder(&quiet);
  const std::string what = argc > 1 ? argv[1] : "";
  if (argc == 4 && what == "ciph-encipher") return password_cipher(false, argv[2], argv[3]);
  if (argc == 3 && what == "ciph-decipher") return password_cipher(true, nullptr, argv[2]);
  if (argc == 5 && what == "ell-encipher") return elliptic(false, argv[2], argv[3], argv[4]);
  if (argc == 3 && what == "ell-decipher") return elliptic(true, nullptr, argv[2], nullptr);
  return usage();
}
