// The longnumber object: storage, counts, sizing, bits, comparison, carries,
// lean tables and the secret-handling of its buffers.
#include "longnumber/longnumber.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/secure.h"
#include "longnumber/longnumber_internal.h"

namespace {

// Index of the highest non-zero byte below n, or -1.
inline int64_t top_nonzero_byte(const unsigned char* d, uint32_t n) {
  // Walks down from the end in 8-byte windows; the load puts byte i - 1 at the top of w on a
  // little-endian host. With n = 10 and the highest non-zero byte d[5] = 0x01, the window is bytes
  // 2..9, clz is 39, and 2 + (63 - 39) / 8 gives 5.
  uint32_t i = n;
  while (i >= 8) {
    u64 w;
    std::memcpy(&w, d + i - 8, 8);
    if (w) return static_cast<int64_t>(i - 8) + (63 - __builtin_clzll(w)) / 8;
    i -= 8;
  }
  // Fewer than 8 bytes are left here, so a full load would reach below d; they are tested singly.
  while (i > 0) {
    --i;
    if (d[i]) return i;
  }
  return -1;
}

// b must not be 0, for which __builtin_clz is undefined; the callers pass a byte that
// top_nonzero_byte has just found.
inline int top_bit_of_byte(unsigned char b) { return 31 - __builtin_clz(b); }

// The counts of n from the index of its highest non-zero byte (k < 0: zero).
uint32_t settle_count(const longnumber& n, int64_t k) {
  // The counts are written through a const reference, which lets const methods refresh them on
  // demand. For k = 2 and data[2] = 0x05, used becomes 3 and topbit 16 + 2 = 18.
  if (k < 0) {
    n.used = 0;
    n.topbit = -1;
    n.counted = 1;
    return 0;
  }
  n.used = static_cast<uint32_t>(k + 1);
  if (n.used > 0x7FFFFE) info_box("warning: overflow in bitcounting possible!!!\n arithmetic errors in divisions possible");
  n.topbit = static_cast<int32_t>(8 * k + top_bit_of_byte(n.data[k]));
  n.counted = 1;
  return n.used;
}

// A moved-from number: no buffer, no tables, value 0.
void leave_empty(longnumber& n) {
  // Nothing is freed here: the buffer and the tables already belong to the number that took them,
  // and null pointers keep this one's destructor from releasing them a second time.
  n.data = nullptr;
  n.alloc = 0;
  n.used = 0;
  n.topbit = -1;
  n.counted = 1;
  n.has_lean = 0;
  n.lean_plus = n.lean_minus = nullptr;
  n.mem_locked = 0;
}

// A table is a count byte followed by that many two-byte entries, so t[0] = 3 means 7 bytes. Null
// comes back both for a null table and for a failed allocation.
unsigned char* dup_table(const unsigned char* t) {
  if (!t) return nullptr;
  size_t n = 2u * t[0] + 1;
  auto* c = static_cast<unsigned char*>(std::malloc(n));
  if (c) std::memcpy(c, t, n);
  return c;
}

// The size to wipe is read from the table's own first byte, so it has to be worked out before the
// wipe. Resetting the caller's pointer makes a repeated call harmless.
void free_table(unsigned char*& t) {
  if (t) {
    ward::wipe(t, 2u * t[0] + 1);
    std::free(t);
    t = nullptr;
  }
}

}  // namespace

namespace ward::lonu_detail {

// The leading zero words go first, because count_stored reads the bit length off the top word. The
// lean tables are left alone; assign_product drops them before it comes here.
void store_words(longnumber& a, const u64* w, size_t nw) {
  nw = ward::words64::normalized(w, nw);
  ward::words64::store(a.data, a.alloc, w, nw);
  count_stored(a, w, nw);
}

// Takes the counts from the words instead of scanning the bytes, so w[nw - 1] must be non-zero.
// For nw = 2 and w[1] = 5 that is 64 + 3 = 67 bits: topbit 66, used 9.
void count_stored(longnumber& a, const u64* w, size_t nw) {
  if (nw == 0) {
    a.used = 0;
    a.topbit = -1;
    a.counted = 1;
    return;
  }
  uint32_t bits = static_cast<uint32_t>((nw - 1) * 64 + ward::words64::bitlen(w[nw - 1]));
  // The buffer holds just the low part of the value in this case, so the counts of w would not
  // describe it and the stored bytes are scanned instead.
  if (bits > 8u * a.alloc) {  // cut to the allocation
    a.counted = 0;
    a.recount_always();
    return;
  }
  a.topbit = static_cast<int32_t>(bits) - 1;
  a.used = (bits + 7) / 8;
  a.counted = 1;
}

// The resize comes before the store, so that the words land in the final buffer. The lean tables
// describe the old value and have to go with it.
void assign_product(longnumber& a, const u64* w, size_t nw, uint32_t product_alloc) {
  uint32_t target = copy_alloc(a.alloc, product_alloc);
  if (target != a.alloc) {
    a.resize(target, 0);
  }
  a.free_lean();
  store_words(a, w, nw);
}

}  // namespace ward::lonu_detail

