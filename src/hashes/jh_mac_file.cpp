// Keyed JH of files.
#include <cstdlib>
#include <functional>
#include <memory>

#include "bytmix/bytmix.h"
#include "common/messages.h"
#include "common/secure.h"
#include "hashes/file_rules.h"
#include "hashes/jh.h"
#include "hashes/jh_file_steps.h"
#include "longnumber/longnumber.h"

using namespace ward::hashes;

namespace {

// Key-derived blocks of n bytes from the expansion functions.
struct wiped_free {
  // Size of the block, kept in the deleter because wipe_and_free needs it and the bare pointer
  // does not carry it. It must equal the length asked of develop_l_malloc.
  std::size_t n;
  void operator()(unsigned char* p) const { ward::wipe_and_free(p, n); }
};

// MAC = co_develop_ln2(JH(inner || file after skip), outer), cut to n bytes:
// outer = develop_l_malloc(key's significant bytes, 3 rounds, n),
// inner = develop_l_malloc(outer, 3 rounds, n).  open gives the stream to
// read (0 with f set) once the key blocks are made.
int jh_mac(const longnumber& key, int32_t hash_bits, uint8_t* digest, uint32_t buffer_size,
           const std::function<int(std::FILE*&)>& open) {
  // 32 bytes for 256 bits, 64 for 512; the two key blocks and the digest share this length.
  const int32_t n = hash_bits / 8;
  const uint32_t key_bytes = key.recount(1);
  // A negative n would turn into a huge size_t, so it is held at 0.
  const wiped_free blocks{static_cast<std::size_t>(n > 0 ? n : 0)};
  std::unique_ptr<unsigned char, wiped_free> outer(
      develop_l_malloc(static_cast<int32_t>(key_bytes), key.data, 3, n), blocks);
  if (!outer) {
    info_box(tr("Error:cannot allocate outblo in JHMAC"));
    return 3;
  }
  std::unique_ptr<unsigned char, wiped_free> inner(develop_l_malloc(n, outer.get(), 3, n),
                                                   blocks);
  if (!inner) {
    info_box(tr("Error:cannot allocate inblo in JHMAC"));
    return 3;
  }
  std::FILE* f = nullptr;
  int rc = open(f);
  if (rc == 0) {
    jh_state s;
    jh_init(&s, hash_bits);
    // The inner block goes in ahead of the file. For 512 bits it fills one JH block exactly; for
    // 256 bits it fills half, and the first 32 file bytes complete that block.
    jh_update(&s, inner.get(), static_cast<uint64_t>(hash_bits));
    rc = jh_feed_file(&s, f, buffer_size, digest);
    // The state has absorbed the inner block, which comes from the key, so it is wiped on success
    // and on error alike.
    ward::wipe(&s, sizeof s);
  }
  // The outer block changes the digest in place, and only a finished one: after a failed read the
  // first test skips this step and rc keeps its value.
  if (rc == 0 && !co_develop_ln2(digest, n, outer.get(), n, 3, 3, 1)) {
    info_box(tr("Error in codevelop_ln2_at JHMAC"));
    rc = 4;
  }
  return rc;
}

}  // namespace

int jh_mac_file(const longnumber& key, int32_t hash_bits, const char* path, uint8_t* digest,
                int32_t skip, uint32_t buffer_size) {
  // Declared outside the callback so that the stream stays open while jh_mac reads it after open
  // has returned.
  file_ptr f;
  return jh_mac(key, hash_bits, digest, buffer_size, [&](std::FILE*& to) {
    const int rc = jh_open_and_skip(path, skip, hash_bits, f);
    to = f.get();
    return rc;
  });
}

bool get_lonu_mac_jh_stream(longnumber& result, const longnumber& key, std::FILE* f,
                            int32_t hash_bits) {
  // This path does not go through jh_open_and_skip, so the digest size is checked here, before
  // result is changed.
  if (hash_bits != 256 && hash_bits != 512) return false;
  result.resize(hash_bits == 256 ? 33 : 65, 0);
  uint8_t digest[64];
  const int rc = jh_mac(key, hash_bits, digest, 1u << 16, [&](std::FILE*& to) {
    // The caller keeps the stream: it is read from its current position to the end and not closed.
    to = f;
    return 0;
  });
  if (rc == 0) digest_to_number(result, digest, static_cast<uint32_t>(hash_bits / 8));
  ward::wipe(digest, sizeof digest);
  return rc == 0;
}

bool get_lonu_mac_jh(longnumber& result, const longnumber& key, const wxString& file_name,
                     int32_t hash_bits, uint8_t verbose, int32_t skip) {
  return jh_number(result, file_name, hash_bits, verbose, [&](const char* path, uint8_t* d) {
    return jh_mac_file(key, hash_bits, path, d, skip, jh_wrapper_buffer);
  });
}
