// Writing a password cipher file: the body is made into a private temporary
// file beside the plain file, its MAC taken, and the cipher file (header,
// marker, camouflage bytes, body) written beside its target and renamed over
// it only when complete.  The plain file is never changed.
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include <wx/filename.h>

#include "common/files.h"
#include "common/messages.h"
#include "common/secure.h"
#include "elliptic/elliptic.h"
#include "randpool/randpool.h"
#include "tools/tools_internal.h"

namespace ward::tools {

using namespace detail;

namespace {

// Removes a temporary file when the run ends.
struct temp_guard {
  wxString path;
  ~temp_guard() {
    if (!path.empty()) remove_file(path);
  }
};

wxString folder_of(const wxString& path) {
  const wxString dir = wxFileName(path).GetPath();
  return dir.empty() ? wxString(wxT(".")) : dir;
}

// J := b3 + floor(sqrt((256 b1 + b2) L / 20003)) from three pool bytes.
uint32_t draw_camouflage_count(long long length) {
  const unsigned b1 = randpool::get_byte(global_pool);
  const unsigned b2 = randpool::get_byte(global_pool);
  const unsigned b3 = randpool::get_byte(global_pool);
  const double r = std::sqrt((256.0 * b1 + b2) * static_cast<double>(length) / 20003.0);
  return b3 + static_cast<uint32_t>(r);
}

std::string header_text(const std::string& salt, const ciph_algo& algo, int32_t stretch,
                        const ell_domain& domain, const longnumber& mac, const longnumber& nonce,
                        const std::string* plsc) {
  std::string h;
  h += "salt: " + salt + " \n";
  h += std::string("algo: ") + algo.identifier + " \n";
  h += "stretch: " + std::to_string(stretch) + " " + std::string(domain.name.utf8_str()) + " \n";
  h += std::string("MAC: ") + algo.mac_hash + "  " + hex_of(mac) + " \n";
  h += "nonce: " + hex_of(nonce) + " \n";
  if (plsc) h += "plsc: " + *plsc + " \n";
  return h;
}

// Appends the bytes of a file to the cipher file.
bool copy_body(const wxString& body, atomic_file& out) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(open_file(body, "rb"), &std::fclose);
  if (!f) return false;
  std::vector<unsigned char> buf(1u << 20);
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), f.get())) > 0)
    if (!out.write(buf.data(), n)) return false;
  return !std::ferror(f.get());
}

bool write_cipher_file(const wxString& target, const std::string& header, uint32_t J,
                       const wxString& body) {
  atomic_file out(target);
  bool ok = out.ok() && out.write(header) && out.write(ciph_marker, sizeof ciph_marker - 1);
  std::vector<unsigned char> camouflage(J);
  for (unsigned char& b : camouflage) b = randpool::get_byte(global_pool);
  ok = ok && out.write(camouflage.data(), camouflage.size()) && copy_body(body, out) &&
       out.commit();
  if (!ok) out.discard();
  return ok;
}

}  // namespace

ciph_outcome encipher_ciph(const ciph_inputs& in) {
  const wxString& name = in.file;
  if (!file_exists(name)) {
    show_message(tr("File does not exist!\n Do nothing."), 4);
    return ciph_outcome::stopped;
  }
  uint32_t J = 0;
  longnumber P;
  if (in.camouflage) {
    J = draw_camouflage_count(file_size(name));
    P.makerandom(32);
    for (int i = 0; i < 4; ++i) P.data[i] = static_cast<unsigned char>(J >> (8 * i));
    P.counted = 0;
    P.recount(1);
  }
  if (name.EndsWith(wxT("ciph")))
    show_message(tr("warning: \nEnciphering a cipher !?!"), 4);
  if (name.length() > ciph_name_chars) {
    info_box(tr("filename too long, aborting"));
    return ciph_outcome::stopped;
  }
  run_keys keys;
  keys.password = cut_password(in.password);
  longnumber salt;
  if (!ciph_salt_from_hex(in.salt_hex, salt)) {
    show_message(tr("error reading salt"), 4);
    return ciph_outcome::stopped;
  }
  if (in.pos < 0 || in.pos >= ciph_algo_count) {
    info_box(tr("No valid algorithm specified! \nAborting."));
    return ciph_outcome::stopped;
  }
  const ciph_algo& algo = ciph_algo_at(in.pos);
  if (!derive_key(keys.K, keys.password, salt, in.stretch, in.legacy, in.domain))
    return ciph_outcome::stopped;

  std::string plsc;
  if (in.camouflage) {
    camouflage_key(keys.K, keys.Kp);
    P.lonu_encipher(keys.Kp, wxT("vlightx"));
    keys.Kp.wipe();
    plsc = hex_of(P);
  }

  temp_guard body{make_temp_file(folder_of(name), wxT(".ciph_body_"))};
  const wxString identifier = wxString::FromAscii(algo.identifier);
  if (body.path.empty() || encipher_file(name, body.path, identifier, keys.K.data, ciph_keylen,
                                         engine_values(algo)) != cipher_status::ok) {
    info_box(tr("enciphering FAILED!"));
    return ciph_outcome::stopped;
  }
  show_message(tr("enciphered"), 1);

  longnumber N, mac;
  N.makerandom(ciph_nonce_bytes);
  mac_key(keys.K, N, keys.M);
  keys.K.wipe();
  const bool ok =
      body_mac(mac, body.path, keys.M, algo, wxString::FromAscii(algo.mac_hash), 0) &&
      write_cipher_file(name + ciph_suffix,
                        header_text(std::string(in.salt_hex.utf8_str()), algo, in.stretch,
                                    *in.domain, mac, N, in.camouflage ? &plsc : nullptr),
                        J, body.path);
  if (!ok) {
    show_message(tr("Error!\nFailed to create ciph-file from components"), 20);
    return ciph_outcome::failed;
  }
  show_message(tr("salted and stretched cipher *_ciph created \nnext to original file!"), 2);
  return ciph_outcome::written;
}

}  // namespace ward::tools
