#include "longnumber/longnumber.h"

#include <cstdlib>
#include <cstring>

longnumber::longnumber(uint32_t n)
    : data(nullptr), alloc(0), used(0), topbit(-1), counted(1), has_lean(0),
      lean_plus(nullptr), lean_minus(nullptr), mem_locked(0) {
  if (n > 0) {
    data = static_cast<unsigned char*>(std::calloc(n, 1));
    if (data) alloc = n;
  }
}
longnumber::longnumber() : longnumber(8) {}
longnumber::~longnumber() { std::free(data); }
