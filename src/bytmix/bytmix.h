// The byte-mixing family: mixing primitives on byte blocks of any length, the
// one-way develop functions built from them, key development, the Feistel
// network, the lane worker threads and the block table.
//
// Conventions: a block is a byte array with a signed 32-bit length; results
// are 1 for success and 0 for failure unless a comment says otherwise.  Key
// arguments are unsigned 32-bit and enter index formulas with their full
// value, byte writes with their low byte.  Every function keeps no state
// between calls and may run on any thread over blocks no other thread touches.
// Buffers returned by the expansion functions are allocated with malloc and
// released by the caller with free.
#pragma once

#include <cstdint>

#include <wx/string.h>
#include <wx/thread.h>

// ---------------------------------------------------------------------------
// Primitives

// True when n >= 2 is a power of two.
bool ispowof2(int32_t n);

// Running-sum diffusion: B[0] += start; forward B[i] = B[i-1] + step + B[i];
// backward B[i-1] += step + B[i].  start and step use their low bytes.
int int_add_offset(int32_t L, unsigned char* block, uint32_t start, uint32_t step);
// int_add_offset with start 0 and step = low byte of k; always 1.
int int_add(int32_t L, unsigned char* block, int32_t k);
// int_add_offset over block || ext (L + M bytes); the first L bytes go back.
int int_add_ext(int32_t L, unsigned char* block, int32_t M, const unsigned char* ext,
                uint32_t start, uint32_t step);

// Unkeyed mixes, source to destination (may be the same array).
int bytmix_a(int32_t L, const unsigned char* src, unsigned char* dst, int32_t rounds);
int bytadd(int32_t L, const unsigned char* src, unsigned char* dst, int32_t rounds);
int bytmult(int32_t L, const unsigned char* src, unsigned char* dst, int32_t rounds);
int bytperm(int32_t L, const unsigned char* src, unsigned char* dst, int32_t rounds);
// General and power-of-two forms (the latter only for power-of-two L; both
// give identical bytes there).  No length test.
int bytmix_a_gen(int32_t L, const unsigned char* src, unsigned char* dst, int32_t rounds);
int bytmix_a_pow2(int32_t L, const unsigned char* src, unsigned char* dst, int32_t rounds);
int bytadd_gen(int32_t L, const unsigned char* src, unsigned char* dst, int32_t rounds);
int bytadd_pow2(int32_t L, const unsigned char* src, unsigned char* dst, int32_t rounds);
int bytmult_gen(int32_t L, const unsigned char* src, unsigned char* dst, int32_t rounds);
int bytmult_pow2(int32_t L, const unsigned char* src, unsigned char* dst, int32_t rounds);
int bytperm_gen(int32_t L, const unsigned char* src, unsigned char* dst, int32_t rounds);
int bytperm_pow2(int32_t L, const unsigned char* src, unsigned char* dst, int32_t rounds);
// Power-of-two forms with the length test (0 when L < 2).
int bytmix_a_pow2_checked(int32_t L, const unsigned char* src, unsigned char* dst, int32_t rounds);
int bytadd_pow2_checked(int32_t L, const unsigned char* src, unsigned char* dst, int32_t rounds);
int bytperm_pow2_checked(int32_t L, const unsigned char* src, unsigned char* dst, int32_t rounds);

// Data-driven bit rotation in place (position bytes read as signed).
int bytrot(int32_t L, unsigned char* block, int32_t rounds);
int bytrot_pow2(int32_t L, unsigned char* block, int32_t rounds);

// Keyed lane mixes; only the low byte of subrounds counts (above 10: 3).
int bytadd_a(int32_t L, const unsigned char* src, unsigned char* dst, int32_t rounds,
             uint32_t key, int32_t subrounds);
int bytmult_a(int32_t L, const unsigned char* src, unsigned char* dst, int32_t rounds,
              uint32_t key, int32_t subrounds);
int bytadd_a_pow2(int32_t L, const unsigned char* src, unsigned char* dst, int32_t rounds,
                  uint32_t key, int32_t subrounds);
int bytmult_a_pow2(int32_t L, const unsigned char* src, unsigned char* dst, int32_t rounds,
                   uint32_t key, int32_t subrounds);
// bytadd_a with a walk of factor * L steps (factor outside 0..10: 3.0).
int bytadd_f(int32_t L, const unsigned char* src, unsigned char* dst, int32_t rounds,
             uint32_t key, double factor);
int bytadd_f_pow2(int32_t L, const unsigned char* src, unsigned char* dst, int32_t rounds,
                  uint32_t key, double factor);

