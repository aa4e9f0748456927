// SHA-256/512 of files through mbed TLS, and HMAC over the file's digest.
#include "hashes/sha2_file.h"

#include <mbedtls/md.h>
#include <mbedtls/platform_util.h>
#include <mbedtls/sha256.h>
#include <mbedtls/sha512.h>

#include <memory>
#include <new>

#include "common/messages.h"
#include "hashes/file_rules.h"
#include "longnumber/longnumber.h"

namespace {

using namespace ward::hashes;

// Read size; the digest does not depend on it.  64 KiB lets the C library
// read straight into the buffer (one copy from the page cache).
constexpr size_t chunk = 1 << 16;

// The mbed TLS context calls of one SHA-2 width.
struct sha256_ops {
  using ctx = mbedtls_sha256_context;
  static void init(ctx* c) { mbedtls_sha256_init(c); }
  static int start(ctx* c, int small) { return mbedtls_sha256_starts_ret(c, small); }
  static int update(ctx* c, const uint8_t* p, size_t n) { return mbedtls_sha256_update_ret(c, p, n); }
  static int finish(ctx* c, uint8_t* out) { return mbedtls_sha256_finish_ret(c, out); }
  static void free(ctx* c) { mbedtls_sha256_free(c); }
};

struct sha512_ops {
  using ctx = mbedtls_sha512_context;
  static void init(ctx* c) { mbedtls_sha512_init(c); }
  static int start(ctx* c, int small) { return mbedtls_sha512_starts_ret(c, small); }
  static int update(ctx* c, const uint8_t* p, size_t n) { return mbedtls_sha512_update_ret(c, p, n); }
  static int finish(ctx* c, uint8_t* out) { return mbedtls_sha512_finish_ret(c, out); }
  static void free(ctx* c) { mbedtls_sha512_free(c); }
};

// 0 success, 1 not opened, 2 the leading part or a later read failed.
template <class Ops>
int hash_file(const char* path, uint8_t* out, int small, int32_t skip) {
  std::FILE* f = open_for_hashing(path);
  if (!f) return 1;
  if (!skip_leading(f, skip)) {
    std::fclose(f);
    return 2;
  }
  typename Ops::ctx c;
  Ops::init(&c);
  int rc = Ops::start(&c, small);
  std::unique_ptr<uint8_t[]> owned(new (std::nothrow) uint8_t[chunk]);
  if (!owned) {
    std::fclose(f);
    return 2;
  }
  uint8_t* buffer = owned.get();
  for (;;) {
    const long got = read_chunk(f, buffer, chunk);
    if (got < 0) {
      rc = -1;
      break;
    }
    if (got == 0) break;
    if (rc == 0) rc = Ops::update(&c, buffer, static_cast<size_t>(got));
  }
  if (rc == 0) rc = Ops::finish(&c, out);
  Ops::free(&c);  // zeroes the context
  mbedtls_platform_zeroize(buffer, chunk);
  const bool stream_failed = std::ferror(f) != 0;
  std::fclose(f);
  return (rc != 0 || stream_failed) ? 2 : 0;
}

}  // namespace

int sha2_file_skip(const char* path, uint8_t* out, int is224, int32_t skip) {
  return hash_file<sha256_ops>(path, out, is224 ? 1 : 0, skip);
}

int sha4_file_skip(const char* path, uint8_t* out, int is384, int32_t skip) {
  return hash_file<sha512_ops>(path, out, is384 ? 1 : 0, skip);
}

int hmac_sha_bytes(int bits, const uint8_t* key, size_t key_length, const uint8_t* msg,
                   size_t length, uint8_t* out) {
  const mbedtls_md_info_t* md =
      mbedtls_md_info_from_type(bits == 256 ? MBEDTLS_MD_SHA256 : MBEDTLS_MD_SHA512);
  if (!md || (bits != 256 && bits != 512)) return -1;
  return mbedtls_md_hmac(md, key, key_length, msg, length, out);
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

bool get_lonu_hmac_sha(longnumber& result, const wxString& file_name, const longnumber& key,
                       int bits, bool verbose, int32_t skip) {
  if (bits != 256 && bits != 512) return false;
  result.resize(bits == 256 ? 34 : 66, 0);
  result.setzero();
  std::string path;
  if (!accept_file_name(file_name, verbose, path)) return false;
  uint8_t digest[64], mac[64];
  const int rc = file_digest(path, bits, skip, digest);
  if (rc != 0) {
    if (verbose) {
      if (rc == 1) info_box(tr(" opening file to sign failed(1)"));
      if (rc == 2) info_box(tr(" reading file to sign failed(2)"));
    }
    return false;
  }
  const bool ok = hmac_sha_bytes(bits, key.data, key.alloc, digest, static_cast<size_t>(bits / 8),
                                 mac) == 0;
  if (ok) digest_to_number(result, mac, static_cast<uint32_t>(bits / 8));
  mbedtls_platform_zeroize(mac, sizeof mac);
  return ok;
}
