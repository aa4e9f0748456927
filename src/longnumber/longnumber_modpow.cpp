// Modular products, squares and powers.
//
// All members compute on 64-bit words: product (schoolbook, squares with the
// cross products once) and one reduction (3-by-2 quotient estimates, or
// folding for a modulus 2^k - c with c < 2^64).  Powers use Montgomery
// multiplication with sliding windows of 3-6 bits for odd moduli, plain products
// and reductions otherwise.  Cost of a 256-bit modular product: 16 word
// products plus about 5 quotient words.  For moduli of 2-16 words the
// operands are padded to the modulus width and the product and remainder run
// at that fixed width on the stack (no buffer set up per call).
#include <cstring>
#include <vector>

#include "common/files.h"
#include "common/messages.h"
#include "common/secure.h"
#include "longnumber/longnumber_internal.h"
#include "longnumber/mont_columns.h"

namespace {

// The low N words of a counted number (zero above its used bytes).  A
// buffer of N words or more is read whole, then cut to the used bytes.
template <size_t N>
inline void load_n(u64* w, const longnumber& n) {
  if (n.alloc < N * 8) {
    ward::words64::load(w, N, n.data, n.used);
    return;
  }
  std::memcpy(w, n.data, N * 8);
  size_t full = n.used / 8;
  if (n.used % 8) {
    w[full] &= (static_cast<u64>(1) << (8 * (n.used % 8))) - 1;
    ++full;
  }
  for (size_t i = full; i < N; ++i) w[i] = 0;
}

// mulmod_into for operands no longer than a modulus of N words: everything
// on the stack, copies of fixed length.  false (a unchanged) for moduli the
// fixed kernel leaves to the general path.  a is counted: its bytes above
// `used` (at most N words) are zero, so only the N result words are written.
template <size_t N>
bool mulmod_n(longnumber& a, const longnumber& b, const longnumber& m, uint32_t target,
              bool square) {
  // operand, modulus, remainder, the kernel's scratch (3N + 1), the second
  // operand last: a square leaves its words unused and unwiped
  u64 w[7 * N + 1];
  u64* x = w;
  u64* z = x + N;
  u64* r = x + 2 * N;
  u64* y = square ? x : x + 6 * N + 1;
  const size_t used_words = square ? 6 * N + 1 : 7 * N + 1;
  load_n<N>(x, a);
  if (!square) load_n<N>(y, b);
  load_n<N>(z, m);
  const bool done = ward::words64::mulmod_fixed_width<N>(r, x, y, z, x + 3 * N);
  if (done) {
    set_size(a, target);
    if (a.has_lean) a.free_lean();
    if (a.alloc >= N * 8) {
      // word by word: a wide load of the words the kernel just stored
      // singly would wait for them
      for (size_t i = 0; i < N; ++i) {
        const u64 v = ward::words64::value_barrier(r[i]);
        std::memcpy(a.data + 8 * i, &v, 8);
      }
      count_stored(a, r, ward::words64::normalized(r, N));
    } else {
      store_words(a, r, N);
    }
  }
  ward::wipe(w, used_words * 8);
  return done;
}

// Counts n unless its counts are valid.
inline void count_now(const longnumber& n) {
  if (!n.counted) n.recount_always();
}

// Work words of the general product modulo m kept on the stack: operands,
// modulus and product for moduli up to 4096 bits.
constexpr size_t kStackWords = 5 * 64 + 1;

// a := (a*b) mod m (b may be a itself), leaving the allocation a copy from a
// product number of `pbytes` bytes leaves after a was grown to `grown`.
void mulmod_into(longnumber& a, const longnumber& b, const longnumber& m, uint32_t grown,
                 uint32_t pbytes, bool square) {
  count_now(a);
  count_now(b);
  count_now(m);
  const size_t xn = ward::words64::words_for(a.used), yn = square ? xn : ward::words64::words_for(b.used);
  const size_t zn = ward::words64::words_for(m.used);
  const uint32_t target = copy_alloc(a.alloc > grown ? a.alloc : grown, pbytes);
  if (xn <= zn && yn <= zn) {
    bool done = false;
    const auto fixed = [&](auto k) { done = mulmod_n<decltype(k)::value>(a, b, m, target, square); };
    ward::words64::with_fixed_size(zn, fixed);
    if (done) return;
  }
  // one word buffer for the operands and the product, which is reduced in
  // place (at least zn words and one of room above them)
  const size_t pn = xn + yn > zn ? xn + yn : zn;
  const size_t words = xn + (square ? 0 : yn) + zn + pn + 1;
  // on the stack up to 4096-bit moduli, else on the heap; wiped either way
  u64 stack[kStackWords];
  wbuf heap;
  if (words > kStackWords) heap.reset(words, false);
  u64* x = words > kStackWords ? heap.p() : stack;
  u64* y = square ? x : x + xn;
  u64* z = (square ? x + xn : y + yn);
  u64* p = z + zn;
  ward::words64::load(x, xn, a.data, a.used);
  if (!square) ward::words64::load(y, yn, b.data, b.used);
  ward::words64::load(z, zn, m.data, m.used);
  if (square)
    ward::words64::sqr(p, x, xn);
  else
    ward::words64::mul(p, x, xn, y, yn);
  for (size_t i = xn + yn; i < pn; ++i) p[i] = 0;
  size_t rn;
  if (zn == 0) {
    info_box("Division by 0 in lonumodulo_qqq");
    rn = 0;
  } else {
    ward::words64::mod_in_place(p, pn, z, zn);
    rn = zn;
  }
  set_size(a, target);
  a.free_lean();
  store_words(a, p, rn);
  if (words <= kStackWords) ward::wipe(stack, words * 8);
}

// The top bit of the multiplier b once a, b and m are counted; 0 when the
// product is settled: a factor zero (a set to zero) or b = 1 (a unchanged).
int32_t multiplier_top(longnumber& a, const longnumber& b, const longnumber& m) {
  a.count();
  b.count();
  m.count();
  if (b.used == 0 || a.used == 0) {
    a.setzero();
    return 0;
  }
  return b.highest_bit();
}

inline uint32_t square_size(uint32_t used) {
  uint32_t s = (2 * used + 2) & ~3u;
  return s < 8 ? 12 : s + 4;
}

}  // namespace

