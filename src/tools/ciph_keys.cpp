// Keys, MAC and names of the password cipher.
//
//   K  = kyprep(password, salt, stretch domain, factor, 512 bytes)
//   Kp = K developed over its significant bytes (develop_ln2, 3, 3, 3, 3)
//   M  = co-development of K with the nonce N (2 rounds, 3 lanes, key byte 1),
//        |K| bytes over K's 514-byte buffer
//   MAC = 48 least significant bytes of get_lonu_mac(body, M, block argument)
#include <cstring>

#include "bytmix/bytmix.h"
#include "common/files.h"
#include "common/messages.h"
#include "common/secure.h"
#include "ellkeys/kyprep.h"
#include "hashes/lonu_mac.h"
#include "tools/tools_internal.h"

namespace ward::tools {

namespace detail {

// Enciphering and deciphering both cut here, so an overlong password gives the same key either
// way; the characters beyond the limit have no effect.
wxString cut_password(const wxString& password) {
  return password.length() > ciph_password_chars ? password.Left(ciph_password_chars) : password;
}

// A null domain ends like a failed kyprep: K is wiped and the message shown here, so callers need
// only return.
bool derive_key(longnumber& K, const wxString& password, const longnumber& salt, int32_t stretch,
                bool legacy, const ell_domain* domain) {
  if (domain && kyprep(K, password, &salt, domain, stretch, ciph_keylen, legacy ? 1 : 0)) {
    // The MAC's key development reads M's whole buffer: K's is fixed at
    // the key and two zero bytes, whatever kyprep's buffer rule left.
    K.resize(ciph_keylen + 2, 0);
    return true;
  }
  K.wipe();
  info_box(tr("Fatal error in kyprep!!"));
  return false;
}

void camouflage_key(const longnumber& K, longnumber& Kp) {
  Kp.lock_memory();
  Kp.copy_plain(K);
  Kp.recount(1);
  if (Kp.used) develop_ln2(Kp.data, static_cast<int32_t>(Kp.used), 3, 3, 3, 3);
  // The development changed the bytes in place, so the earlier count is dropped and the
  // significant bytes are counted again.
  Kp.counted = 0;
  Kp.recount(1);
}

// The reader rebuilds the same M from the header's nonce, so both sides must pass the same K and
// N. K itself stays as it was, since only the copy in M is developed.
void mac_key(const longnumber& K, const longnumber& N, longnumber& M) {
  M.lock_memory();
  M.copy_plain(K);
  M.recount(1);
  N.recount(1);
  if (M.used)
    co_develop_ln2_b(M.data, static_cast<int32_t>(M.used), N.data, static_cast<int32_t>(N.used), 2,
                     3, 1);
  M.counted = 0;
  M.recount(1);
}

bool body_mac(longnumber& mac, const wxString& path, const longnumber& M, const ciph_algo& algo,
              const wxString& mac_hash, int32_t start) {
  longnumber key;
  key.lock_memory();
  key.copy_plain(M);
  // Short keys are filled with zeros up to one block; this happens on the copy, so M keeps its
  // length.
  if (key.alloc < static_cast<uint32_t>(algo.block_arg)) key.resize(algo.block_arg, 0);
  const bool ok = get_lonu_mac(mac, path, key, static_cast<uint32_t>(algo.block_arg), mac_hash,
                               true, start);
  key.wipe();
  if (ok) mac.resize(ciph_mac_bytes, 0);
  return ok;
}

// Both values are compared over the full width with zeros above their significant bytes, so a MAC
// whose top byte is zero still matches its shorter hex form in the header. The length test must
// come first, as it also keeps the copies within x and y.
bool same_mac(const longnumber& a, const longnumber& b) {
  a.recount(1);
  b.recount(1);
  if (a.used > ciph_mac_bytes || b.used > ciph_mac_bytes) return false;
  unsigned char x[ciph_mac_bytes] = {}, y[ciph_mac_bytes] = {};
  std::memcpy(x, a.data, a.used);
  std::memcpy(y, b.data, b.used);
  return equal_bytes(x, y, ciph_mac_bytes);
}

// The header stores only the algorithm's identifier, so writer and reader must both take their
// engine values from here.
engine_params engine_values(const ciph_algo& algo) {
  engine_params p;
  p.rounds = algo.rounds;
  p.round_param = algo.round_param;
  p.block_arg = algo.block_arg;
  p.chained = 1;
  p.progress = true;
  return p;
}

bool output_name(const wxString& cipher, const ciph_algo& algo, wxString& out) {
  const cipher_entry* e = find_cipher(wxString::FromAscii(algo.identifier));
  if (!e) return false;
  if (e->kind == engine_kind::light || e->kind == engine_kind::threefish ||
      e->kind == engine_kind::chimera) {
    std::string name;
    if (!stream_output_name(path_bytes(cipher), *e, name, false)) return false;
    out = wxString(name.c_str(), wxConvFile);
  } else {
    // Five characters are cut without looking at them: "notes.txt_ciph" has 14, and the first 9
    // give "notes.txt". A name of five or fewer gives an empty result, refused below.
    out = cipher.length() > 5 ? cipher.Left(cipher.length() - 5) : wxString();
  }
  // "dir/_ciph" would leave "dir/", which names no file.
  return !out.empty() && !out.EndsWith(wxT("/"));
}

// Reverses the byte order encipher_ciph stores the count in, lowest byte first: 0x2C, 0x01, 0, 0
// give 44 + 256 = 300 bytes to skip before the body.
uint32_t camouflage_count(const longnumber& P) {
  uint32_t j = 0;
  for (uint32_t i = 0; i < 4 && i < P.alloc; ++i) j |= static_cast<uint32_t>(P.data[i]) << (8 * i);
  return j;
}

// Covers the early returns; a key already wiped by the caller is wiped once more here.
run_keys::~run_keys() {
  K.wipe();
  Kp.wipe();
  M.wipe();
  ward::wipe(password);
}

}  // namespace detail

bool ciph_salt_from_hex(const wxString& salt_hex, longnumber& salt) {
  return detail::hex_number(std::string(salt_hex.utf8_str()), salt);
}

void make_ciph_salt(longnumber& salt, wxString& salt_hex) {
  salt.makerandom(ciph_salt_bytes);
  salt_hex = wxString::FromUTF8(hex_of(salt).c_str());
}

// A bad salt leaves key untouched, while a failed derivation wipes it.
bool derive_ciph_key(longnumber& key, const wxString& password, const wxString& salt_hex,
                     int32_t stretch, bool legacy, const ell_domain* domain) {
  longnumber salt;
  if (!ciph_salt_from_hex(salt_hex, salt)) {
    show_message(tr("error reading salt"), 4);
    return false;
  }
  wxString pw = detail::cut_password(password);
  const bool ok = detail::derive_key(key, pw, salt, stretch, legacy, domain);
  ward::wipe(pw);
  return ok;
}

}  // namespace ward::tools
