// longnumber: unsigned multiprecision integer over a little-endian byte buffer.
//
// Every operation works in place on the number it is called on and keeps
// `used` and `topbit` valid or clears `counted`.  Arithmetic runs on 64-bit
// words over the byte buffer; byte sizes of results (allocation, used length)
// follow the rules given with each routine, since mixers and file forms read
// the whole allocation.
//
// Adders and multipliers return 0 for success and -1 for failure; reductions
// return the count of subtractions (or 0/1) and -1 for a zero modulus;
// comparisons give 1, 0, -1; the rest true/false.  Nothing throws.
//
// Thread use: a number has no lock and no shared state; one thread at a time
// per object.  Operands passed by const reference are only read (their cached
// counts may be refreshed), so a modulus may be shared by several threads
// once it is counted.
//
// Secrets: buffers are overwritten before they are released or moved (free,
// resize, copy, destruction).  lock_memory() keeps a number's buffer out of
// swap; the lock follows the buffer across resizes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <wx/string.h>

class longnumber {
 public:
  // Fields, in this order.  Lean table: byte 0 = count n, then n pairs
  // (byte offset 0..253, non-zero byte value) in ascending offset; 2n+1 bytes.
  unsigned char* data;
  uint32_t alloc;
  mutable uint32_t used;
  mutable int32_t topbit;
  mutable uint8_t counted;
  uint8_t has_lean;
  unsigned char* lean_plus;
  unsigned char* lean_minus;
  // 1 while the buffer is locked in memory (lock_memory).
  uint8_t mem_locked;

  // ---- construction ----------------------------------------------------
  explicit longnumber(uint32_t n);
  longnumber();
  ~longnumber();
  // Deep copies (value, allocation and lean tables, as assign_raw).
  longnumber(const longnumber& other);
  longnumber& operator=(const longnumber& other);
  longnumber(longnumber&& other) noexcept;
  longnumber& operator=(longnumber&& other) noexcept;

  // ---- counting ----------------------------------------------------------
  uint32_t count() const;
  uint32_t recount(uint8_t force) const;
  uint32_t recount_b(uint64_t ignored) const;
  uint32_t recount_always() const;
  uint32_t recount_from_bit(int32_t bit) const;
  int32_t highest_bit() const;
  int32_t top_bit() const;
  int32_t top_bit_in(uint32_t nbytes) const;
  int32_t top_bit_in_b(int32_t bit) const;

  // ---- sizing and raw bytes --------------------------------------------
  bool resize(uint32_t n, uint8_t warn);
  bool resize_nowarn(uint32_t n);
  bool grow_by(uint8_t n);
  bool set_bytes(const unsigned char* buffer, uint32_t n);
  bool append_bytes(const longnumber& other);
  bool assign_raw(const longnumber& other);
  void swap(longnumber& other);
  bool copy(const longnumber& source, int with_lean);
  bool copy_plain(const longnumber& source);
  bool fill(unsigned int v);
  bool setzero();

  // ---- small values ------------------------------------------------------
  bool set_uint(uint32_t v);
  bool set_zero_int();
  bool set_long_double(long double x);
  bool to_long_double(long double& out);

  // ---- bits and small queries -------------------------------------------
  bool testbit(int32_t i) const;
  void setbit(int32_t i, uint8_t value);
  void clearbit(int32_t i);
  bool is_3_mod_4() const;
  int32_t low_bit() const;
  int32_t popcount_below_top() const;
  int32_t top_bits() const;
  int32_t mantissa31(uint32_t& out) const;
  int32_t mantissa15(uint32_t& out) const;

  // ---- comparison ----------------------------------------------------------
  int32_t compare(const longnumber& other) const;
  int32_t restcompare(const longnumber& other, int32_t i) const;

  // ---- carries and borrows at byte positions ----------------------------
  bool increment();
  bool increment_call();
  bool decrement();
  bool decrement_call();
  bool increment_at(uint32_t k);
  bool decrement_at(uint32_t k);
  bool add_word_at(uint32_t k, uint32_t w);
  bool decrpos(uint32_t k, uint32_t w);

  // ---- lean tables -------------------------------------------------------
  bool make_lean_tables();
  int32_t lean_digits(longnumber& plus, longnumber& minus);
  bool free_lean();

