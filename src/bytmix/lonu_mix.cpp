// Number mixing and the number Feistel cipher: one-way mixes of a longnumber's
// bytes and a Feistel network over them keyed by another number, built on
// the byte-mixing family.  Every stored enciphered number depends on these
// bytes.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bytmix/bytmix.h"
#include "bytmix/lonu_mix.h"
#include "common/messages.h"
#include "common/secure.h"
#include "longnumber/longnumber.h"

namespace {

const char kWeak[] = "Warning!!!\n Random Longnumber too short\n WEAK random numbers!";

inline unsigned char ror(unsigned v, unsigned k) {
  k &= 7;
  v &= 0xFF;
  return static_cast<unsigned char>(k ? ((v >> k) | (v << (8 - k))) : v);
}

// Rotation walk W(x0, s, t) over b[0..M): 2M steps, each rotating the byte
// that the previous position's byte points to; s and t are running sums of
// which only the low three bits matter.
void rotation_walk(unsigned char* b, uint32_t M, uint32_t x0, uint32_t s, uint32_t t) {
  for (uint32_t k = 0; k < 2 * M; ++k) {
    const uint32_t p = b[(x0 + k) % M] % M;
    const unsigned char d = b[p];
    if ((d >> (k & 7)) & 1) {
      b[p] = ror(d, s);
      t += d;
    } else {
      b[p] = ror(d, t);
      s += d;
    }
    x0 = p;
  }
}

// The three passes of develop_a over b[0..M).  Cost: 4M byte steps.
void develop_a_passes(unsigned char* b, uint32_t M) {
  for (uint32_t i = 0; i < M; ++i) {
    unsigned v = b[i];
    const uint32_t j = b[(b[(i + 1) % M] * v) % M] % M;
    if (i != j) v += ror(b[j], i + j);
    b[i] = static_cast<unsigned char>(v + i + 63);
    if ((i & 1) == 0) b[j] = static_cast<unsigned char>(~b[j]);
  }
  uint32_t q = 0, p = 0;
  for (uint32_t j = 0; j < M; ++j) {
    unsigned c = b[q];
    p = c % M;
    if (q != p) c += ror(b[p], q + p);
    b[q] = static_cast<unsigned char>(c + j + 63);
    if (j & 1) b[p] = static_cast<unsigned char>(~b[p]);
    q = (j + q + p) % M;
  }
  rotation_walk(b, M, q, q, p + q);
}

// The three passes of develop_b over b[0..M); pass 2 writes into a copy.
void develop_b_passes(unsigned char* b, uint32_t M) {
  for (uint32_t i = 0; i < M; ++i) {
    unsigned v = b[i];
    const uint32_t f = (i + b[v % M] % M) % M;
    if (f & 4) {
      v = ~v & 0xFF;
      b[i] = static_cast<unsigned char>(v);
    }
    const unsigned y = (b[f] * v + i) % 257 + i;
    b[i] = static_cast<unsigned char>((f & 1) ? ~y : y);
    b[f] = ror(b[f], i);
  }
  std::vector<unsigned char> c(b, b + M);
  uint32_t q = M / 2, f = 0;
  for (uint32_t i = 0; i < M; ++i) {
    f = (i + b[b[(q + i) % M] % M] % M) % M;
    if (f & 4) b[i] = static_cast<unsigned char>(~b[i]);
    unsigned y = (b[f] * b[q] + i) % 257;
    y = y + i + (y >> 8);
    c[q] = ror((f & 1) ? ~y : y, q);
    q = f;
  }
  std::memcpy(b, c.data(), M);
  rotation_walk(b, M, f, f, 2 * f);
}

}  // namespace

int longnumber::develop_a() {
  if (used < 2) return 0;
  develop_a_passes(data, alloc - 1);
  counted = 0;
  return 1;
}

int longnumber::develop_b() {
  if (used < 2) return 0;
  develop_b_passes(data, alloc - 1);
  counted = 0;
  return 1;
}