// One-way mixes: a bytmix_a (k) or bytperm (m) round followed by a rotation walk.
int oneway_k(int32_t L, const unsigned char* src, unsigned char* dst, int32_t rounds);
int oneway_m(int32_t L, const unsigned char* src, unsigned char* dst, int32_t rounds);
int oneway_k_round(int32_t L, const unsigned char* src, unsigned char* dst);
int oneway_m_round(int32_t L, const unsigned char* src, unsigned char* dst);
int oneway_k_pow2(int32_t L, const unsigned char* src, unsigned char* dst, int32_t rounds);
int oneway_m_pow2(int32_t L, const unsigned char* src, unsigned char* dst, int32_t rounds);
// One-way mix over src || key; dst takes the L bytes from offset M / 2.
int oneway_k_keyed(int32_t L, const unsigned char* src, unsigned char* dst, int32_t M,
                   const unsigned char* key, int32_t rounds);
int oneway_m_keyed(int32_t L, const unsigned char* src, unsigned char* dst, int32_t M,
                   const unsigned char* key, int32_t rounds);

// Mix for very long blocks (neighbour products instead of one byte).
int longblock_mix(int32_t L, const unsigned char* src, unsigned char* dst, int32_t rounds,
                  uint32_t key, double factor);

// A 65-byte state: 64-byte body and one further byte, mixed as one block.
struct state65 {
  unsigned char body[64];
  unsigned char extra;

  int mix_a(state65& dst) const;    // oneway_k_round over the 65 bytes
  int mix_b(state65& dst) const;    // oneway_m_round over the 65 bytes
  int develop(state65& out) const;  // twice: pre-mix (127, 1), mix_b, mix_a
};

// Bit i of a byte array is bit (i mod 8) of byte i / 8.
int bit_get(const unsigned char* bytes, uint32_t i);
void bit_invert(unsigned char* bytes, uint32_t i);
void bit_set(unsigned char* bytes, uint32_t i, unsigned char value);
// Inverts every bit i (1..n) that equals the old bit i-1, then bit 0 when it
// equals the old bit n (taken as 1 for n = 0).
void bits_break_runs(unsigned char* bytes, uint32_t n);
// Up to 16 bits from bit (start mod 8M) on, as an unsigned number.
uint32_t bits_gather(const unsigned char* bytes, int32_t M, uint32_t start, signed char count);
// dst XOR= src over n bytes (64-bit words, then a byte tail): how lanes,
// halves and keystreams are combined.
void xor_into(unsigned char* dst, const unsigned char* src, size_t n);

// ---------------------------------------------------------------------------
// Lane one-way functions (in place, messages through the "News:" box)

int develop_a(unsigned char* block, int32_t L, int32_t rounds);
int develop_b(unsigned char* block, int32_t L, int32_t rounds);
int develop_c(unsigned char* block, int32_t L, int32_t rounds);
int develop_ad(unsigned char* block, int32_t L, int32_t rounds);
int develop_e(unsigned char* block, int32_t L, int32_t rounds);
int develop_e2(unsigned char* block, int32_t L, int32_t rounds);
// paths 2..128.
int develop_x(unsigned char* block, int32_t L, int32_t rounds, uint32_t paths);
int develop_x5(unsigned char* block, int32_t L, int32_t rounds, uint32_t paths);
// mode (low byte): 0 additive, 1 multiplicative, else both keyed mixes.
int develop_o(unsigned char* block, int32_t L, int32_t rounds, uint32_t paths, int32_t mode);

// ---------------------------------------------------------------------------
// Block table: equally sized blocks allocated once for many developments.

class memblo {
 public:
  memblo() = default;
  ~memblo();
  memblo(const memblo&) = delete;
  memblo& operator=(const memblo&) = delete;

  void assign(int32_t size, int32_t count);
  unsigned char* block(int32_t index);
  int reassign(int32_t count);

  bool ready() const { return ready_ != 0; }
  int32_t size() const { return size_; }
  int32_t count() const { return count_; }

 private:
  void release_blocks(int32_t upto);

  unsigned char ready_ = 0;
  unsigned char** table_ = nullptr;
  int32_t size_ = 0;
  int32_t count_ = 0;
};

// ---------------------------------------------------------------------------
// Long-block one-way functions

int develop_l(unsigned char* block, int32_t L, int32_t rounds, int32_t paths, uint32_t keybyte,
              int32_t tweak);
int develop_ln(unsigned char* block, int32_t L, int32_t rounds, int32_t count, uint32_t keybyte,
               int32_t tweak);
int develop_l2(unsigned char* block, int32_t L, int32_t rounds);
int develop_l_plain(unsigned char* block, int32_t L, int32_t rounds);
// Lanes from blocks 0 and 1 of table (each at least L bytes); null: allocated.
int develop_l_memblo(unsigned char* block, int32_t L, int32_t rounds, memblo* table);
int dev_longblock(unsigned char* block, uint32_t L, uint32_t key);