// ---- construction -----------------------------------------------------------

longnumber::longnumber(uint32_t n)
    : data(nullptr), alloc(0), used(0), topbit(-1), counted(1), has_lean(0),
      lean_plus(nullptr), lean_minus(nullptr), mem_locked(0) {
  // calloc clears the bytes, which is what makes the initial counts (used 0, topbit -1, counted 1)
  // true without a scan. For n = 0, or after a failed allocation, data stays null and alloc 0.
  if (n > 0) {
    data = static_cast<unsigned char*>(std::calloc(n, 1));
    if (data)
      alloc = n;
    else
      info_box("Error creating\n longnumber");
  }
}

longnumber::longnumber() : longnumber(8) {}

longnumber::~longnumber() {
  release_buffer();
  free_lean();
}

// Delegating to the empty constructor gives assign_raw valid fields to work on. The lock is not
// inherited: mem_locked starts at 0 and assign_raw does not copy it.
longnumber::longnumber(const longnumber& other) : longnumber(0u) { assign_raw(other); }

longnumber& longnumber::operator=(const longnumber& other) {
  if (this != &other) assign_raw(other);
  return *this;
}

// mem_locked travels with the buffer, since free_buffer uses it to choose between the arena and
// the heap.
longnumber::longnumber(longnumber&& other) noexcept
    : data(other.data), alloc(other.alloc), used(other.used), topbit(other.topbit),
      counted(other.counted), has_lean(other.has_lean), lean_plus(other.lean_plus),
      lean_minus(other.lean_minus), mem_locked(other.mem_locked) {
  leave_empty(other);
}

longnumber& longnumber::operator=(longnumber&& other) noexcept {
  if (this != &other) {
    // The old buffer must be released while mem_locked still describes it, before the fields of
    // other overwrite it.
    release_buffer();
    free_lean();
    data = other.data;
    alloc = other.alloc;
    used = other.used;
    topbit = other.topbit;
    counted = other.counted;
    has_lean = other.has_lean;
    lean_plus = other.lean_plus;
    lean_minus = other.lean_minus;
    mem_locked = other.mem_locked;
    leave_empty(other);
  }
  return *this;
}

namespace {

// A locked number's buffers come from the locked arena, the others from the
// heap; both are wiped before they go.
unsigned char* new_buffer(uint32_t n, bool locked) {
  // Heap bytes arrive uninitialised, so the callers fill or clear the whole buffer themselves.
  return static_cast<unsigned char*>(locked ? ward::secret_alloc(n) : std::malloc(n));
}

void free_buffer(unsigned char* p, uint32_t n, bool locked) {
  // locked and n must be those the buffer was allocated with: they select the matching release and
  // the number of bytes wiped.
  if (!p) return;
  if (locked) {
    ward::secret_free(p, n);
  } else {
    ward::wipe_and_free(p, n);
  }
}

}  // namespace

void longnumber::release_buffer() {
  // mem_locked is kept, so a later buffer of this number comes from the same kind of memory. The
  // lean tables are a separate matter for the caller.
  free_buffer(data, alloc, mem_locked);
  data = nullptr;
  alloc = 0;
  used = 0;
  topbit = -1;
  counted = 1;
}

// New buffer of n bytes holding the low bytes of the old one (in locked
// memory when the number is locked); the old buffer is wiped before it goes.
bool longnumber::set_alloc(uint32_t n) {
  // The new buffer is obtained before the old one is touched, so a failure leaves the number as it
  // was. Growing from 4 to 10 bytes copies 4 and clears 6; shrinking drops the high bytes. The
  // counts are not adjusted here, resize does that.
  unsigned char* nd = new_buffer(n, mem_locked);
  if (!nd) return false;
  uint32_t keep = n < alloc ? n : alloc;
  if (keep) std::memcpy(nd, data, keep);
  if (n > keep) std::memset(nd + keep, 0, n - keep);
  free_buffer(data, alloc, mem_locked);
  data = nd;
  alloc = n;
  return true;
}