int longnumber::develop_a_rounds(int count) {
  if (used < 2) return 0;
  for (int i = 0; i < count; ++i) develop_a_passes(data, alloc - 1);
  counted = 0;
  return 1;
}

namespace {

// b[0] += a; forward b[i] += b[i-1] + s for i = 1 .. alloc-2; then (mode 2)
// b[used-1] += a and backward b[i-1] += b[i] + s for i = alloc-2 .. 1.
void premix_bytes(unsigned char* b, uint32_t alloc, uint32_t used, unsigned a, unsigned s,
                  bool backward) {
  b[0] = static_cast<unsigned char>(b[0] + a);
  for (uint32_t i = 1; i + 1 < alloc; ++i) b[i] = static_cast<unsigned char>(b[i] + b[i - 1] + s);
  if (!backward) return;
  b[used - 1] = static_cast<unsigned char>(b[used - 1] + a);
  for (uint32_t i = alloc - 2; i >= 1 && i + 1 < alloc; --i)
    b[i - 1] = static_cast<unsigned char>(b[i - 1] + b[i] + s);
}

}  // namespace

bool longnumber::premix(int a, int b, int mode) {
  if (alloc == 0 || used == 0) return false;
  premix_bytes(data, alloc, used, static_cast<unsigned>(a), static_cast<unsigned>(b), mode == 2);
  counted = 0;
  return true;
}

bool longnumber::develop_b_rounds(int count, int /*ignored*/) {
  if (used < 2) return false;
  for (int i = 0; i < count; ++i) develop_b_passes(data, alloc - 1);
  counted = 0;
  return true;
}

int longnumber::develop_o(int rounds, uint32_t paths, int mode) {
  if (used < 2) return 0;
  const int r = ::develop_o(data, static_cast<int32_t>(used), rounds, paths, mode);
  counted = 0;
  return r;
}

namespace {

// After mixing a number of n used bytes: a lost top byte is replaced by
// (n * new used) mod 256, or 42, so that exactly n bytes stay used.
void keep_length(longnumber& x, uint32_t n) {
  x.recount(1);
  if (x.used < n) {
    x.data[n - 1] = static_cast<unsigned char>(n * x.used);
    x.recount(1);
    if (x.used < n) {
      x.data[n - 1] = 42;
      x.recount(1);
    }
  }
}

// count rounds of pre-mixing (a, s) and the two mixers in the given order.
bool mix_rounds(longnumber& x, uint32_t n, int count, unsigned a, unsigned s, bool b_first) {
  for (int i = 0; i < count; ++i) {
    premix_bytes(x.data, x.alloc, n, a, s, true);
    x.counted = 0;
    if (b_first ? !(x.develop_b() && x.develop_a()) : !(x.develop_a() && x.develop_b()))
      return false;
  }
  return true;
}

}  // namespace

int longnumber::develop_rounds(int count, int warn) {
  recount(1);
  const uint32_t n = used;
  if (n < 2) return 0;
  if (warn == 1 && n <= 24) info_box(tr(kWeak));
  if (!mix_rounds(*this, n, count, 127, 1, true)) return 0;
  keep_length(*this, n);
  return 1;
}

bool longnumber::develop_twice(int count, int warn) {
  recount(1);
  const uint32_t n = used;
  if (n < 2) return false;
  if (warn == 1 && n <= 24) info_box(tr(kWeak));
  longnumber y;
  y.copy_plain(*this);
  const bool ok = mix_rounds(*this, n, count, 127, 1, true) && mix_rounds(y, n, count, 63, 7, false);
  if (ok) {
    for (uint32_t i = 0; i < alloc; ++i) data[i] ^= y.data[i];
    keep_length(*this, n);
  }
  y.wipe();
  return ok;
}