// ---- add-and-double and digit products --------------------------------------------

int32_t longnumber::multmod(longnumber& b, const longnumber& m, uint8_t reduce_first) {
  if (reduce_first) {
    lonumodulo_qqq(m);
    b.lonumodulo_qqq(m);
  }
  int32_t h = multiplier_top(*this, b, m);
  if (h == 0) return 0;
  uint32_t q = m.alloc + 4;
  if (compare(m) < 0) {
    mulmod_into(*this, b, m, 0, q, false);
    return h;
  }
  // a >= m: the step-by-step sum with one conditional subtraction per step
  longnumber p(0u), acc(q);
  p.copy_plain(*this);
  for (int32_t i = 0; i <= h; ++i) {
    if (b.testbit(i)) {
      acc.addnum(p, 1);
      acc.cheapmod(m);
    }
    if (i == h) break;
    p.shift_left1();
    p.cheapmod(m);
  }
  copy_plain(acc);
  return h;
}

int32_t longnumber::multmod(longnumber& a, longnumber& b, const longnumber& m, uint8_t reduce_first) {
  return a.multmod(b, m, reduce_first);
}

int32_t longnumber::quadmodul(const longnumber& m, uint8_t reduce_first) {
  int32_t r = reduce_first ? lonumodulo_qqq(m) : 0;
  longnumber t(0u);
  t.copy_plain(*this);
  if (multmod(t, m, 0) < 0) {
    info_box("Error1 in quadmodul");
    return -1;
  }
  return r;
}

int32_t longnumber::quadmodul_qq(const longnumber& m) {
  int32_t r = lonumodulo_qqq(m);
  longnumber t(0u);
  t.copy_plain(*this);
  if (quadmodul_qq_core(t, m) < 0) {
    info_box("Error1 in quadmodul_qq");
    return -1;
  }
  return r;
}