// Moves the buffer into (or out of) the locked arena, bytes kept.
bool longnumber::move_buffer(bool locked) {
  // free_buffer needs the old flag, hence mem_locked changes last. A number without a buffer just
  // takes the new flag, which then governs its first allocation.
  if (data && alloc) {
    unsigned char* nd = new_buffer(alloc, locked);
    if (!nd) return false;
    std::memcpy(nd, data, alloc);
    free_buffer(data, alloc, mem_locked);
    data = nd;
  }
  mem_locked = locked;
  return true;
}

// From here on every buffer of the number lives in the locked arena.
bool longnumber::lock_memory() { return mem_locked || move_buffer(true); }

void longnumber::unlock_memory() {
  // When no heap buffer can be had, the number stays locked with its value intact.
  if (mem_locked) move_buffer(false);
}

// Unlike release_buffer this keeps the allocation, so the number remains usable as a zero of the
// same size.
void longnumber::wipe() {
  if (data) ward::wipe(data, alloc);
  used = 0;
  topbit = -1;
  counted = 1;
}

// ---- counting ---------------------------------------------------------------

uint32_t longnumber::count() const {
  // Returns 0 when the counts were already valid, whatever the value is; callers read used and
  // topbit afterwards rather than the result.
  if (counted) return 0;
  return recount_always();
}

uint32_t longnumber::recount(uint8_t force) const {
  if (counted != 1 || force) return recount_always();
  return 0;
}

uint32_t longnumber::recount_b(uint64_t) const { return recount_always(); }

uint32_t longnumber::recount_always() const {
  // The scan covers the whole allocation, not just used bytes, so bytes above the value have to be
  // kept at zero.
  return settle_count(*this, alloc == 0 ? -1 : top_nonzero_byte(data, alloc));
}

// A shorter scan for a caller who knows that no bit above the byte holding bit is set; anything
// higher would be missed. For bit = 17 it looks at bytes 0..2.
uint32_t longnumber::recount_from_bit(int32_t bit) const {
  if (alloc == 0) {
    used = 0;
    return 0;
  }
  uint32_t start = bit < 0 ? 0 : static_cast<uint32_t>(bit) / 8 + 1;
  if (start > alloc) start = alloc;
  return settle_count(*this, top_nonzero_byte(data, start));
}

// -1 stands for the value 0, which is how the CRT code tests for zero.
int32_t longnumber::highest_bit() const {
  if (!counted) recount_always();
  return topbit;
}

int32_t longnumber::top_bit() const {
  count();
  return topbit;
}

// Looks at the low nbytes only and leaves the stored counts alone. A range beyond the allocation
// gives a message and -1, the same result as for all-zero bytes.
int32_t longnumber::top_bit_in(uint32_t nbytes) const {
  if (nbytes == 0) return -1;
  if (nbytes > 0x800000) info_box("error, overflow in return value possible");
  if (nbytes > alloc) {
    info_box("can't be serious!! \n index out of bounds");
    return -1;
  }
  int64_t k = top_nonzero_byte(data, nbytes);
  if (k < 0) return -1;
  return static_cast<int32_t>(8 * k + top_bit_of_byte(data[k]));
}

// The range is rounded up to the whole byte that holds bit: for bit = 9 bytes 0 and 1 are
// searched, so the result can be as high as 15.
int32_t longnumber::top_bit_in_b(int32_t bit) const {
  if (bit < 0) return -1;
  if (bit > 0x800000) info_box("error, overflow in return value possible");
  if (static_cast<uint32_t>(bit) / 8 >= alloc) {
    info_box("can't be serious!! \n index out of bounds");
    return -1;
  }
  int64_t k = top_nonzero_byte(data, static_cast<uint32_t>(bit) / 8 + 1);
  if (k < 0) return -1;
  return static_cast<int32_t>(8 * k + top_bit_of_byte(data[k]));
}

// ---- sizing -------------------------------------------------------------------

