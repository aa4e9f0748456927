// JH of files and JH digests as numbers.
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "common/messages.h"
#include "hashes/file_rules.h"
#include "hashes/jh.h"
#include "hashes/jh_file_steps.h"
#include "longnumber/longnumber.h"

namespace ward::hashes {

int jh_open_and_skip(const char* path, int32_t skip, int32_t hash_bits, file_ptr& f) {
  const int rc = open_and_skip(path, skip, f);
  if (rc != 0) return rc;
  // Tested after the open and the skip, so a missing file gives 1 even when the digest size is
  // wrong too.
  if (hash_bits != 256 && hash_bits != 512) {
    info_box(tr("wrong rh-hashlength!"));
    return 2;
  }
  return 0;
}

int jh_feed_file(jh_state* s, std::FILE* f, uint32_t buffer_size, uint8_t* digest) {
  // jh_update counts bits, so a 4000-byte chunk goes in as 32000. Chunks hold whole bytes, which
  // keeps its rule that only the last call may end in a partial byte.
  const int rc = feed_chunks(f, buffer_size, [s](const uint8_t* p, size_t n) {
    jh_update(s, p, 8ULL * static_cast<uint64_t>(n));
  });
  // After a read error the digest stays unwritten, so callers have to test the result before they
  // use it.
  if (rc == 0) jh_final(s, digest);
  return rc;
}

bool jh_number(longnumber& result, const wxString& file_name, int32_t hash_bits, uint8_t verbose,
               const std::function<int(const char*, uint8_t*)>& read) {
  if (hash_bits <= 0)
    info_box(tr("Bullshit error! \n negative bitlength of JH Hash required ?!?"));
  // One byte more than the digest: 33 for 32 digest bytes, 65 for 64. Sizes other than 256 and 512
  // also get 65 here and are left for the reader to refuse.
  result.resize(hash_bits == 256 ? 33 : 65, 0);
  std::string path;
  if (!accept_file_name(file_name, verbose != 0, path)) return false;
  uint8_t digest[64];
  const int rc = read(path.c_str(), digest);
  if (rc != 0) {
    report_file_result(rc, verbose != 0);
    return false;
  }
  // Reached only after the reader returned 0, so hash_bits is 256 or 512 and the digest fits the
  // 64-byte array.
  digest_to_number(result, digest, static_cast<uint32_t>(hash_bits / 8));
  return true;
}

}  // namespace ward::hashes

using namespace ward::hashes;

int jh_hash_file(int32_t hash_bits, const char* path, uint8_t* digest, int32_t skip,
                 uint32_t buffer_size) {
  file_ptr f;
  const int rc = jh_open_and_skip(path, skip, hash_bits, f);
  if (rc != 0) return rc;
  jh_state s;
  jh_init(&s, hash_bits);
  return jh_feed_file(&s, f.get(), buffer_size, digest);
}

bool get_lonu_hash_jh(longnumber& result, const wxString& file_name, int32_t hash_bits,
                      uint8_t verbose, int32_t skip) {
  return jh_number(result, file_name, hash_bits, verbose, [&](const char* path, uint8_t* d) {
    return jh_hash_file(hash_bits, path, d, skip, jh_wrapper_buffer);
  });
}