int32_t longnumber::quadmodul_qq_core(longnumber& b, const longnumber& m) {
  lonumodulo_qqq(m);
  b.lonumodulo_qqq(m);
  count();
  b.count();
  if (used == 0 || b.used == 0) {
    setzero();
    return 0;
  }
  int32_t h = b.highest_bit();
  if (h == 0) return 0;
  mulmod_into(*this, b, m, 0, m.alloc + 4, false);
  return h + 1;
}

int32_t longnumber::quadmodul_qqq(const longnumber& m, uint8_t reduce_first) {
  int32_t r = reduce_first ? lonumodulo_qqq_b(m) : 0;
  longnumber t(0u);
  t.copy_plain(*this);
  if (multmod_words(t, m, reduce_first) < 0) {
    info_box("Error1 in quadmodul_qqq");
    return -1;
  }
  return r;
}

int32_t longnumber::multmod_words(longnumber& b, const longnumber& m, uint8_t reduce_first) {
  if (reduce_first) {
    mod(m);
    b.mod(m);
  }
  int32_t h = multiplier_top(*this, b, m);
  if (h == 0) return 0;
  if (h < 48) return multmod(b, m, reduce_first);
  mulmod_into(*this, b, m, 0, m.used + 6, false);
  return static_cast<int32_t>((b.used + 1) & ~1u);
}

int32_t longnumber::multmod_words(longnumber& a, longnumber& b, const longnumber& m,
                                  uint8_t reduce_first) {
  return a.multmod_words(b, m, reduce_first);
}

// ---- word-column products -----------------------------------------------------------

void longnumber::multmod_fast(const longnumber& b, const longnumber& m, longnumber*) {
  count_now(*this);
  count_now(b);
  if (b.used == 0) {
    setzero();
    return;
  }
  uint32_t s = ((b.used + used + 2) & ~3u) + 12;
  mulmod_into(*this, b, m, used + 12, s, &b == this);
}

void longnumber::multmod_fast_call(const longnumber& b, const longnumber& m, longnumber* scratch) {
  multmod_fast(b, m, scratch);
}

void longnumber::multmod_fast_call(longnumber& a, const longnumber& b, const longnumber& m,
                                   longnumber* scratch) {
  a.multmod_fast(b, m, scratch);
}

int32_t longnumber::multmod_fast_b(const longnumber& b, const longnumber& m) {
  multmod_fast(b, m, nullptr);
  return 0;
}

int32_t longnumber::quadmod_fast(const longnumber& m, longnumber*) {
  count();
  mulmod_into(*this, *this, m, 0, square_size(used), true);
  return 0;
}

int32_t longnumber::quadmodul_l(const longnumber& m, longnumber*) {
  count();
  mulmod_into(*this, *this, m, 0, square_size(used), true);
  return 0;
}

int32_t longnumber::multnum_l_mod(const longnumber& b, const longnumber& m, longnumber*) {
  count();
  b.count();
  uint32_t s = ((used + b.used + 2) & ~3u) + 4;
  mulmod_into(*this, b, m, 0, s, &b == this);
  return 0;
}

int32_t longnumber::multnum_l_mod(longnumber& a, const longnumber& b, const longnumber& m,
                                  longnumber* scratch) {
  return a.multnum_l_mod(b, m, scratch);
}

// ---- byte-wise family (a second, independent path) ------------------------------------

// Byte-by-byte schoolbook product with sqeeze carries.
int32_t longnumber::squeeze(const longnumber& b) {
  recount_always();
  b.recount_always();
  uint32_t len = used + b.used;
  if (len > alloc && !resize(len, 1)) {
    info_box("ERROR");
    return -1;
  }
  if (len == 0) {
    counted = 0;
    return 0;
  }
  unsigned char stackbuf[256];
  std::vector<unsigned char> heap;
  unsigned char* buf = stackbuf;
  if (len > 256) {
    heap.assign(len, 0);
    buf = heap.data();
  } else {
    std::memset(stackbuf, 0, sizeof stackbuf);
  }
  for (uint32_t i = 0; i < used; ++i) {
    for (uint32_t j = 0; j < b.used; ++j) {
      unsigned p = static_cast<unsigned>(data[i]) * b.data[j];
      if (!sqeeze(p & 0xFF, buf, i + j, len - 1)) info_box("squeeze ERROR a");
      if (!sqeeze(p >> 8, buf, i + j + 1, len - 1)) info_box("squeeze ERROR b");
    }
  }
  std::memcpy(data, buf, len);
  ward::wipe(buf, len);
  counted = 0;
  return 0;
}