bool longnumber::resize(uint32_t n, uint8_t warn) {
  // The warning does not stop the cut; with warn other than 1 the high bytes are dropped silently.
  if (warn == 1 && n < used) info_box("warning: longnum truncated");
  if (n == 0) {
    info_box("warning: longnum of length 0 \ndoes not make sense!");
    return false;
  }
  uint32_t old = alloc;
  if (n != alloc && !set_alloc(n)) {
    info_box("resize error");
    return false;
  }
  // Cutting into the used bytes can remove the top of the value, so the counts must be renewed:
  // used 10 cut to 6 needs a fresh scan. Growing keeps them valid, because set_alloc clears the
  // added bytes.
  if (n <= old && n <= used) counted = 0;
  count();
  return true;
}

bool longnumber::resize_nowarn(uint32_t n) { return resize(n, 0); }

// The new size is measured from used, not from alloc, so this may also shrink: with alloc 20, used
// 5 and n = 4 the number ends up with 9 bytes.
bool longnumber::grow_by(uint8_t n) {
  count();
  return resize(used + n, 0);
}

bool longnumber::set_bytes(const unsigned char* buffer, uint32_t n) {
  counted = 0;
  unsigned char* tmp = nullptr;
  // The source may lie inside this number's own buffer, which resize can wipe and free; its bytes
  // are therefore set aside first.
  if (n && buffer >= data && buffer < data + alloc) {
    tmp = static_cast<unsigned char*>(std::malloc(n));
    if (tmp) std::memcpy(tmp, buffer, n);
    buffer = tmp;
  }
  bool ok = resize(n, 0);
  if (ok && buffer) std::memcpy(data, buffer, n);
  if (tmp) ward::wipe_and_free(tmp, n);
  recount_always();
  return ok;
}

// The bytes go above the whole allocation, leading zeros included, so the result is this + other *
// 256^alloc. With 4 and 2 bytes allocated, the bytes of other land at positions 4 and 5.
bool longnumber::append_bytes(const longnumber& other) {
  uint32_t a = alloc;
  uint32_t ob = other.alloc;
  if (ob == 0) {
    recount_always();
    return true;
  }
  // For a self-append both sizes were read before the resize, which changes other.alloc too; the
  // low half of the new buffer then serves as the source.
  if (&other == this) {
    if (!resize(a + ob, 0)) return false;
    std::memcpy(data + a, data, ob);
  } else {
    if (!resize(a + ob, 0)) return false;
    std::memcpy(data + a, other.data, ob);
  }
  counted = 0;
  recount_always();
  return true;
}

// Makes the allocation the same size as the source's and copies all of it, along with the counts
// as they stand, even when they are out of date (counted 0). copy, in contrast, counts first and
// tolerates some spare room.
bool longnumber::assign_raw(const longnumber& other) {
  if (&other == this) return true;
  if (other.alloc == 0) {
    release_buffer();
    free_lean();
    return true;
  }
  if (alloc != other.alloc && !resize(other.alloc, 0)) return false;
  std::memcpy(data, other.data, other.alloc);
  // These follow the resize, whose own recount would otherwise overwrite them.
  used = other.used;
  counted = other.counted;
  topbit = other.topbit;
  free_lean();
  if (other.has_lean) {
    lean_plus = dup_table(other.lean_plus);
    lean_minus = dup_table(other.lean_minus);
    has_lean = lean_plus && lean_minus;
  }
  return true;
}

// Only pointers and fields change hands, no number bytes are copied. mem_locked moves along
// because each buffer must be released the way it was allocated.
void longnumber::swap(longnumber& other) {
  std::swap(data, other.data);
  std::swap(alloc, other.alloc);
  std::swap(used, other.used);
  std::swap(counted, other.counted);
  std::swap(topbit, other.topbit);
  std::swap(mem_locked, other.mem_locked);
  if (has_lean || other.has_lean) {
    std::swap(has_lean, other.has_lean);
    std::swap(lean_plus, other.lean_plus);
    std::swap(lean_minus, other.lean_minus);
  }
}

bool longnumber::copy(const longnumber& source, int with_lean) {
  if (&source == this) {
    if (!with_lean) free_lean();
    return true;
  }
  source.count();
  if (source.alloc == 0) {
    if (!resize(0, 0)) return false;
  }
  // A buffer up to 8 bytes larger than the source's is reused to save an allocation: for a source
  // of 16 bytes a target of 20 stays, one of 30 is cut to 16.
  if (alloc < source.alloc || alloc > source.alloc + 8) {
    if (!resize(source.alloc, 0)) return false;
  }
  if (source.used) std::memcpy(data, source.data, source.used);
  // What is left of the old value above the copied bytes must be cleared, or the next full recount
  // would take it for part of the number.
  if (alloc > source.used) std::memset(data + source.used, 0, alloc - source.used);
  used = source.used;
  counted = source.counted;
  topbit = source.topbit;
  free_lean();
  if (with_lean && source.has_lean) {
    lean_plus = dup_table(source.lean_plus);
    lean_minus = dup_table(source.lean_minus);
    has_lean = lean_plus && lean_minus;
    // The two tables are valid only as a pair, so one failed duplicate discards both; the copy
    // still succeeds, just without tables.
    if (!has_lean) {
      free_table(lean_plus);
      free_table(lean_minus);
    }
  }
  return true;
}