  // ---- secrets -----------------------------------------------------------
  // Keeps this buffer and every later one in locked memory, out of core
  // dumps (the locked arena, ward::secret_alloc); false only when no memory
  // was left.
  bool lock_memory();
  void unlock_memory();
  // Overwrites every allocated byte with zero (value 0, allocation kept).
  void wipe();

  // ---- text and file forms -----------------------------------------------
  bool to_hex(std::wstring& out, int lsb_first);
  bool to_hex_msb(std::wstring& out);
  bool from_hex(const std::wstring& text);
  bool to_decimal_b(std::wstring& out);
  bool from_decimal(const std::wstring& text);
  bool to_binary(wxString& out);
  int set_from_wxstring(const wxString& text);
  int set_from_char_array(const wxString& text);
  int to_std_string(std::wstring& out, int show);
  double to_double_debug();
  bool lonufil_write(const wxString& path);
  bool lonufil_read(const wxString& path);

  // ---- addition ------------------------------------------------------------
  int32_t addnum(const longnumber& o, int flag);
  int32_t addnum_plain(const longnumber& o);
  int32_t add_rare(const longnumber& m);
  int32_t addnum_om(const longnumber& o, uint32_t k, uint32_t f, int flag);
  int32_t addnum_om_bit(const longnumber& o, uint32_t s, uint32_t f, int flag);

  // ---- subtraction (subtrahend must not exceed the number) --------------
  int32_t subtrnum(const longnumber& o, int lowbit);
  int32_t subtrnum_q(const longnumber& m, uint32_t k);
  int32_t subtrnum_q_opt(const longnumber& m, uint32_t k, uint8_t flag);
  int32_t subtrnum_q_b(const longnumber& m, uint32_t s, uint8_t flag);
  int32_t subtr_rare(const longnumber& m, uint32_t k);
  int32_t subtr_rare_b(const longnumber& m, uint32_t s);
  bool subtrnum_om(const longnumber& o, uint32_t s, uint32_t f, int flag);
  bool subtr_om_bit_rare(const longnumber& m, uint32_t s, uint32_t f, int flag);
  bool subtrnum_om_q(const longnumber& o, uint32_t k, uint32_t f, int flag);
  int32_t sub_if_not_less(const longnumber& o);
  int32_t cheapmod(const longnumber& m);
  bool add_rare_check();

  // ---- aligned bit ranges --------------------------------------------------
  int32_t compare_shifted(int32_t i, const longnumber& o, int32_t j, int32_t olow) const;
  int32_t overnum(const longnumber& o, longnumber& out) const;

  // ---- shifts ----------------------------------------------------------------
  int32_t shift_left1();
  uint32_t shift_right1();
  void shift_right1_b();
  void shift_bits(int32_t n);
  void shift_right_bits(int32_t n);
  int shift_bytes(int32_t n);
  uint32_t shift_left_bits(int32_t n);
  void shift_right_bitwise(int32_t n);

  // ---- products, division, remainder ---------------------------------------
  int32_t mod(const longnumber& m);
  int32_t mod_core(const longnumber& m);
  int32_t divnum_qqq_e(const longnumber& d, longnumber& r);
  int32_t multnum_binary(const longnumber& b);
  int32_t multnum_b(const longnumber& b);
  int32_t multnum_pushlong(const longnumber& b);
  int32_t multnum_l(const longnumber& b);
  int32_t multnum_karatsuba(const longnumber& b, uint32_t threshold);

  // ---- modular reduction and sums -------------------------------------------
  int32_t lonumodulo_qqq(const longnumber& m);
  int32_t lonumodulo_qqq_b(const longnumber& m);
  int32_t lonumodulo(const longnumber& m);
  int32_t addmod(longnumber& b, const longnumber& m, int reduce_inputs);
  int32_t submod(const longnumber& b, const longnumber& m);
  int32_t times3mod(const longnumber& m);

