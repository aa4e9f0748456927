// MAC files: path + ".mac" guarding a file under a key.
//
// make_mac: M = get_lonu_mac(file, key, 512, hash identifier) (for "sha4":
// HMAC-SHA-512 over the file's SHA-512 digest), then M enciphered in place
// at number level (lonu_encipher) under the key with the cipher identifier.
// The key enters as its value (significant bytes), whatever its allocation.
//
// File: "MAC: " hex " \nh_algo: " hash " \nc_algo: " cipher " \n", the MAC in
// lowercase hex, most significant byte first; read back with the scans
// " MAC: %4000s", " h_algo: %4000s", " c_algo: %4000s" and compared as a
// number.
#include <string>

#include "bytmix/bytmix.h"
#include "bytmix/lonu_mix.h"
#include "common/files.h"
#include "common/messages.h"
#include "common/text_scan.h"
#include "filecipher/lockfile.h"
#include "filecipher/filecipher_internal.h"
#include "hashes/lonu_mac.h"
#include "longnumber/longnumber.h"

using namespace ward;

namespace {

constexpr std::size_t max_field = 4000;
constexpr std::size_t max_mac_file = 3 * max_field + 256;

bool plain_word(const wxString& s) {
  if (s.empty()) return false;
  for (wxUniChar c : s)
    if (c.GetValue() <= ' ') return false;
  return true;
}

}  // namespace

bool make_mac(longnumber& mac, const longnumber& key, const wxString& path,
              const wxString& hash_id, const wxString& cipher_id, bool verbose) {
  if (!plain_word(hash_id) || algo_number(cipher_id) == 1001) return false;
  const secret_bytes k = lk::key_bytes(key);
  if (k.empty()) return false;
  longnumber kn(8);
  bool ok = kn.set_bytes(k.data(), static_cast<uint32_t>(k.size())) &&
            get_lonu_mac(mac, path, kn, 512, hash_id, verbose, 0) &&
            mac.lonu_encipher(kn, cipher_id) == 1;
  kn.wipe();
  return ok;
}

bool write_mac_file(const longnumber& key, const wxString& path, const wxString& hash_id,
                    const wxString& cipher_id) {
  longnumber mac(8);
  std::wstring hex;
  if (lk::path_refused(path)) return false;
  if (!plain_word(cipher_id) || !make_mac(mac, key, path, hash_id, cipher_id, true) ||
      !mac.to_hex_msb(hex)) {
    show_message(tr("Error \nCould not make MAC\nAborting"), 3);
    return false;
  }
  const std::string text = "MAC: " + std::string(hex.begin(), hex.end()) + " \nh_algo: " +
                           std::string(hash_id.utf8_str()) + " \nc_algo: " +
                           std::string(cipher_id.utf8_str()) + " \n";
  atomic_file af(path + wxT(".mac"));
  if (!af.ok()) {
    info_box(tr("MAC File\nnot opened error"));
    return false;
  }
  if (!af.write(text) || !af.commit()) {
    af.discard();
    info_box(tr("MAC File\nnot written error"));
    return false;
  }
  return true;
}

bool check_mac_file(const longnumber& key, const wxString& path, const wxString& mac_path,
                    int quiet) {
  std::string s;
  if (!file_exists(mac_path)) {
    if (!quiet) show_message(tr("Mac-File not found.\nchecking for master_key authorization..."), 2);
    return false;
  }
  std::string mac_text, h, c;
  const bool read = lk::read_small_file(mac_path, max_mac_file, s);
  text_scan sc(s);
  auto field = [&](const char* key, std::string& value) {
    return sc.field(key, max_field, overlong::split, value);
  };
  const char* missing = nullptr;
  if (!read || !field("MAC:", mac_text))
    missing = "Could not read docpath parameter!";
  else if (!field("h_algo:", h))
    missing = "Could not read hash name!";
  else if (!field("c_algo:", c))
    missing = "Could not read cipher name!";
  if (missing) {
    if (!quiet) info_box(tr(missing));
    return false;
  }
  // The domain list's .mac is written with these two only; a file naming
  // others is refused (it would choose the work done on the key).
  if (h != mac_file_hash || c != mac_file_cipher) {
    if (!quiet) show_message(tr("MAC file names another hash or cipher:\nnot accepted."), 3);
    return false;
  }
  longnumber fresh(8), stored(8);
  if (!make_mac(fresh, key, path, wxString::FromUTF8(h.c_str()), wxString::FromUTF8(c.c_str()),
                !quiet)) {
    if (!quiet) show_message(tr("could not calculate MAC from file\nAborting."), 2);
    return false;
  }
  if (lk::parse_hex_number(mac_text, max_field, stored) && equal_value(stored, fresh))
    return true;
  if (!quiet) show_message(tr("Wrong MAC."), 2);
  return false;
}