bool longnumber::copy_plain(const longnumber& source) { return copy(source, 0); }

// Only the low 8 bits of v count, and they go into the whole allocation, so a non-zero byte makes
// used equal to alloc.
bool longnumber::fill(unsigned int v) {
  free_lean();
  if (alloc) std::memset(data, static_cast<unsigned char>(v), alloc);
  counted = 0;
  return true;
}

bool longnumber::setzero() {
  free_lean();
  if (alloc) std::memset(data, 0, alloc);
  used = 0;
  topbit = -1;
  counted = 1;
  return true;
}

// ---- small values -------------------------------------------------------------

bool longnumber::set_uint(uint32_t v) {
  // setzero clears the bytes above the four written below and drops the lean tables. For v =
  // 0x1234 the bytes are 0x34, 0x12 and the counts become used 2, topbit 12.
  setzero();
  if (alloc < 6) resize(6, 1);
  for (int i = 0; i < 4; ++i) data[i] = static_cast<unsigned char>(v >> (8 * i));
  counted = 0;
  count();
  return true;
}

// Differs from setzero in that set_uint also asks for at least 6 bytes of room.
bool longnumber::set_zero_int() { return set_uint(0); }

bool longnumber::set_long_double(long double x) {
  // A negative x is refused with the number unchanged; small values lose their fraction and go
  // through set_uint.
  if (x < 0) return false;
  if (x < 65536.0L) return set_uint(static_cast<uint32_t>(floorl(x)));
  uint32_t n = static_cast<uint32_t>(ceill(logl(x) / 5.54517744447956229L));
  bool ok = resize(n + 1, 1);
  if (!ok) return false;
  data[n] = 0;
  long double p = static_cast<long double>(std::pow(256.0, static_cast<double>(n) - 1.0));
  // Peels off base-256 digits from the top. For x = 70000, n is 3 and p starts at 65536: the
  // digits are 1, then 4464 / 256 = 17, then 112, which leaves 0x70, 0x11, 0x01 from index 0 up.
  for (uint32_t i = n; i-- > 0;) {
    long double b = floorl(x / p);
    long double bm = fmodl(b, 256.0L);
    if (bm < 0) bm = 0;
    data[i] = static_cast<unsigned char>(static_cast<unsigned>(bm));
    x -= p * bm;
    p /= 256.0L;
  }
  counted = 0;
  count();
  return ok;
}

bool longnumber::to_long_double(long double& out) {
  count();
  resize(used + 4, 0);
  if (used == 0) {
    out = 0;
    return true;
  }
  double pd = std::pow(256.0, static_cast<double>(used) - 1.0);
  long double p = static_cast<long double>(pd);
  // The weight of the top byte is computed as a double, so 129 used bytes already fail: 256^128 =
  // 2^1024 is infinite there. out is left unset in that case.
  if (std::isinf(pd) || p > 1.189731495357231765e4932L) return false;
  long double sum = 0;
  for (uint32_t i = used; i-- > 0;) {
    // Once even a byte of 255 at this weight no longer changes the sum, the lower ones cannot
    // either, and the loop ends early.
    if (sum != 0 && sum + p * 255.0L == sum) break;
    sum += p * data[i];
    p /= 256.0L;
  }
  out = sum;
  return true;
}

// ---- bits ---------------------------------------------------------------------

bool longnumber::testbit(int32_t i) const {
  count();
  if (used == 0 || i < 0 || static_cast<uint32_t>(i) / 8 >= alloc) return false;
  return (data[i / 8] >> (i % 8)) & 1;
}

void longnumber::setbit(int32_t i, uint8_t value) {
  if (i < 0 || static_cast<uint32_t>(i) / 8 >= alloc) {
    info_box("out of bounds in setbit");
    return;
  }
  if (value)
    data[i / 8] |= static_cast<unsigned char>(1u << (i % 8));
  else
    data[i / 8] &= static_cast<unsigned char>(~(1u << (i % 8)));
  // A change below the top bit cannot move it. At topbit or above it can: clearing bit topbit
  // lowers the count, setting a higher one raises it.
  if (i >= topbit) counted = 0;
}