// Remainder of the byte-wise family; the value is the word remainder's (the
// quotient-byte estimates gain as little as one bit per pass for a modulus
// whose top byte is small, such as 2^521 - 1).
int32_t longnumber::squeeze_mod(const longnumber& m) {
  recount_always();
  m.recount_always();
  return lonumodulo(m);
}

int32_t longnumber::squeeze_submod(const longnumber& b, const longnumber& m) {
  longnumber t(0u);
  t.copy_plain(b);
  squeeze_mod(m);
  t.squeeze_mod(m);
  int c = compare(t);
  if (c == 0) {
    std::memset(data, 0, used);
    counted = 0;
    return 1;
  }
  if (c < 0) addnum_plain(m);
  count();
  if (!sub_if_not_less(t)) {
    info_box("ERROR c");
    return 0;
  }
  counted = 0;
  return 1;
}

int32_t longnumber::squeeze_addmod(longnumber& b, const longnumber& m) {
  squeeze_mod(m);
  b.squeeze_mod(m);
  int32_t r = addnum_plain(b);
  if (r < 0) return -1;
  counted = 0;
  squeeze_mod(m);
  return r;
}

int32_t longnumber::squeeze_quadmod(const longnumber& m) {
  int32_t r1 = squeeze_mod(m);
  longnumber t(0u);
  t.copy_plain(*this);
  if (squeeze(t) == -1) {
    info_box("Error1 in quadmodul");
    return -1;
  }
  return r1 + squeeze_mod(m);
}

// a^e mod m, square-and-multiply from the least significant bit over the
// byte-wise routines.  The exponent is used as it is (any modulus).
int32_t longnumber::squeeze_powmod(const longnumber& e, const longnumber& m) {
  e.count();
  if (e.used == 0) {
    set_uint(1);
    return 0;
  }
  squeeze_mod(m);
  count();
  if (used == 0) {
    set_zero_int();
    return 0;
  }
  longnumber p(2 * m.alloc), q(2 * m.alloc);
  p.set_uint(1);
  q.copy_plain(*this);
  int32_t h = e.highest_bit();
  for (int32_t i = 0; i <= h; ++i) {
    if (e.testbit(i)) {
      p.squeeze(q);
      p.squeeze_mod(m);
    }
    if (i < h) q.squeeze_quadmod(m);
  }
  copy_plain(p);
  return 1;
}

int32_t longnumber::squeeze_powmod(longnumber& a, const longnumber& e, const longnumber& m) {
  return a.squeeze_powmod(e, m);
}

// ---- powers --------------------------------------------------------------------------

// a := a^e mod m.  The exponent is never reduced: a^(e mod (m-1)) holds only
// for prime m, and the windowed power costs the same either way.
int32_t longnumber::powmod(const longnumber& e, const longnumber& m) {
  e.count();
  if (e.used == 0) {
    set_uint(1);
    return 0;
  }
  if (!ward::lonu_detail::reduce_base(*this, m)) return 0;
  wbuf ew;
  const size_t en = to_words(e, ew);
  powmod_words(*this, ew.p(), en, m);
  return 1;
}

bool ward::lonu_detail::reduce_base(longnumber& a, const longnumber& m) {
  a.mod(m);
  a.count();
  if (a.used != 0) return true;
  a.set_zero_int();
  return false;
}

void ward::lonu_detail::powmod_words(longnumber& a, const u64* e, size_t en, const longnumber& m) {
  wbuf x, z;
  to_words(m, z);
  size_t zn = ward::words64::words_for(m.used);
  to_words(a, x, zn);
  wbuf r(zn, false);
  ward::words64::powmod(r.p(), x.p(), e, en, z.p(), zn);
  size_t rn = ward::words64::normalized(r.p(), zn);
  uint32_t rbytes = static_cast<uint32_t>(rn * 8);
  uint32_t s = ((rbytes + m.used + 2) & ~3u) + 12;
  uint32_t grown = a.used + 12;
  set_size(a, copy_alloc(a.alloc > grown ? a.alloc : grown, s));
  a.free_lean();
  store_words(a, r.p(), zn);
}