namespace {

// The extension w of x and other shared by develop_mix and develop_mix_twice:
// x's bytes (allocation at least 8), other's allocated bytes after them, the
// rest up to size filled with x[i mod used] XOR other[i mod used].
void build_extension(longnumber& w, const longnumber& x, const longnumber* other, bool xor_other,
                     uint32_t size) {
  w.copy_plain(x);
  const uint32_t A = w.alloc;
  if (other) {
    w.resize(A + other->alloc, 0);
    std::memcpy(w.data + A, other->data, other->alloc);
    w.recount(1);
  }
  w.resize(size, 1);
  const uint32_t start = x.alloc + (other ? other->used : 0);
  for (uint32_t i = start; i < size; ++i) {
    unsigned char v = x.used ? x.data[i % x.used] : 0;
    if (xor_other && other->used) v ^= other->data[i % other->used];
    w.data[i] = v;
  }
}

// x := the out_len bytes of w from (size - out_len) / 2.
void take_middle(longnumber& x, const longnumber& w, uint32_t size, uint32_t out_len) {
  x.resize(out_len, 0);
  std::memcpy(x.data, w.data + (size - out_len) / 2, std::min(out_len, x.alloc));
  x.counted = 0;
}

}  // namespace

int longnumber::develop_mix(int rounds, const longnumber* other, uint32_t out_len,
                            uint32_t min_len, int warn) {
  uint32_t n = alloc;
  if (other) {
    other->recount(1);
    n += other->used;
  }
  const bool present = other && other->used != 0;
  recount(1);
  const uint32_t size = std::max({out_len, min_len, n});
  if (size < 2) return 0;
  longnumber w;
  build_extension(w, *this, other, present, size);
  if (warn == 1 && size <= 24) info_box(tr(kWeak));
  // Only the bytes counted before the fill are mixed.
  const uint32_t mixed = other ? std::min(w.used, size) : used;
  int r = 0;
  if (mixed >= 2) r = ::develop_o(w.data, static_cast<int32_t>(mixed), rounds, 2, 0);
  take_middle(*this, w, size, out_len);
  w.wipe();
  return r;
}

int longnumber::develop_mix_twice(int count, const longnumber* other, uint32_t out_len,
                                  uint32_t min_len, int warn) {
  uint32_t n = alloc;
  if (other) n += other->used;
  recount(1);
  if (other) other->recount(1);
  const uint32_t size = std::max({out_len, min_len, n});
  if (size < 2) return 0;
  longnumber w;
  build_extension(w, *this, other, other != nullptr, size);
  if (warn == 1 && size <= 24) info_box(tr(kWeak));
  const int r = w.develop_twice(count, 0) ? 1 : 0;
  take_middle(*this, w, size, out_len);
  w.wipe();
  return r;
}

int longnumber::develop_ln2(int /*ignored*/, int warn) {
  recount(1);
  const uint32_t L = used;
  if (L < 2 || L > 32000) {
    show_message(tr("irregular lonu-size, aborting"), 8);
    return 0;
  }
  if (L <= 24 && warn == 1) show_message(tr(kWeak), 5);
  const int r = ::develop_ln2_thr(data, static_cast<int32_t>(L), 2, 3, 1, 1);
  if (r == 0) {
    show_message(tr("error in develop_ln2!!!, aborting"), 3);
    return 0;
  }
  if (data[L - 1] == 0) {
    uint32_t i = 0;
    while (i + 2 < L && data[i] == 0) ++i;
    if (i + 2 < L) {
      data[L - 1] = data[i];
    } else {
      show_message(tr("Intruder Alert!! \nZero as random number encountered!"), 2);
      data[L - 1] = 253;
    }
  }
  counted = 0;
  recount(1);
  return r;
}

// ---------------------------------------------------------------------------
// Number Feistel cipher

namespace {

// The length S a number of `used` bytes is enciphered at: at least 14, even.
uint32_t feistel_length(uint32_t used) {
  if (used < 14) return 14;
  return (used & 1) ? used + 1 : used;
}

struct malloc_buffer {
  unsigned char* p = nullptr;
  size_t n = 0;
  ~malloc_buffer() {
    if (p) ward::wipe_and_free(p, n);
  }
};

}  // namespace