void longnumber::clearbit(int32_t i) { setbit(i, 0); }

bool longnumber::is_3_mod_4() const { return alloc > 0 && (data[0] & 3) == 3; }

// Gives -1 for zero. With data[0] = 0 and data[1] = 0x08 the result is 8 + 3 = 11.
int32_t longnumber::low_bit() const {
  count();
  for (uint32_t k = 0; k < used; ++k)
    if (data[k]) return static_cast<int32_t>(8 * k) + __builtin_ctz(data[k]);
  return -1;
}

// The leading bit is left out: binary 1011 gives 2. Zero has no leading bit and gives 0.
int32_t longnumber::popcount_below_top() const {
  count();
  if (used == 0) return 0;
  int32_t c = 0;
  for (uint32_t k = 0; k < used; ++k) c += __builtin_popcount(data[k]);
  return c - 1;
}

// The leading 16 bits with the top bit moved to bit 15; values of one or two bytes are returned as
// they are, not shifted up.
int32_t longnumber::top_bits() const {
  count();
  if (used <= 2) {
    int32_t v = 0;
    for (uint32_t k = used; k-- > 0;) v = (v << 8) | data[k];
    return v;
  }
  uint32_t w = (static_cast<uint32_t>(data[used - 1]) << 16) |
               (static_cast<uint32_t>(data[used - 2]) << 8) | data[used - 3];
  // With topbit = 18 the top bit sits at bit 18 of the window as well, and the shift of 2 + 1
  // brings it to bit 15.
  int shift = (topbit % 8) + 16 - 15;  // bit topbit of the 24-bit window to bit 15
  return static_cast<int32_t>((w >> shift) & 0xFFFF);
}

// Splits the value into out * 2^result with out below 2^31; lower bits are cut off. Values below
// 2^31 come back exactly with exponent 0, and a four-byte value with bit 31 set is halved and gets
// exponent 1.
int32_t longnumber::mantissa31(uint32_t& out) const {
  count();
  if (used < 5) {
    uint32_t v = 0;
    for (uint32_t k = used; k-- > 0;) v = (v << 8) | data[k];
    out = v;
    if (v & 0x80000000u) {
      out = v / 2;
      return 1;
    }
    return 0;
  }
  u64 w = 0;
  for (uint32_t k = 0; k < 5; ++k) w = (w << 8) | data[used - 1 - k];
  int t = topbit % 8;  // top bit within the top byte: window bit 32 + t
  w <<= (7 - t);       // top bit now at bit 39
  // Bit 39 moves to bit 30, so out has exactly 31 bits and the exponent is topbit - 30; topbit =
  // 34 gives 4.
  out = static_cast<uint32_t>((w >> 9) & 0x7FFFFFFFu);
  return topbit - 30;
}

// The same split with a 16-bit mantissa: topbit = 18 gives a shift of 3 and exponent 3. One- and
// two-byte values are exact with exponent 0.
int32_t longnumber::mantissa15(uint32_t& out) const {
  count();
  if (used < 3) {
    uint32_t v = 0;
    for (uint32_t k = used; k-- > 0;) v = (v << 8) | data[k];
    out = v;
    return 0;
  }
  uint32_t w = (static_cast<uint32_t>(data[used - 1]) << 16) |
               (static_cast<uint32_t>(data[used - 2]) << 8) | data[used - 3];
  int t = topbit % 8;
  out = (w >> (t + 1)) & 0xFFFF;
  return topbit - 15;
}

// ---- comparison ---------------------------------------------------------------

int32_t longnumber::compare(const longnumber& other) const {
  count();
  other.count();
  // The counts settle unequal lengths at once, and differing allocations do not matter. From here
  // on both numbers have the same used, so the loops below can index them alike.
  if (used != other.used) return used > other.used ? 1 : -1;
  if (topbit != other.topbit) return topbit > other.topbit ? 1 : -1;
  uint32_t i = used;
  while (i >= 8) {
    u64 x, y;
    std::memcpy(&x, data + i - 8, 8);
    std::memcpy(&y, other.data + i - 8, 8);
    if (x != y) return x > y ? 1 : -1;
    i -= 8;
  }
  while (i > 0) {
    --i;
    if (data[i] != other.data[i]) return data[i] > other.data[i] ? 1 : -1;
  }
  return 0;
}

