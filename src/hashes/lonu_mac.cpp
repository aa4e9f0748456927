// Keyed file MAC.
#include "hashes/lonu_mac.h"

#include "bytmix/bytmix.h"
#include "bytmix/lonu_mix.h"
#include "common/files.h"
#include "common/messages.h"
#include "hashes/jh.h"
#include "hashes/lonu_hash.h"
#include "hashes/hashes_internal.h"
#include "hashes/sha2_file.h"
#include "hashes/skein.h"
#include "longnumber/longnumber.h"

using namespace ward::lonu_hash_detail;

namespace {

// The developed key K; wiped when it goes.
struct developed_key {
  // Develops the copy in place, so the caller's key keeps its bytes.
  explicit developed_key(const longnumber& key) {
    k.copy_plain(key);
    k.count();
    // Only the significant bytes are developed; a key with fewer than two of them stays as it was
    // copied.
    if (k.used >= 2) develop_ln2(k.data, static_cast<int32_t>(k.used), 2, 3, 4, 1);
    // Development rewrites the bytes, the top one included, so the earlier count no longer holds
    // and is taken afresh.
    k.counted = 0;
    k.recount(1);
  }
  ~developed_key() { k.wipe(); }
  longnumber k;
};

// The first-generation hash enciphered under K with its own identifier.
bool enciphered_hash(longnumber& result, const wxString& file_name, const longnumber& K,
                     const wxString& hash_id, bool nzjab, int32_t skip) {
  const bool ok = nzjab ? get_lonu_hash_nzjab_6_2(result, file_name, 128, 0, skip)
                        : get_lonu_hash_vorta_3(result, file_name, 128, 0, skip);
  // The cipher runs only on a finished hash and replaces it in result.
  return ok && result.lonu_encipher(K, hash_id) == 1;
}

// The SHA-2 identifiers and their digest widths; 0 for any other.
int sha2_bits(const wxString& hash_id) {
  return hash_id == wxT("sha2") ? 256 : hash_id == wxT("sha4") ? 512 : 0;
}

}  // namespace

bool get_lonu_mac(longnumber& result, const wxString& file_name, const longnumber& key,
                  uint32_t block_size, const wxString& hash_id, bool verbose, int32_t skip) {
  if (!ward::file_exists(file_name)) {
    if (verbose) show_message(tr("file to hash does not exist!\nDo Nothing."), 3);
    return false;
  }
  if (hash_id == wxT("skein")) {
    // Counted first because key.used goes in as the key length; this branch takes the key itself,
    // not K.
    key.count();
    const bool ok = get_lonu_mac_skein(result, file_name, key.used, key.data, 0, skip);
    if (!ok) show_message(tr("error in skein mac"), 5);
    return ok;
  }
  file_ptr f(ward::open_file(file_name, "rb"));
  const long long length = open_length(f.get());
  // A 100-byte file with skip 100 has nothing left and stops here; with skip 99 one byte is
  // hashed. Testing f keeps a failed open from passing for an empty file.
  if (f && length <= skip) {
    warn_empty(verbose);
    set_empty_file_value(result);
    return false;
  }
  // Must outlive every use of K and of the pointers in keys; its destructor wipes K on each return
  // below.
  const developed_key dk(key);
  const longnumber& K = dk.k;
  if (hash_id == wxT("Nzjab_6_2")) return enciphered_hash(result, file_name, K, hash_id, true, skip);
  if (hash_id == wxT("Vorta_3")) return enciphered_hash(result, file_name, K, hash_id, false, skip);
  // Zero bits means another identifier and falls through. The HMAC covers the file's digest, not
  // its bytes: for "sha2", 32 bytes.
  if (const int bits = sha2_bits(hash_id)) return get_lonu_hmac_sha(result, file_name, K, bits, true, skip);
  if (hash_id == wxT("JH")) return get_lonu_mac_jh(result, K, file_name, 512, 1, skip);
  // Both lengths are alloc, not used, so spare high bytes count too and resizing a key can change
  // the MAC.
  const family_mac_keys keys{key.data, static_cast<int32_t>(key.alloc), K.data,
                             static_cast<int32_t>(K.alloc)};
  return family_file_hash(result, f.get(), length, block_size, hash_id, verbose, skip, &keys);
}

bool get_lonu_mac_bytes(longnumber& result, const unsigned char* data, size_t n,
                        const longnumber& key, const wxString& hash_id) {
  const int bits = sha2_bits(hash_id);
  // Returns before result is touched, whereas the file form stores the empty-file value.
  if (bits == 0 || n == 0) return false;
  const developed_key dk(key);
  return get_lonu_hmac_sha_bytes(result, data, n, dk.k, bits);
}