// ---------------------------------------------------------------------------
// Light stream functions (L >= 5)

int vlight_mix_a(uint32_t L, const unsigned char* src, unsigned char* dst, int32_t rounds,
                 uint32_t key, double factor);
int vlight_mix_b(uint32_t L, const unsigned char* src, unsigned char* dst, int32_t rounds,
                 uint32_t key, double factor);
int vlight_mix_c(uint32_t L, const unsigned char* src, unsigned char* dst, int32_t rounds,
                 uint32_t key, double factor);
int vlight_mix_w(uint32_t L, const unsigned char* src, unsigned char* dst, int32_t rounds,
                 uint32_t key, double factor);
int vlight_mix_a_checked(uint32_t L, const unsigned char* src, unsigned char* dst, int32_t rounds,
                         uint32_t key, double factor);
int vlight_mix_b_checked(uint32_t L, const unsigned char* src, unsigned char* dst, int32_t rounds,
                         uint32_t key, double factor);
int dev_vlight(unsigned char* block, uint32_t L, uint32_t key);
int dev_vlight_f(unsigned char* block, uint32_t L, uint32_t key);
int dev_vlight_x(unsigned char* block, uint32_t L, uint32_t key, float factor);

// ---------------------------------------------------------------------------
// Algorithm identifiers: the cipher identifier's number, 1001 when unknown.

uint32_t algo_number(const wxString& identifier);

// ---------------------------------------------------------------------------
// Lane threads and the multi-lane one-way functions

// One lane of develop_ln2_thr: keyed additive (additive != 0) or
// multiplicative mix of its lane buffer in place.
class oneway_thr : public wxThread {
 public:
  oneway_thr(int32_t length, unsigned char* source, unsigned char* destination, int32_t rounds,
             uint32_t key, signed char subrounds, unsigned char* result, unsigned char additive);
  ~oneway_thr() override;

 protected:
  ExitCode Entry() override;

 private:
  int32_t length_;
  unsigned char* source_;
  unsigned char* destination_;
  int32_t rounds_;
  uint32_t key_;
  signed char subrounds_;
  unsigned char* result_;
  unsigned char additive_;
};

// The two lanes of develop_l_thr: the additive and the multiplicative lane.
class badd_thr : public oneway_thr {
 public:
  badd_thr(int32_t length, unsigned char* source, unsigned char* destination, int32_t rounds,
           uint32_t key, signed char subrounds, unsigned char* result)
      : oneway_thr(length, source, destination, rounds, key, subrounds, result, 1) {}
};

class bmul_thr : public oneway_thr {
 public:
  bmul_thr(int32_t length, unsigned char* source, unsigned char* destination, int32_t rounds,
           uint32_t key, signed char subrounds, unsigned char* result)
      : oneway_thr(length, source, destination, rounds, key, subrounds, result, 0) {}
};

// k chained, pre-mixed lanes, each developed by a keyed mix, XORed.
int develop_ln2(unsigned char* buffer, int32_t L, int32_t rounds, int32_t lanes, int32_t keybyte,
                int32_t tweak);
// The same bytes (lanes >= 1, keybyte < 250) with the lanes on the lane
// pool's workers.
int develop_ln2_thr(unsigned char* buffer, int32_t L, int32_t rounds, int32_t lanes,
                    int32_t keybyte, int32_t tweak);
// develop_l with its first pair of lanes on the lane pool's workers.
int develop_l_thr(unsigned char* buffer, int32_t L, int32_t rounds, int32_t paths,
                  int32_t keybyte, int32_t tweak);

// ---------------------------------------------------------------------------
// Key development

// block (L) XOR key (K, cyclic), tail (T) appended, developed by the one-way
// function of number (0..16); the block takes the L bytes from T / 2.
int k_develop_v4(int32_t L, unsigned char* block, int32_t K, const unsigned char* key, int32_t T,
                 const unsigned char* tail, int32_t rounds, uint32_t number);
// The same; number 6 takes its lane buffers from table (may be null).
int k_develop_v4_memblo(int32_t L, unsigned char* block, int32_t K, const unsigned char* key,
                        int32_t T, const unsigned char* tail, int32_t rounds, uint32_t number,
                        memblo* table);

int kbytmixx(int32_t L, const unsigned char* src, unsigned char* out, int32_t count);
int kbytmix1(int32_t L, const unsigned char* src, unsigned char* out);
int kbytmix_n(int32_t L, const unsigned char* src, unsigned char* out, int32_t count);
int kbytmixx_keyed(int32_t S, const unsigned char* block, unsigned char* out, int32_t K,
                   const unsigned char* key, int32_t count);