// Compares just bits i down to 0 and ignores everything above. For 1101 and 0110 in binary with i
// = 1 it sees 01 against 10 and returns -1. The result -2 marks a call it refuses, which includes
// other having the higher top bit.
int32_t longnumber::restcompare(const longnumber& other, int32_t i) const {
  if (other.highest_bit() > highest_bit() || i < 0 ||
      static_cast<uint32_t>(i) >= 8 * alloc || static_cast<uint32_t>(i) >= 8 * other.alloc) {
    info_box("Wrong use of restcompare");
    return -2;
  }
  for (int32_t k = i; k >= 0; --k) {
    int x = (data[k / 8] >> (k % 8)) & 1;
    int y = (other.data[k / 8] >> (k % 8)) & 1;
    if (x != y) return x ? 1 : -1;
  }
  return 0;
}

// ---- carries and borrows ------------------------------------------------------

bool longnumber::increment() { return increment_at(0); }
bool longnumber::increment_call() { return increment(); }
bool longnumber::decrement() { return decrement_at(0); }
bool longnumber::decrement_call() { return decrement(); }

// Adds 256^k, turning each 0xFF on the way into 0. If the carry runs off the allocation, the bytes
// from k up are left at 0 and the result is false.
bool longnumber::increment_at(uint32_t k) {
  for (uint32_t i = k; i < alloc; ++i) {
    if (data[i] == 0xFF) {
      data[i] = 0;
      continue;
    }
    ++data[i];
    // Only a change in the top used byte or above it can alter the counts; lower down they remain
    // valid.
    if (i + 1 >= used) counted = 0;
    return true;
  }
  info_box("increment ERROR");
  counted = 0;
  return false;
}

// Subtracts 256^k, turning zero bytes into 0xFF while it borrows. A value below 256^k has nothing
// to borrow from: the bytes from k up end as 0xFF and the result is false.
bool longnumber::decrement_at(uint32_t k) {
  for (uint32_t i = k; i < alloc; ++i) {
    if (data[i] == 0) {
      data[i] = 0xFF;
      continue;
    }
    --data[i];
    // The top used byte may have become 0: 0x0100 less 1 is 0x00FF, and used falls from 2 to 1.
    if (i + 1 == used) counted = 0;
    return true;
  }
  info_box("decrementERROR");
  counted = 0;
  return false;
}

// Adds w * 256^k. Bytes k to k + 3 must lie inside the allocation, as nothing tests it here.
bool longnumber::add_word_at(uint32_t k, uint32_t w) {
  uint32_t x = static_cast<uint32_t>(data[k]) | (static_cast<uint32_t>(data[k + 1]) << 8) |
               (static_cast<uint32_t>(data[k + 2]) << 16) |
               (static_cast<uint32_t>(data[k + 3]) << 24);
  uint32_t s = x + w;
  for (int i = 0; i < 4; ++i) data[k + i] = static_cast<unsigned char>(s >> (8 * i));
  // A sum smaller than x means the 32-bit addition wrapped, so one is carried into byte k + 4.
  if (s < x) return increment_at(k + 4);
  // The highest changed byte decides whether a recount is needed. For x = 0xFF and w = 1 the sum
  // is 0x100 and diff 0x1FF, whose top bit 8 lies in byte k + 1.
  uint32_t diff = s ^ x;
  if (diff) {
    uint32_t hi = k + (31 - static_cast<uint32_t>(__builtin_clz(diff))) / 8;
    if (hi + 1 >= used) counted = 0;
  }
  return true;
}

// Subtracts w * 256^k, the counterpart of add_word_at with the same need for four allocated bytes
// at k. When w > x the word wraps and decrement_at fetches the borrow from byte k + 4.
bool longnumber::decrpos(uint32_t k, uint32_t w) {
  if (w == 0) return true;
  uint32_t x = static_cast<uint32_t>(data[k]) | (static_cast<uint32_t>(data[k + 1]) << 8) |
               (static_cast<uint32_t>(data[k + 2]) << 16) |
               (static_cast<uint32_t>(data[k + 3]) << 24);
  uint32_t s = x - w;
  for (int i = 0; i < 4; ++i) data[k + i] = static_cast<unsigned char>(s >> (8 * i));
  if (w > x) {
    if (!decrement_at(k + 4)) {
      info_box("decrpos failed!");
      return false;
    }
    return true;
  }
  if (k + 4 >= used) counted = 0;
  return true;
}

