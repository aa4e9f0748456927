// Offline maintainer tool: makes the maintainer key pair once and signs the
// shipped domain list.  The private key stays in a file outside the sources.
//
//   ward_maintainer_tool keygen <private key file>
//       writes d (hex) to the new file (mode 0600) and prints the public
//       point on "stretchdom_253" as the two 64-digit texts of builtin.h.
//   ward_maintainer_tool sign <private key file> <resources folder>
//       writes ellipse_list.els with the built-in domains and its maintainer
//       signature ellipse_list.els.ecsm (hash "sha4"), then checks it.
#include <sys/random.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <wx/init.h>

#include "common/builtin.h"
#include "common/messages.h"
#include "ellkeys/ell_keys.h"
#include "ellkeys/ell_sig.h"
#include "ellkeys/maintainer.h"
#include "randpool/randpool.h"

namespace {

std::string hex_msb(const longnumber& v, size_t digits) {
  longnumber t;
  t.copy_plain(v);
  std::wstring w;
  t.to_hex(w, 0);
  std::string s(w.begin(), w.end());
  if (s.size() < digits) s.insert(0, digits - s.size(), '0');
  return s;
}

bool read_key(const char* path, longnumber& d) {
  std::FILE* f = std::fopen(path, "r");
  if (!f) return false;
  char buf[600] = {0};
  bool ok = std::fscanf(f, "%599s", buf) == 1;
  std::fclose(f);
  ok = ok && d.from_hex(std::wstring(buf, buf + std::strlen(buf)));
  std::memset(buf, 0, sizeof buf);
  return ok;
}

int keygen(const char* path) {
  struct stat st;
  if (stat(path, &st) == 0) {
    std::fprintf(stderr, "%s exists; the maintainer key is made once.\n", path);
    return 1;
  }
  ell_domain dom;
  dom.set_stretchdom_253();
  ell_privkey k = ell_privkey::generate(dom, wxT("master_01"), wxT("maintainer"));
  std::FILE* f = std::fopen(path, "w");
  if (!f) return 1;
  chmod(path, 0600);
  std::fprintf(f, "%s\n", hex_msb(k.d, 0).c_str());
  std::fclose(f);
  std::printf("maintainer_x = \"%s\"\nmaintainer_y = \"%s\"\n", hex_msb(k.q.x, 64).c_str(),
              hex_msb(k.q.y, 64).c_str());
  return 0;
}

int sign(const char* key_path, const std::string& folder) {
  ell_domain stretch;
  stretch.set_stretchdom_253();
  longnumber d;
  if (!read_key(key_path, d)) {
    std::fprintf(stderr, "cannot read %s\n", key_path);
    return 1;
  }
  ell_pubkey master;
  install_maintainer_key(master, stretch);
  ell_point Q;
  Q.assign(stretch.g);
  Q.mult(d, stretch, 0);
  if (!Q.equals(master.q)) {
    std::fprintf(stderr, "the key does not belong to the built-in maintainer point\n");
    return 1;
  }
  ellipse_list list;
  ell_domain p256, s1024, holmer;
  p256.set_p256r1();
  s1024.set_stretchdom_1024();
  holmer.set_holmer_768_1();
  for (const ell_domain* dom : {&p256, &stretch, &s1024, &holmer}) list.add(*dom, 0);
  const wxString els = wxString::FromUTF8(folder.c_str()) + wxT("/ellipse_list.els");
  if (!list.write_file(els)) return 1;
  longnumber r, s;
  wxString hash = wxT("sha4");
  if (sign_file(els, stretch, d, r, s, hash, 0, 0, nullptr) != 0) return 1;
  d.wipe();
  const std::string sig = std::string("Domnam: ") + std::string(stretch.name.utf8_str().data()) +
                          "\n r: " + hex_msb(r, 0) + "\n s: " + hex_msb(s, 0) + " " +
                          "\nHash: " + std::string(hash.utf8_str().data()) + " ";
  const std::string ecsm = folder + "/ellipse_list.els.ecsm";
  std::FILE* f = std::fopen(ecsm.c_str(), "wb");
  if (!f || std::fwrite(sig.data(), 1, sig.size(), f) != sig.size()) return 1;
  std::fclose(f);
  if (!verify_file_threaded(els, stretch, master.q, r, s, hash, 0)) {
    std::fprintf(stderr, "the new signature does not verify\n");
    return 1;
  }
  std::printf("wrote %s and %s\n", std::string(els.utf8_str().data()).c_str(), ecsm.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  wxInitializer init;
  gui_ready = 0;
  ward::set_random_source([] {
    unsigned char b = 0;
    while (getrandom(&b, 1, 0) != 1) {
    }
    return b;
  });
  if (argc == 3 && std::strcmp(argv[1], "keygen") == 0) return keygen(argv[2]);
  if (argc == 4 && std::strcmp(argv[1], "sign") == 0) return sign(argv[2], argv[3]);
  std::fprintf(stderr, "usage: %s keygen <key file> | sign <key file> <resources folder>\n",
               argv[0]);
  return 2;
}