  // ---- modular products and powers ------------------------------------------
  // reduce_first: b is reduced in place too (the caller's b changes).
  int32_t multmod(longnumber& b, const longnumber& m, uint8_t reduce_first);
  static int32_t multmod(longnumber& a, longnumber& b, const longnumber& m, uint8_t reduce_first);
  int32_t quadmodul(const longnumber& m, uint8_t reduce_first);
  int32_t quadmodul_qq(const longnumber& m);
  int32_t quadmodul_qq_core(longnumber& b, const longnumber& m);
  int32_t quadmodul_qqq(const longnumber& m, uint8_t reduce_first);
  // a := a*b mod m.  scratch (may be null) is work space reused across calls.
  void multmod_fast(const longnumber& b, const longnumber& m, longnumber* scratch = nullptr);
  void multmod_fast_call(const longnumber& b, const longnumber& m, longnumber* scratch = nullptr);
  static void multmod_fast_call(longnumber& a, const longnumber& b, const longnumber& m,
                                longnumber* scratch);
  int32_t multmod_fast_b(const longnumber& b, const longnumber& m);
  // a := a^2 mod m.
  int32_t quadmod_fast(const longnumber& m, longnumber* scratch = nullptr);
  int32_t multmod_words(longnumber& b, const longnumber& m, uint8_t reduce_first);
  static int32_t multmod_words(longnumber& a, longnumber& b, const longnumber& m,
                               uint8_t reduce_first);
  int32_t quadmodul_l(const longnumber& m, longnumber* scratch = nullptr);
  int32_t multnum_l_mod(const longnumber& b, const longnumber& m, longnumber* scratch = nullptr);
  static int32_t multnum_l_mod(longnumber& a, const longnumber& b, const longnumber& m,
                               longnumber* scratch);
  int32_t squeeze(const longnumber& b);
  int32_t squeeze_mod(const longnumber& m);
  int32_t squeeze_submod(const longnumber& b, const longnumber& m);
  int32_t squeeze_addmod(longnumber& b, const longnumber& m);
  int32_t squeeze_quadmod(const longnumber& m);
  int32_t squeeze_powmod(const longnumber& e, const longnumber& m);
  static int32_t squeeze_powmod(longnumber& a, const longnumber& e, const longnumber& m);
  // a := a^e mod m for any m > 0 (prime or composite).
  int32_t powmod(const longnumber& e, const longnumber& m);
  static int32_t powmod(longnumber& a, const longnumber& e, const longnumber& m);
  static int32_t powmod_into(const longnumber& base, longnumber& out, const longnumber& e,
                             const longnumber& m, uint32_t size);
  static int32_t powmod_resize(longnumber& out, const longnumber& base, const longnumber& e,
                               const longnumber& m, uint32_t size);

  // ---- inverses, roots, primes ------------------------------------------------
  // out := s with s*a = gcd(a, m) (mod m), 0 <= s < m; a is this number.
  int32_t invmod(longnumber& out, const longnumber& m) const;
  static int32_t invmod(const longnumber& a, longnumber& out, const longnumber& m);
  // The inverse of a secret a (a private key) modulo an odd m above 1, in
  // time independent of a's value: division steps of a fixed count for m's
  // length.  0 and out = 0 when a has no inverse.  Other moduli: invmod.
  int32_t invmod_secret(longnumber& out, const longnumber& m) const;
  int32_t bezout(const longnumber& b, longnumber& g, longnumber& x, longnumber& y) const;
  static int32_t bezout(const longnumber& a, const longnumber& b, longnumber& g, longnumber& x,
                        longnumber& y);
  int32_t bezout_b(const longnumber& b, longnumber& g, longnumber& x, longnumber& y) const;
  static int32_t bezout_b(const longnumber& a, const longnumber& b, longnumber& g, longnumber& x,
                          longnumber& y);
  int32_t gcd(const longnumber& b, longnumber& out) const;
  static int32_t gcd(const longnumber& a, const longnumber& b, longnumber& out);
  // out := a square root of a mod p (p = 3 mod 4); low 1: the root <= (p-1)/2.
  bool sqrtmod(const longnumber& p, longnumber& out, uint8_t low) const;
  static bool sqrtmod(const longnumber& a, const longnumber& p, longnumber& out, uint8_t low);
  // n := floor(sqrt(n)); 1 when n was a perfect square.
  int32_t int_sqrt(const longnumber* estimate);
  static int32_t int_sqrt(longnumber& n, const longnumber* estimate);
  int32_t isprime(int rounds) const;
  static int32_t isprime(const longnumber& n, int rounds);
  int32_t trial_division(uint32_t limit) const;
  static int32_t trial_division(const longnumber& n, uint32_t limit);
  int32_t isp() const;
  static int32_t isp(const longnumber& n);
  // add - sub = k (k is this number).
  int32_t naf_split(longnumber& add, longnumber& sub);
  static int32_t naf_split(longnumber& k, longnumber& add, longnumber& sub);
  // x := n random bytes from the random source (never zero).
  void makerandom(int n);
  static void makerandom(longnumber& x, int n);
  // x := uniform in [0, bound) by rejection sampling; allocation used(bound)+1.
  void makerandom_below(const longnumber& bound);
  static void makerandom_below(longnumber& x, const longnumber& bound);
  // As makerandom_below, uniform in [1, bound) (a zero draw is drawn again).
  void makerandom_below_nonzero(const longnumber& bound);
  static void makerandom_below_nonzero(longnumber& x, const longnumber& bound);