int kbytmix1_keyed(int32_t S, const unsigned char* block, unsigned char* out, int32_t K,
                   const unsigned char* key);
int k_develop_a(unsigned char* block, int32_t S, const unsigned char* key, int32_t K, int32_t rounds);
int k_develop_b(unsigned char* block, int32_t S, const unsigned char* key, int32_t K, int32_t rounds);
int k_develop_c(unsigned char* block, int32_t S, const unsigned char* key, int32_t K, int32_t rounds);
int k_develop_d(unsigned char* block, int32_t S, const unsigned char* key, int32_t K, int32_t rounds);

// One k_develop_v4 call on a worker; the creator owns every buffer.
class kdev_thr : public wxThread {
 public:
  kdev_thr(int32_t L, unsigned char* block, int32_t K, const unsigned char* key, int32_t T,
           const unsigned char* tail, int32_t rounds, uint32_t number, unsigned char* result);
  ~kdev_thr() override;

 protected:
  ExitCode Entry() override;

 private:
  int32_t L_;
  unsigned char* block_;
  int32_t K_;
  const unsigned char* key_;
  int32_t T_;
  const unsigned char* tail_;
  int32_t rounds_;
  uint32_t number_;
  unsigned char* result_;
};

// ---------------------------------------------------------------------------
// Expansion functions (malloc'd result of S bytes, null on failure) and
// co-development (state and data developed together, state takes N bytes).

unsigned char* bytmixmalloc_k1(int32_t L, const unsigned char* input, int32_t S);
unsigned char* bytmixmalloc_kx(int32_t L, const unsigned char* input, int32_t rounds, int32_t S);
unsigned char* bytmixmalloc_b(int32_t L, const unsigned char* input, int32_t rounds, int32_t S);
unsigned char* bytmixmalloc_x(int32_t L, const unsigned char* input, int32_t rounds,
                              uint32_t paths, int32_t S);
unsigned char* bytmixmalloc_o(int32_t L, const unsigned char* input, int32_t rounds,
                              uint32_t paths, int32_t S, int32_t mode);
unsigned char* develop_l_malloc(int32_t L, const unsigned char* input, int32_t rounds, int32_t S);

int co_develop_l(unsigned char* state, int32_t N, const unsigned char* data, int32_t D,
                 int32_t rounds, int32_t paths, uint32_t keybyte);
int co_develop_l_alt(unsigned char* state, int32_t N, const unsigned char* data, int32_t D,
                     int32_t rounds, int32_t paths, uint32_t keybyte);
int co_develop_l2(unsigned char* state, int32_t N, const unsigned char* data, int32_t D,
                  int32_t rounds);
int co_develop_ln2(unsigned char* state, int32_t N, const unsigned char* data, int32_t D,
                   int32_t rounds, int32_t lanes, int32_t keybyte);
int co_develop_ln2_b(unsigned char* state, int32_t N, const unsigned char* data, int32_t D,
                     int32_t rounds, int32_t lanes, int32_t keybyte);

// ---------------------------------------------------------------------------
// Round function and Feistel network

// s (low byte, signed) > 0 enciphers, < 0 deciphers; n must be even.
int dofeistel(int32_t n, int32_t K, const unsigned char* input, unsigned char* output,
              const unsigned char* roundkey, int32_t s, int32_t r, int32_t M,
              const unsigned char* mask, uint32_t number);
int dofeistel_named(int32_t n, int32_t K, const unsigned char* input, unsigned char* output,
                    const unsigned char* roundkey, int32_t s, int32_t r, const wxString& identifier);
int dofeistel_named_b(int32_t n, int32_t K, const unsigned char* input, unsigned char* output,
                      const unsigned char* roundkey, int32_t s, int32_t r, int32_t M,
                      const unsigned char* mask, const wxString& identifier);
int roundfun(int32_t h, int32_t K, unsigned char* half, const unsigned char* roundkey, int32_t r,
             int32_t M, const unsigned char* mask, uint32_t number);
int roundfun_named(int32_t h, int32_t K, unsigned char* half, const unsigned char* roundkey,
                   int32_t r, int32_t M, const unsigned char* mask, const wxString& identifier);
int kbytmixx_feistel(int32_t h, const unsigned char* half, unsigned char* output, int32_t K,
                     const unsigned char* roundkey, int32_t count, int32_t Z, int32_t M,
                     const unsigned char* mask);
int kdevelop_b_v3(int32_t h, unsigned char* half, int32_t K, const unsigned char* roundkey,
                  int32_t rounds, int32_t Z, int32_t M, const unsigned char* mask);
