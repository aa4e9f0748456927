// Messages and the XOR of the family's lane functions.

#include <cstring>

#include "bytmix/bytmix_internal.h"
#include "common/messages.h"

namespace ward::bytmix_detail {

}  // namespace ward::bytmix_detail

void xor_into(unsigned char* dst, const unsigned char* src, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t a, b;
    std::memcpy(&a, dst + i, 8);
    std::memcpy(&b, src + i, 8);
    a ^= b;
    std::memcpy(dst + i, &a, 8);
  }
  for (; i < n; ++i) dst[i] = static_cast<unsigned char>(dst[i] ^ src[i]);
}