  // ---- number mixing and the number Feistel cipher ----------------------
  // Defined in bytmix/lonu_mix.cpp (ward_lonu_mix, on the byte-mixing family,
  // above this library): callers include "bytmix/lonu_mix.h".
  // develop_a / develop_b mix bytes 0 .. alloc-2 (the last allocated byte is
  // never changed, the result depends on the allocation); both refuse fewer
  // than 2 used bytes (0).  warn = 1 shows the weak-length warning for
  // numbers of at most 24 bytes.  other may be null.
  int develop_a();
  int develop_b();
  int develop_a_rounds(int count);
  bool premix(int a, int b, int mode);
  bool develop_b_rounds(int count, int ignored);
  int develop_o(int rounds, uint32_t paths, int mode);
  // count rounds of pre-mixing, develop_b, develop_a; used length kept.
  int develop_rounds(int count, int warn);
  // develop_rounds on the number and, reordered, on a copy; XOR of both.
  bool develop_twice(int count, int warn);
  // out_len bytes from the middle of the mixed extension of this and other.
  int develop_mix(int rounds, const longnumber* other, uint32_t out_len, uint32_t min_len,
                  int warn);
  int develop_mix_twice(int count, const longnumber* other, uint32_t out_len, uint32_t min_len,
                        int warn);
  // Used bytes developed by the threaded 3-lane develop_ln2_thr; top byte
  // forced non-zero.
  int develop_ln2(int ignored, int warn);
  // Feistel cipher over the used bytes (made even, at least 14): rounds > 0
  // encipher, < 0 decipher; the result keeps exactly S used bytes.
  int lonu_feistel(const longnumber& key, int param, int signed_rounds,
                   const wxString& algorithm);
  // Three rounds with param 5.  lonu_encipher picks the length so that the
  // ciphertext read back from hex text or a raw number file (top zero bytes
  // lost) deciphers to the same value.
  int lonu_encipher(const longnumber& key, const wxString& algorithm);
  int lonu_decipher(const longnumber& key, const wxString& algorithm);

 private:
  void release_buffer();
  bool set_alloc(uint32_t n);
  bool move_buffer(bool locked);
  void copy_bytes_from(const longnumber& src, uint32_t target_alloc);
};

// Little-endian 32-bit value at *p (p is not advanced).
uint32_t read_u32(unsigned char** p);
// 0..15 for a hex digit, 16 otherwise.
int hex_value(wchar_t c);
// Lowercase hex digits of v, most significant first ("0" for zero, empty when
// v is too long for text).
std::string hex_of(const longnumber& v);
// Equal values, for digests, MACs and keys: the time depends on the two
// numbers' lengths only, never on their bytes (ward::equal_bytes).
bool equal_value(const longnumber& a, const longnumber& b);
// Positions (below both allocations) where a and b hold the same byte.
int32_t count_equal_bytes(const longnumber& a, const longnumber& b);
// Adds carry at buffer[pos] and runs it up to buffer[last]; false when a
// carry is left over ("ERROR in sqeeze").
bool sqeeze(unsigned int carry, unsigned char* buffer, uint32_t pos, uint32_t last);
bool sqeeze_b(uint64_t ignored, unsigned int carry, unsigned char* buffer, uint32_t pos,
              uint32_t last);
// x*a = 1 (mod m) from bezout; 0 when gcd(a, m) != 1 or an operand is 0.
int32_t get_mod_inv(const longnumber& a, longnumber& out, const longnumber& m);
// Self test of int_sqrt with messages.
int32_t trueroot_test(longnumber& x);
// a := a^e mod m computed by two independent product chains; a disagreement
// is reported and, at most max_dumps times, the operands are written as raw
// number files into dump_folder (nothing is written when dump_folder is
// empty).  A bit is retried at most 3 times; after that the result is -1.
int32_t squeeze_check_dump(longnumber& a, const longnumber& e, const longnumber& m,
                           const wxString& dump_folder, int max_dumps = 1);