// ---- lean tables --------------------------------------------------------------

int32_t longnumber::lean_digits(longnumber& plus, longnumber& minus) {
  count();
  if (alloc <= used + 3) resize(used + 3, 1);
  plus.copy_plain(*this);
  plus.resize(alloc + 1, 1);
  minus.set_zero_int();
  minus.resize(alloc + 1, 1);
  if (used <= 2) return 0;
  bool run = false;
  int32_t counter = 0;
  for (uint32_t i = 0; i < used; ++i) {
    unsigned a = data[i];
    unsigned b = i + 1 < used ? data[i + 1] : 0;
    unsigned c = i + 2 < used ? data[i + 2] : 0;
    if (run) {
      if (a == 0xFF) {
        plus.data[i] = 0;
        ++counter;
      } else {
        // This byte is not 0xFF, so adding the run's carry to it goes no further.
        plus.increment_at(i);
        run = false;
      }
    } else if (a == 0xFF && b == 0xFF && c != 0) {
      minus.increment_at(i);
      plus.data[i] = 0;
      plus.counted = 0;
      run = true;
    }
  }
  // A run that reaches the top of the number carries into byte used, for which the extra room was
  // made above.
  if (run) plus.increment_at(used);
  plus.counted = 0;
  minus.counted = 0;
  return counter;
}

bool longnumber::make_lean_tables() {
  count();
  // Up to 253 used bytes, every position (the carry byte included) and every count fits the single
  // byte a table has for it.
  if (used < 5 || used > 253) return false;
  if (has_lean) return true;
  longnumber plus, minus;
  lean_digits(plus, minus);
  plus.count();
  minus.count();
  uint32_t np = 0, nm = 0;
  for (uint32_t j = 0; j < plus.used; ++j) np += plus.data[j] != 0;
  for (uint32_t j = 0; j < minus.used; ++j) nm += minus.data[j] != 0;
  // Tables are kept only when they are short: a number of 32 bytes may have at most 16 non-zero
  // bytes in plus and minus together.
  if (np + nm > used / 2) return false;
  // Layout: the count, then a position and byte value per entry, so a part whose sole non-zero
  // byte is 0x02 at index 2 becomes 1, 2, 2. An empty part still gets its count byte, which leaves
  // null to mean a failed allocation.
  auto build = [](const longnumber& part, uint32_t n) {
    auto* t = static_cast<unsigned char*>(std::malloc(2 * n + 1));
    if (!t) return t;
    t[0] = static_cast<unsigned char>(n);
    uint32_t e = 0;
    for (uint32_t j = 0; j < part.used; ++j) {
      if (part.data[j]) {
        t[1 + 2 * e] = static_cast<unsigned char>(j);
        t[2 + 2 * e] = part.data[j];
        ++e;
      }
    }
    return t;
  };
  lean_plus = build(plus, np);
  lean_minus = build(minus, nm);
  if (!lean_plus || !lean_minus) {
    free_table(lean_plus);
    free_table(lean_minus);
    return false;
  }
  has_lean = 1;
  return true;
}

// The tables describe one particular value, so the methods that replace the value call this.
bool longnumber::free_lean() {
  free_table(lean_plus);
  free_table(lean_minus);
  has_lean = 0;
  return true;
}

// ---- free helpers ---------------------------------------------------------------

uint32_t read_u32(unsigned char** p) {
  // Reads four bytes, lowest first, at any alignment; the caller's pointer is not advanced.
  const unsigned char* b = *p;
  return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
         (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

int hex_value(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  // 16 is a value no hex digit has, so it marks an invalid character.
  return 16;
}

bool equal_value(const longnumber& a, const longnumber& b) {
  // Both are rescanned even if marked as counted, so the comparison rests on the bytes themselves;
  // leading zeros and different allocations play no part.
  a.recount(1);
  b.recount(1);
  return ward::equal_bytes(a.data, a.used, b.data, b.used);
}

int32_t count_equal_bytes(const longnumber& a, const longnumber& b) {
  // Runs over the shorter allocation, zero bytes above the values included: two zeros of 8 bytes
  // give 8.
  uint32_t n = a.alloc < b.alloc ? a.alloc : b.alloc;
  int32_t c = 0;
  for (uint32_t i = 0; i < n; ++i) c += a.data[i] == b.data[i];
  return c;
}