int32_t longnumber::powmod(longnumber& a, const longnumber& e, const longnumber& m) {
  return a.powmod(e, m);
}

int32_t longnumber::powmod_into(const longnumber& base, longnumber& out, const longnumber& e,
                                const longnumber& m, uint32_t size) {
  out.copy_plain(base);
  out.resize(size, 0);
  out.powmod(e, m);
  return 1;
}

int32_t longnumber::powmod_resize(longnumber& out, const longnumber& base, const longnumber& e,
                                  const longnumber& m, uint32_t size) {
  out.copy_plain(base);
  out.powmod(e, m);
  out.resize(size, 0);
  return 1;
}

// ---- self-checking power -----------------------------------------------------------------

namespace {

void dump_number(longnumber& x, const wxString& folder, const wchar_t* name) {
  if (folder.empty()) return;
  wxString path = folder;
  if (!path.EndsWith(wxT("/"))) path += wxT("/");
  x.lonufil_write(path + name);
}

}  // namespace

// Two chains side by side: add-and-double products against byte-wise
// products.  A disagreement is reported, the bit retried from the last agreed
// values (at most 3 times), and the operands of the first max_dumps square
// disagreements are written into dump_folder.  Gives -1 when a bit keeps
// failing.
int32_t squeeze_check_dump(longnumber& a, const longnumber& e, const longnumber& m,
                           const wxString& dump_folder, int max_dumps) {
  e.count();
  if (e.used == 0) {
    a.set_uint(1);
    return 0;
  }
  a.lonumodulo_qqq(m);
  a.count();
  if (a.used == 0) {
    a.set_zero_int();
    return 0;
  }
  longnumber p1(2 * m.alloc), q1(2 * m.alloc), p2(2 * m.alloc), q2(2 * m.alloc);
  p1.set_uint(1);
  p2.set_uint(1);
  q1.copy_plain(a);
  q2.copy_plain(a);
  int dumps = 0;
  int32_t h = e.highest_bit();
  int tries = 0;
  for (int32_t i = 0; i <= h;) {
    longnumber sp1(p1), sq1(q1), sp2(p2), sq2(q2);
    bool ok = true;
    if (e.testbit(i)) {
      longnumber f1(q1);
      p1.multmod(f1, m, 1);
      p2.squeeze(q2);
      p2.squeeze_mod(m);
      if (p1.compare(p2) != 0) {
        std::wstring h1, h2;
        p1.to_hex_msb(h1);
        p2.to_hex_msb(h2);
        info_box(wxString(h1) + tr("<-akku,\n slidefac->") + wxString(h2));
        info_box("error found");
        ok = false;
      }
    }
    if (ok && i < h) {
      q1.lonumodulo_qqq(m);
      longnumber f1(q1);
      if (q1.multmod(f1, m, 0) < 0) info_box("Error1 in quadmodul");
      q2.squeeze_quadmod(m);
      if (q1.compare(q2) != 0) {
        if (dumps < max_dumps) {
          dump_number(sq1, dump_folder, L"faktor.bin");
          dump_number(q1, dump_folder, L"falschergebnis.bin");
          longnumber mc(m);
          dump_number(mc, dump_folder, L"modul.bin");
          ++dumps;
        }
        std::wstring t1, t2, t3, t4;
        sq1.to_hex_msb(t1);
        q1.to_hex_msb(t2);
        q2.to_hex_msb(t3);
        longnumber mc(m);
        mc.to_hex_msb(t4);
        info_box(wxString(t1) + tr("<-letzter sfac in hex \n") + wxString(t2) +
                 tr("<- _q slidefac \n") + wxString(t3) +
                 tr("<- old slidefac \n") + wxString(t4) +
                 tr("<- Modul in hex"));
        ok = false;
      }
    }
    if (ok) {
      ++i;
      tries = 0;
      continue;
    }
    p1.copy_plain(sp1);
    q1.copy_plain(sq1);
    p2.copy_plain(sp2);
    q2.copy_plain(sq2);
    if (++tries > 3) return -1;
  }
  a.copy_plain(p1);
  return 1;
}
