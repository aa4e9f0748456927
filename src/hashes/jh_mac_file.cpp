// Keyed JH of files.
#include <cstdlib>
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
  std::size_t n;
  void operator()(unsigned char* p) const { ward::wipe_and_free(p, n); }
};

}  // namespace

// MAC = co_develop_ln2(JH(inner || file after skip), outer), cut to n bytes:
// outer = develop_l_malloc(key's significant bytes, 3 rounds, n),
// inner = develop_l_malloc(outer, 3 rounds, n).
int jh_mac_file(const longnumber& key, int32_t hash_bits, const char* path, uint8_t* digest,
                int32_t skip, uint32_t buffer_size) {
  const int32_t n = hash_bits / 8;
  const uint32_t key_bytes = key.recount(1);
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
  file_ptr f;
  int rc = jh_open_and_skip(path, skip, hash_bits, f);
  if (rc == 0) {
    jh_state s;
    jh_init(&s, hash_bits);
    jh_update(&s, inner.get(), static_cast<uint64_t>(hash_bits));
    rc = jh_feed_file(&s, f.get(), buffer_size, digest);
    ward::wipe(&s, sizeof s);
  }
  if (rc == 0 && !co_develop_ln2(digest, n, outer.get(), n, 3, 3, 1)) {
    info_box(tr("Error in codevelop_ln2_at JHMAC"));
    rc = 4;
  }
  return rc;
}

bool get_lonu_mac_jh(longnumber& result, const longnumber& key, const wxString& file_name,
                     int32_t hash_bits, uint8_t verbose, int32_t skip) {
  return jh_number(result, file_name, hash_bits, verbose, [&](const char* path, uint8_t* d) {
    return jh_mac_file(key, hash_bits, path, d, skip, jh_wrapper_buffer);
  });
}
