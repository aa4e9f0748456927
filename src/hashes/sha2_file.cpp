// SHA-256/512 of files through OpenSSL's libcrypto (EVP), and HMAC over the
// file's digest.
#include "hashes/sha2_file.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <climits>
#include <memory>
#include <new>

#include "common/cancel.h"
#include "common/messages.h"
#include "hashes/file_rules.h"
#include "longnumber/longnumber.h"

namespace {

using namespace ward::hashes;

// Read size; the digest does not depend on it.  64 KiB lets the C library
// read straight into the buffer (one copy from the page cache), and each
// chunk goes to the digest in one call.
constexpr size_t chunk = 1 << 16;

struct md_ctx_free {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }  // cleanses the state
};

// 0 success, 1 not opened, 2 the leading part or a later read failed.
int hash_file(const char* path, const EVP_MD* md, uint8_t* out, int32_t skip) {
  std::FILE* f = open_for_hashing(path);
  if (!f) return 1;
  if (!skip_leading(f, skip)) {
    std::fclose(f);
    return 2;
  }
  std::unique_ptr<EVP_MD_CTX, md_ctx_free> c(EVP_MD_CTX_new());
  std::unique_ptr<uint8_t[]> owned(new (std::nothrow) uint8_t[chunk]);
  if (!owned || !c || EVP_DigestInit_ex(c.get(), md, nullptr) != 1) {
    std::fclose(f);
    return 2;
  }
  uint8_t* buffer = owned.get();
  bool ok = true;
  for (;;) {
    const long got = read_chunk(f, buffer, chunk);
    if (got < 0) {
      ok = false;
      break;
    }
    if (got == 0) break;
    if (ok) ok = EVP_DigestUpdate(c.get(), buffer, static_cast<size_t>(got)) == 1;
  }
  unsigned int n = 0;
  if (ok) ok = EVP_DigestFinal_ex(c.get(), out, &n) == 1;
  OPENSSL_cleanse(buffer, chunk);
  const bool stream_failed = std::ferror(f) != 0;
  std::fclose(f);
  return (!ok || stream_failed) ? 2 : 0;
}

}  // namespace

int sha2_file_skip(const char* path, uint8_t* out, int is224, int32_t skip) {
  return hash_file(path, is224 ? EVP_sha224() : EVP_sha256(), out, skip);
}

int sha4_file_skip(const char* path, uint8_t* out, int is384, int32_t skip) {
  return hash_file(path, is384 ? EVP_sha384() : EVP_sha512(), out, skip);
}

int hmac_sha_bytes(int bits, const uint8_t* key, size_t key_length, const uint8_t* msg,
                   size_t length, uint8_t* out) {
  if ((bits != 256 && bits != 512) || key_length > INT_MAX) return -1;
  static const uint8_t no_key = 0;  // the library wants a pointer also for an empty key
  unsigned int n = 0;
  const unsigned char* mac = HMAC(bits == 256 ? EVP_sha256() : EVP_sha512(),
                                  key_length ? key : &no_key, static_cast<int>(key_length),
                                  msg, length, out, &n);
  return mac && n == static_cast<unsigned int>(bits / 8) ? 0 : -1;
}

namespace {

// The digest of the file by width; 0, 1 or 2 as the readers.
int file_digest(const std::string& path, int bits, int32_t skip, uint8_t* digest) {
  return bits == 256 ? sha2_file_skip(path.c_str(), digest, 0, skip)
                     : sha4_file_skip(path.c_str(), digest, 0, skip);
}

}  // namespace

bool get_lonu_hash_sha(longnumber& result, const wxString& file_name, int bits, bool verbose,
                       int32_t skip) {
  if (bits != 256 && bits != 512) return false;
  result.resize(bits == 256 ? 33 : 65, 0);
  std::string path;
  if (!accept_file_name(file_name, verbose, path)) return false;
  uint8_t digest[64];
  const int rc = file_digest(path, bits, skip, digest);
  if (rc != 0) {
    report_file_result(rc, verbose);
    return false;
  }
  digest_to_number(result, digest, static_cast<uint32_t>(bits / 8));
  return true;
}

namespace {

// HMAC under the key's whole allocation over a digest, into result.
bool hmac_of_digest(longnumber& result, const uint8_t* digest, const longnumber& key, int bits) {
  uint8_t mac[64];
  const bool ok = hmac_sha_bytes(bits, key.data, key.alloc, digest, static_cast<size_t>(bits / 8),
                                 mac) == 0;
  if (ok) digest_to_number(result, mac, static_cast<uint32_t>(bits / 8));
  OPENSSL_cleanse(mac, sizeof mac);
  return ok;
}

}  // namespace

bool get_lonu_hmac_sha(longnumber& result, const wxString& file_name, const longnumber& key,
                       int bits, bool verbose, int32_t skip) {
  if (bits != 256 && bits != 512) return false;
  result.resize(bits == 256 ? 34 : 66, 0);
  result.setzero();
  std::string path;
  if (!accept_file_name(file_name, verbose, path)) return false;
  uint8_t digest[64];
  const int rc = file_digest(path, bits, skip, digest);
  if (rc != 0) {
    if (verbose && !ward::cancel_requested()) {
      if (rc == 1) info_box(tr(" opening file to sign failed(1)"));
      if (rc == 2) info_box(tr(" reading file to sign failed(2)"));
    }
    return false;
  }
  return hmac_of_digest(result, digest, key, bits);
}

bool get_lonu_hmac_sha_bytes(longnumber& result, const uint8_t* data, size_t n,
                             const longnumber& key, int bits) {
  if (bits != 256 && bits != 512) return false;
  result.resize(bits == 256 ? 34 : 66, 0);
  result.setzero();
  uint8_t digest[64];
  unsigned int len = 0;
  if (EVP_Digest(data, n, digest, &len, bits == 256 ? EVP_sha256() : EVP_sha512(), nullptr) != 1)
    return false;
  return hmac_of_digest(result, digest, key, bits);
}