// (L, R) -> (R, L ^ F(R)) per enciphering round, (L, R) -> (R ^ F(L), L)
// per deciphering round; F is the named round function with the round key
// K's used bytes and the expanded key X (S bytes) as its mask.
int longnumber::lonu_feistel(const longnumber& key, int param, int signed_rounds,
                             const wxString& algorithm) {
  const uint32_t L = used;
  const uint32_t S = feistel_length(L);
  if (L < 14) {
    resize(15, 0);
    std::memset(data + L, 0, 15 - L);
  } else if (L & 1) {
    resize(L + 1, 0);
    data[L] = 0;
  }
  used = S;
  counted = 0;
  if (signed_rounds == 0) return 1;
  const uint32_t h = S / 2;

  longnumber K;
  K.copy_plain(key);
  if (K.used == 0) {
    info_box(tr("roundfun ERROR!"));
    return 0;
  }
  const int32_t klen = static_cast<int32_t>(K.used);
  malloc_buffer X;
  X.n = S;
  if (algorithm == wxT("Vorta_o2") || algorithm == wxT("Vorta_o5"))
    X.p = bytmixmalloc_o(klen, K.data, 4, 3, static_cast<int32_t>(S), 0);
  else if (algorithm == wxT("Vorta_l") || algorithm == wxT("Vorta_ls") ||
           algorithm == wxT("Qespi_y7") || algorithm == wxT("Vorta_lc"))
    X.p = develop_l_malloc(klen, K.data, 3, static_cast<int32_t>(S));
  else
    X.p = bytmixmalloc_kx(klen, K.data, 6, static_cast<int32_t>(S));
  const int32_t mask_len = X.p ? static_cast<int32_t>(S) : 0;

  std::vector<unsigned char> B1(data, data + S), B2(S);
  bool ok = true;
  const int rounds = signed_rounds > 0 ? signed_rounds : -signed_rounds;
  const bool encipher = signed_rounds > 0;
  for (int i = 0; i < rounds && ok; ++i) {
    unsigned char* f = encipher ? B2.data() + h : B2.data();
    const unsigned char* half = encipher ? B1.data() + h : B1.data();       // F's input
    const unsigned char* other = encipher ? B1.data() : B1.data() + h;      // XORed in
    std::memcpy(B2.data(), half, h);
    std::memcpy(B2.data() + h, half, h);
    ok = roundfun_named(static_cast<int32_t>(h), klen, f, K.data, param, mask_len, X.p,
                        algorithm) != 0;
    for (uint32_t j = 0; j < h; ++j) f[j] ^= other[j];
    B1.swap(B2);
  }
  if (ok) std::memcpy(data, B1.data(), S);
  ward::wipe(B1);
  ward::wipe(B2);
  K.wipe();
  if (!ok) {
    info_box(tr("roundfun ERROR!"));
    return 0;
  }
  return 1;
}

// A ciphertext whose top two bytes are zero and that is longer than 14 bytes
// comes back from hex text or a raw number file shorter than it was written
// and would decipher at the wrong length.  Such a plaintext is enciphered
// again at a length 2 bytes larger (zero bytes on top, which leave its value
// unchanged) until the ciphertext's own length gives S back.  Ciphertexts
// that survived the round trip before are unchanged; deciphering is as it was.
int longnumber::lonu_encipher(const longnumber& key, const wxString& algorithm) {
  longnumber plain(*this);
  uint32_t width = used;
  for (;;) {
    const int r = lonu_feistel(key, 5, 3, algorithm);
    if (r != 1) {
      plain.wipe();
      return r;
    }
    const uint32_t S = used;
    uint32_t top = S;
    while (top > 0 && data[top - 1] == 0) --top;
    if (feistel_length(top) == S || S > 0x7FFFFFF0u) break;
    width = S + 2;
    *this = plain;
    resize(std::max(alloc, width), 0);
    std::memset(data + plain.used, 0, width - plain.used);
    used = width;
    counted = 0;
  }
  plain.wipe();
  return 1;
}

int longnumber::lonu_decipher(const longnumber& key, const wxString& algorithm) {
  return lonu_feistel(key, 5, -3, algorithm);
}
