// Differential tests of the longnumber arithmetic against GMP, as tables:
// one table of operations, run over one table of operands and moduli.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>

#include "lonu_test_util.h"
#include "support/scripted_responder.h"

using namespace lonu_test;

namespace {

std::string ff(int nbytes) { return std::string(2 * nbytes, 'f'); }

// Moduli: small (below 2^15), lean (2^k - c), structured and random.
struct modulus_case {
  const char* name;
  std::string hex;
};

std::vector<modulus_case> moduli() {
  std::mt19937_64 rng(7);
  auto rnd = [&](uint32_t n, bool odd) {
    longnumber x = random_bytes(rng, n);
    if (odd) x.data[0] |= 1; else x.data[0] &= 0xFE;
    return hex(x);
  };
  return {
      {"3", "03"},
      {"7", "07"},
      {"251", "fb"},
      {"32749", "7fed"},
      {"32768", "8000"},
      {"1000", "03e8"},
      {"2^61-1", "1fffffffffffffff"},
      {"2^127-1", "7" + ff(15) + "f"},
      {"2^255-19", "7" + ff(30) + "fed"},
      {"secp256k1 p", "fffffffffffffffffffffffffffffffffffffffffffffffffffffffefffffc2f"},
      {"P-256 p", "ffffffff00000001000000000000000000000000ffffffffffffffffffffffff"},
      {"2^521-1", "01" + ff(65)},
      {"random 256 odd", rnd(32, true)},
      {"random 384 odd", rnd(48, true)},
      {"random 521 odd", rnd(66, true)},
      {"random 1024 odd", rnd(128, true)},
      {"random 320 even", rnd(40, false)},
      {"random 3 bytes", rnd(3, true)},
      {"random 9 bytes even", rnd(9, false)},
  };
}

// Operands for a modulus of mb bytes: edge values and random lengths.
std::vector<longnumber> operands(std::mt19937_64& rng, uint32_t mb, int count) {
  std::vector<longnumber> v;
  v.push_back(from_hex("0"));
  v.push_back(from_hex("01"));
  v.push_back(from_hex("ff"));
  v.push_back(from_hex(ff(static_cast<int>(mb))));
  v.push_back(from_hex(ff(static_cast<int>(mb) + 1)));
  for (int i = 0; i < count; ++i) {
    uint32_t n = 1 + static_cast<uint32_t>(rng() % (2 * mb + 2));
    v.push_back(random_bytes(rng, n));
  }
  return v;
}

using mpz_ref = std::function<void(mpz_t r, const mpz_t a, const mpz_t b, const mpz_t m)>;
using mine_op = std::function<void(longnumber& a, longnumber& b, const longnumber& m)>;

struct mod_op {
  const char* name;
  mine_op mine;
  mpz_ref ref;
  bool reduced_inputs;  // the routine requires a, b < m
  bool slow;            // byte-wise family: small operands only
};

void ref_mod(mpz_t r, const mpz_t a, const mpz_t, const mpz_t m) { mpz_mod(r, a, m); }
void ref_mul(mpz_t r, const mpz_t a, const mpz_t b, const mpz_t m) {
  mpz_mul(r, a, b);
  mpz_mod(r, r, m);
}
void ref_sqr(mpz_t r, const mpz_t a, const mpz_t, const mpz_t m) {
  mpz_mul(r, a, a);
  mpz_mod(r, r, m);
}

std::vector<mod_op> mod_ops() {
  return {
      {"mod", [](longnumber& a, longnumber&, const longnumber& m) { a.mod(m); }, ref_mod, false, false},
      {"mod_core", [](longnumber& a, longnumber&, const longnumber& m) { a.mod_core(m); }, ref_mod, false, false},
      {"lonumodulo_qqq", [](longnumber& a, longnumber&, const longnumber& m) { a.lonumodulo_qqq(m); }, ref_mod, false, false},
      {"lonumodulo_qqq_b", [](longnumber& a, longnumber&, const longnumber& m) { a.lonumodulo_qqq_b(m); }, ref_mod, false, false},
      {"lonumodulo", [](longnumber& a, longnumber&, const longnumber& m) { a.lonumodulo(m); }, ref_mod, false, false},
      {"squeeze_mod", [](longnumber& a, longnumber&, const longnumber& m) { a.squeeze_mod(m); }, ref_mod, false, true},
      {"addmod", [](longnumber& a, longnumber& b, const longnumber& m) { a.addmod(b, m, 1); },
       [](mpz_t r, const mpz_t a, const mpz_t b, const mpz_t m) { mpz_add(r, a, b); mpz_mod(r, r, m); }, false, false},
      {"submod", [](longnumber& a, longnumber& b, const longnumber& m) { a.submod(b, m); },
       [](mpz_t r, const mpz_t a, const mpz_t b, const mpz_t m) { mpz_sub(r, a, b); mpz_mod(r, r, m); }, false, false},
      {"times3mod", [](longnumber& a, longnumber&, const longnumber& m) { a.times3mod(m); },
       [](mpz_t r, const mpz_t a, const mpz_t, const mpz_t m) { mpz_mul_ui(r, a, 3); mpz_mod(r, r, m); }, false, false},
      {"multmod", [](longnumber& a, longnumber& b, const longnumber& m) { a.multmod(b, m, 1); }, ref_mul, false, false},
      {"multmod unreduced", [](longnumber& a, longnumber& b, const longnumber& m) { a.multmod(b, m, 0); }, ref_mul, true, false},
      {"multmod_fast", [](longnumber& a, longnumber& b, const longnumber& m) { a.multmod_fast(b, m); }, ref_mul, false, false},
      {"multmod_fast scratch", [](longnumber& a, longnumber& b, const longnumber& m) { longnumber s; a.multmod_fast(b, m, &s); }, ref_mul, false, false},
      {"multmod_fast_b", [](longnumber& a, longnumber& b, const longnumber& m) { a.multmod_fast_b(b, m); }, ref_mul, false, false},
      {"multmod_words", [](longnumber& a, longnumber& b, const longnumber& m) { a.multmod_words(b, m, 1); }, ref_mul, false, false},
      {"multnum_l_mod", [](longnumber& a, longnumber& b, const longnumber& m) { a.multnum_l_mod(b, m); }, ref_mul, false, false},
      {"quadmod_fast", [](longnumber& a, longnumber&, const longnumber& m) { a.quadmod_fast(m); }, ref_sqr, false, false},
      {"quadmodul", [](longnumber& a, longnumber&, const longnumber& m) { a.quadmodul(m, 1); }, ref_sqr, false, false},
      {"quadmodul_qq", [](longnumber& a, longnumber&, const longnumber& m) { a.quadmodul_qq(m); }, ref_sqr, false, false},
      {"quadmodul_qqq", [](longnumber& a, longnumber&, const longnumber& m) { a.quadmodul_qqq(m, 1); }, ref_sqr, false, false},
      {"quadmodul_l", [](longnumber& a, longnumber&, const longnumber& m) { a.quadmodul_l(m); }, ref_sqr, false, false},
      {"squeeze_quadmod", [](longnumber& a, longnumber&, const longnumber& m) { a.squeeze_quadmod(m); }, ref_sqr, true, true},
      {"squeeze_addmod", [](longnumber& a, longnumber& b, const longnumber& m) { a.squeeze_addmod(b, m); },
       [](mpz_t r, const mpz_t a, const mpz_t b, const mpz_t m) { mpz_add(r, a, b); mpz_mod(r, r, m); }, false, true},
      {"squeeze_submod", [](longnumber& a, longnumber& b, const longnumber& m) { a.squeeze_submod(b, m); },
       [](mpz_t r, const mpz_t a, const mpz_t b, const mpz_t m) { mpz_sub(r, a, b); mpz_mod(r, r, m); }, false, true},
      {"powmod", [](longnumber& a, longnumber& b, const longnumber& m) { a.powmod(b, m); },
       [](mpz_t r, const mpz_t a, const mpz_t b, const mpz_t m) { mpz_powm(r, a, b, m); }, false, false},
      {"squeeze_powmod", [](longnumber& a, longnumber& b, const longnumber& m) { a.squeeze_powmod(b, m); },
       [](mpz_t r, const mpz_t a, const mpz_t b, const mpz_t m) { mpz_powm(r, a, b, m); }, true, true},
  };
}

class LonuGmp : public ::testing::Test {
 protected:
  ward::test::scripted_responder responder;  // failures would show here
};

TEST_F(LonuGmp, ModularRoutinesAgreeWithGmp) {
  std::mt19937_64 rng(12345);
  std::map<std::string, double> op_time;
  auto table = moduli();
  for (const auto& mc : table) {
    for (int lean = 0; lean < 2; ++lean) {
      longnumber m = from_hex(mc.hex);
      if (lean && !m.make_lean_tables()) continue;
      mpz_holder zm(m);
      m.count();
      auto ops = operands(rng, m.used, 12);
      for (const auto& op : mod_ops()) {
        for (size_t i = 0; i < ops.size(); ++i) {
          size_t j = (i * 7 + 3) % ops.size();
          longnumber a(ops[i]), b(ops[j]);
          if (op.reduced_inputs) {
            a.mod(m);
            b.mod(m);
          }
          if (op.slow && (a.used > m.used + 8 || b.used > m.used + 8 || m.used > 70)) continue;
          if (std::string(op.name) == "squeeze_powmod" && b.used > 3) b.resize(3, 0);
          if (std::string(op.name).find("powmod") != std::string::npos && b.used > 70) continue;
          mpz_holder za(a), zb(b), zr;
          op.ref(zr.v, za.v, zb.v, zm.v);
          longnumber bb(b);
          auto t0 = std::chrono::steady_clock::now();
          op.mine(a, bb, m);
          op_time[op.name] += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
          ASSERT_EQ(hex(a), mpz_hex(zr.v))
              << op.name << " modulus " << mc.name << (lean ? " (lean)" : "") << " a=" << hex(ops[i])
              << " b=" << hex(ops[j]);
          EXPECT_EQ(mpz_hex(zm.v), hex(m)) << op.name << " changed the modulus";
        }
      }
      EXPECT_EQ(responder.texts("info").size(), 0u) << mc.name;
    }
  }
  for (auto& kv : op_time) if (getenv("LONU_TIMES")) printf("%s %.3f\n", kv.first.c_str(), kv.second);
}

// Plain arithmetic over operands of 1 to 300 bytes and the edge values.
struct plain_op {
  const char* name;
  std::function<void(longnumber& a, const longnumber& b)> mine;
  std::function<void(mpz_t r, const mpz_t a, const mpz_t b)> ref;
  bool needs_a_ge_b;
  bool needs_b_nonzero;
};

std::vector<plain_op> plain_ops() {
  return {
      {"addnum", [](longnumber& a, const longnumber& b) { a.addnum(b, 1); }, mpz_add, false, false},
      {"addnum_plain", [](longnumber& a, const longnumber& b) { a.addnum_plain(b); }, mpz_add, false, false},
      {"addnum_om f=1000 k=3",
       [](longnumber& a, const longnumber& b) { a.addnum_om(b, 3, 1000, 1); },
       [](mpz_t r, const mpz_t a, const mpz_t b) { mpz_mul_ui(r, b, 1000); mpz_mul_2exp(r, r, 24); mpz_add(r, r, a); }, false, false},
      {"addnum_om_bit f=77 s=13",
       [](longnumber& a, const longnumber& b) { a.addnum_om_bit(b, 13, 77, 1); },
       [](mpz_t r, const mpz_t a, const mpz_t b) { mpz_mul_ui(r, b, 77); mpz_mul_2exp(r, r, 13); mpz_add(r, r, a); }, false, false},
      {"subtrnum_q", [](longnumber& a, const longnumber& b) { a.subtrnum_q(b, 0); }, mpz_sub, true, false},
      {"subtrnum", [](longnumber& a, const longnumber& b) { a.subtrnum(b, 0); }, mpz_sub, true, false},
      {"sub_if_not_less", [](longnumber& a, const longnumber& b) { a.sub_if_not_less(b); }, mpz_sub, true, false},
      {"cheapmod", [](longnumber& a, const longnumber& b) { a.cheapmod(b); }, mpz_sub, true, false},
      {"multnum_pushlong", [](longnumber& a, const longnumber& b) { a.multnum_pushlong(b); }, mpz_mul, false, false},
      {"multnum_l", [](longnumber& a, const longnumber& b) { a.multnum_l(b); }, mpz_mul, false, false},
      {"multnum_binary", [](longnumber& a, const longnumber& b) { a.multnum_binary(b); }, mpz_mul, false, false},
      {"multnum_karatsuba", [](longnumber& a, const longnumber& b) { a.multnum_karatsuba(b, 16); }, mpz_mul, false, false},
      {"squeeze", [](longnumber& a, const longnumber& b) { a.squeeze(b); }, mpz_mul, false, false},
      {"divnum quotient", [](longnumber& a, const longnumber& b) { longnumber r; a.divnum_qqq_e(b, r); }, mpz_tdiv_q, false, true},
      {"divnum remainder", [](longnumber& a, const longnumber& b) { longnumber r; a.divnum_qqq_e(b, r); a.copy_plain(r); }, mpz_tdiv_r, false, true},
      {"gcd", [](longnumber& a, const longnumber& b) { longnumber g; a.gcd(b, g); a.copy_plain(g); }, mpz_gcd, false, true},
  };
}

TEST_F(LonuGmp, PlainArithmeticAgreesWithGmp) {
  std::mt19937_64 rng(99);
  std::vector<longnumber> ops;
  for (const char* h : {"0", "01", "ff", "ffff", "0100"}) ops.push_back(from_hex(h));
  for (int n : {4, 8, 31, 32, 33, 64, 65, 300}) ops.push_back(from_hex(ff(n)));
  for (uint32_t n = 1; n <= 300; n += 13) ops.push_back(random_bytes(rng, n));
  for (const auto& op : plain_ops()) {
    for (size_t i = 0; i < ops.size(); ++i) {
      for (size_t j = 0; j < ops.size(); j += 3) {
        const longnumber* x = &ops[i];
        const longnumber* y = &ops[j];
        if (op.needs_a_ge_b && x->compare(*y) < 0) std::swap(x, y);
        if (op.needs_b_nonzero && y->top_bit() < 0) continue;
        longnumber a(*x), b(*y);
        mpz_holder za(a), zb(b), zr;
        op.ref(zr.v, za.v, zb.v);
        op.mine(a, b);
        ASSERT_EQ(hex(a), mpz_hex(zr.v)) << op.name << " a=" << hex(*x) << " b=" << hex(*y);
      }
    }
  }
  EXPECT_EQ(responder.texts("info").size(), 0u);
}

TEST_F(LonuGmp, ShiftsAgreeWithGmp) {
  std::mt19937_64 rng(5);
  for (uint32_t n : {1u, 2u, 7u, 32u, 33u, 100u}) {
    longnumber x = random_bytes(rng, n);
    for (int s : {1, 3, 7, 8, 9, 17, 64, 65, 200}) {
      mpz_holder z(x), r;
      longnumber up(x), down(x), bitwise(x), one(x);
      up.shift_bits(s);
      mpz_mul_2exp(r.v, z.v, s);
      EXPECT_EQ(hex(up), mpz_hex(r.v)) << "left " << s;
      bitwise.shift_left_bits(s);
      EXPECT_EQ(hex(bitwise), mpz_hex(r.v)) << "left bitwise " << s;
      down.shift_bits(-s);
      mpz_tdiv_q_2exp(r.v, z.v, s);
      EXPECT_EQ(hex(down), mpz_hex(r.v)) << "right " << s;
      longnumber rb(x);
      rb.shift_right_bits(s);
      EXPECT_EQ(hex(rb), mpz_hex(r.v)) << "right_bits " << s;
      one.shift_left1();
      mpz_mul_2exp(r.v, z.v, 1);
      EXPECT_EQ(hex(one), mpz_hex(r.v));
      one.shift_right1_b();
      EXPECT_EQ(hex(one), hex(x));
    }
  }
}

// Products whose division meets a window with the divisor's top two words
// on top (quotient word B - 1, then an add-back): a = m and b = B^n - 1 give
// the top half m - 1.  Every width of the fixed kernels, with and without
// leading zeros in the top word, and a few neighbours of those operands.
TEST_F(LonuGmp, ProductsWithFullQuotientWordsAgreeWithGmp) {
  std::mt19937_64 rng(17);
  for (int words = 2; words <= 17; ++words) {
    for (int top_zeros : {0, 1, 9, 63}) {
      longnumber m = random_bytes(rng, static_cast<uint32_t>(8 * words));
      m.data[0] |= 1;
      m.data[8 * words - 1] = static_cast<unsigned char>(0xff >> (top_zeros % 8));
      m.counted = 0;
      if (top_zeros >= 8) {
        mpz_holder zm(m);
        mpz_tdiv_q_2exp(zm.v, zm.v, static_cast<mp_bitcnt_t>(top_zeros / 8 * 8));
        m = from_mpz(zm.v);
      }
      m.count();
      mpz_holder zm(m);
      longnumber m1(m);
      m1.decrement();
      const longnumber ones = from_hex(ff(static_cast<int>(m.used)));
      const std::pair<const longnumber*, const longnumber*> pairs[] = {
          {&m, &ones}, {&ones, &m}, {&m1, &ones}, {&ones, &ones}, {&m1, &m1}};
      for (const auto& pr : pairs) {
        longnumber a(*pr.first), sq(*pr.first);
        mpz_holder za(a), zb(*pr.second), zr, zs;
        mpz_mul(zr.v, za.v, zb.v);
        mpz_mod(zr.v, zr.v, zm.v);
        mpz_mul(zs.v, za.v, za.v);
        mpz_mod(zs.v, zs.v, zm.v);
        a.multmod_fast(*pr.second, m);
        ASSERT_EQ(hex(a), mpz_hex(zr.v)) << words << " words, " << top_zeros << " top zeros";
        sq.quadmod_fast(m);
        ASSERT_EQ(hex(sq), mpz_hex(zs.v)) << words << " words, " << top_zeros << " top zeros";
      }
    }
  }
  EXPECT_EQ(responder.texts("info").size(), 0u);
}

// The remainder routine counts the quotient's 1 bits.
TEST_F(LonuGmp, LonumoduloCountsQuotientBits) {
  std::mt19937_64 rng(3);
  for (int i = 0; i < 20; ++i) {
    longnumber a = random_bytes(rng, 40 + i), m = random_bytes(rng, 1 + i);
    mpz_holder za(a), zm(m), q;
    mpz_tdiv_q(q.v, za.v, zm.v);
    if (a.compare(m) <= 0) continue;
    EXPECT_EQ(a.lonumodulo_qqq(m), static_cast<int32_t>(mpz_popcount(q.v)));
  }
}

TEST_F(LonuGmp, InverseAgreesWithGmp) {
  std::mt19937_64 rng(11);
  for (const auto& mc : moduli()) {
    longnumber m = from_hex(mc.hex);
    mpz_holder zm(m);
    m.count();
    for (int i = 0; i < 25; ++i) {
      longnumber a = random_bytes(rng, 1 + static_cast<uint32_t>(rng() % (m.used + 3)));
      mpz_holder za(a), zr, g;
      longnumber out;
      ASSERT_EQ(a.invmod(out, m), 1);
      mpz_gcd(g.v, za.v, zm.v);
      const bool unit = mpz_cmp_ui(g.v, 1) == 0;
      if (mpz_odd_p(zm.v) && mpz_cmp_ui(zm.v, 1) > 0) {
        // the constant-time inverse: the same value, or 0 and zero
        longnumber secret_out;
        EXPECT_EQ(a.invmod_secret(secret_out, m), unit ? 1 : 0) << mc.name << " a=" << hex(a);
        EXPECT_EQ(hex(secret_out), unit ? hex(out) : "0") << mc.name << " a=" << hex(a);
      }
      if (unit) {
        mpz_invert(zr.v, za.v, zm.v);
        ASSERT_EQ(hex(out), mpz_hex(zr.v)) << mc.name << " a=" << hex(a);
      } else {
        // s*a = gcd (mod m), 0 <= s < m
        mpz_holder s(out), t;
        mpz_mul(t.v, s.v, za.v);
        mpz_sub(t.v, t.v, g.v);
        EXPECT_TRUE(mpz_divisible_p(t.v, zm.v)) << mc.name << " a=" << hex(a);
        EXPECT_LT(mpz_cmp(s.v, zm.v), 0);
      }
    }
  }
}

TEST_F(LonuGmp, SquareRootsAndIntegerRootsAgreeWithGmp) {
  std::mt19937_64 rng(21);
  // primes 3 mod 4: P-256 p, secp256k1 p, 2^127-1, 2^521-1, 7, 251? (251 = 3 mod 4)
  const char* primes[] = {"ffffffff00000001000000000000000000000000ffffffffffffffffffffffff",
                          "fffffffffffffffffffffffffffffffffffffffffffffffffffffffefffffc2f",
                          "7fffffffffffffffffffffffffffffff", "07", "fb"};
  for (const char* ph : primes) {
    longnumber p = from_hex(ph);
    mpz_holder zp(p);
    p.count();
    for (int i = 0; i < 10; ++i) {
      longnumber x = random_bytes(rng, p.used);
      x.mod(p);
      longnumber sq(x);
      sq.quadmod_fast(p);
      for (uint8_t low : {0, 1}) {
        longnumber r;
        ASSERT_TRUE(sq.sqrtmod(p, r, low)) << ph;
        mpz_holder zr(r), t, zs(sq), half;
        mpz_mul(t.v, zr.v, zr.v);
        mpz_mod(t.v, t.v, zp.v);
        EXPECT_EQ(mpz_cmp(t.v, zs.v), 0);
        mpz_tdiv_q_2exp(half.v, zp.v, 1);
        if (mpz_sgn(zs.v) != 0) {
          EXPECT_EQ(mpz_cmp(zr.v, half.v) <= 0, low == 1) << ph;
        }
      }
    }
  }
  for (uint32_t n : {1u, 2u, 5u, 8u, 17u, 40u, 130u}) {
    longnumber x = random_bytes(rng, n);
    mpz_holder zx(x), r;
    int exact = mpz_root(r.v, zx.v, 2);
    EXPECT_EQ(x.int_sqrt(nullptr), exact);
    EXPECT_EQ(hex(x), mpz_hex(r.v)) << n;
  }
}

TEST_F(LonuGmp, PrimalityAgreesWithGmp) {
  std::mt19937_64 rng(31);
  int primes = 0;
  for (int i = 0; i < 300; ++i) {
    uint32_t n = 1 + static_cast<uint32_t>(rng() % 24);
    longnumber x = random_bytes(rng, n);
    x.data[0] |= 1;
    mpz_holder z(x);
    int ref = mpz_probab_prime_p(z.v, 30) > 0;
    primes += ref;
    EXPECT_EQ(x.isprime(7), ref) << hex(x);
  }
  for (uint32_t v = 0; v < 3000; ++v) {
    longnumber x;
    x.set_uint(v);
    mpz_holder z(x);
    ASSERT_EQ(x.isprime(5), mpz_probab_prime_p(z.v, 30) > 0) << v;
  }
  EXPECT_GT(primes, 5);
}

}  // namespace
