// longnumber beside GMP in the same run: division and remainder of a product
// of two numbers below p by p, modular products and squares at 256, 384,
// 521, 1024, 2048 and 4096 bits; powers, inverses, square roots and
// primality at 256-2048 bits,
// the Montgomery kernels beside GMP's plain multiply-and-divide at 4-32
// words, then the ratio of each GMP time to the project's (above 1: the
// project is faster).  Run pinned to one core with repetitions, e.g.
//   taskset -c 3 bench_longnumber --benchmark_repetitions=5
//       --benchmark_enable_random_interleaving=true
// (the table takes the fastest repetition of each).
#include <benchmark/benchmark.h>
#include <gmp.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "common/random_source.h"
#include "fastest_reporter.h"
#include "longnumber/longnumber.h"
#include "longnumber/mont_columns.h"
#include "longnumber/words64.h"

namespace {

// Exports the value as single bytes, least significant first, into the number's own storage. A
// value of 521 bits needs (521 + 7) / 8 = 66 bytes, and the number is created with 4 more.
longnumber from_mpz(const mpz_t z) {
  size_t n = (mpz_sizeinbase(z, 2) + 7) / 8;
  longnumber x(static_cast<uint32_t>(n + 4));
  size_t got = 0;
  mpz_export(x.data, &got, -1, 1, 0, 0, z);
  // The bytes were written directly into data, so the recorded length is cleared and worked out
  // again before the number is used.
  x.counted = 0;
  x.count();
  return x;
}

// Fixed operands per size: a prime p = 3 mod 4, two values below it and
// their product.
struct operands {
  mpz_t p, a, b, ab, t;
  longnumber P, A, B, AB;
  explicit operands(int bits) {
    mpz_inits(p, a, b, ab, t, nullptr);
    gmp_randstate_t st;
    gmp_randinit_mt(st);
    // Seeding with the size makes the operands the same in every run, so results of separate runs
    // can be compared.
    gmp_randseed_ui(st, static_cast<unsigned long>(bits));
    // The top bit is set to get the full width, then the next prime is taken. The draw is repeated
    // until the prime is 3 mod 4, which the square root power needs, and has not grown past the
    // wanted width.
    do {
      mpz_urandomb(p, st, bits);
      mpz_setbit(p, bits - 1);
      mpz_nextprime(p, p);
    } while (mpz_fdiv_ui(p, 4) != 3 || mpz_sizeinbase(p, 2) != static_cast<size_t>(bits));
    mpz_urandomm(a, st, p);
    mpz_urandomm(b, st, p);
    gmp_randclear(st);
    mpz_mul(ab, a, b);
    P = from_mpz(p);
    A = from_mpz(a);
    B = from_mpz(b);
    AB = from_mpz(ab);
  }
};

// Operands are made at the first use of a size and then kept for the whole process, so the prime
// search is done once and both libraries work on the same values. Benchmarks must leave them
// unchanged, except for t, which is scratch for the GMP side.
operands& ops(int bits) {
  static std::map<int, operands*> cache;
  auto& o = cache[bits];
  if (!o) o = new operands(bits);
  return *o;
}

// Division works in place: each round sets the dividend again (GMP's call
// reads it and writes two other numbers).
void lonu_divide(benchmark::State& s) {
  auto& o = ops(static_cast<int>(s.range(0)));
  longnumber x, r;
  for (auto _ : s) {
    // The copy is inside the timed loop and counts towards longnumber's time, because the division
    // overwrites its dividend.
    x.copy_plain(o.AB);
    x.divnum_qqq_e(o.P, r);
  }
  benchmark::DoNotOptimize(x.data);
}
void gmp_divide(benchmark::State& s) {
  auto& o = ops(static_cast<int>(s.range(0)));
  mpz_t q, r;
  mpz_inits(q, r, nullptr);
  for (auto _ : s) mpz_tdiv_qr(q, r, o.ab, o.p);
  mpz_clears(q, r, nullptr);
}
void lonu_remainder(benchmark::State& s) {
  auto& o = ops(static_cast<int>(s.range(0)));
  longnumber x;
  for (auto _ : s) {
    x.copy_plain(o.AB);
    x.mod(o.P);
  }
  benchmark::DoNotOptimize(x.data);
}
void gmp_remainder(benchmark::State& s) {
  auto& o = ops(static_cast<int>(s.range(0)));
  mpz_t r;
  mpz_init(r);
  for (auto _ : s) mpz_tdiv_r(r, o.ab, o.p);
  mpz_clear(r);
}
void lonu_multmod(benchmark::State& s) {
  auto& o = ops(static_cast<int>(s.range(0)));
  longnumber a(o.A), scratch;
  // The result is the next round's factor, so each product waits for the one before and the values
  // keep changing. The GMP version below forms the same chain.
  for (auto _ : s) a.multmod_fast(o.B, o.P, &scratch);
  benchmark::DoNotOptimize(a.data);
}
void gmp_multmod(benchmark::State& s) {
  auto& o = ops(static_cast<int>(s.range(0)));
  mpz_t a, t;
  mpz_init_set(a, o.a);
  mpz_init(t);
  for (auto _ : s) {
    mpz_mul(t, a, o.b);
    mpz_mod(a, t, o.p);
  }
  mpz_clears(a, t, nullptr);
}
void lonu_quadmod(benchmark::State& s) {
  auto& o = ops(static_cast<int>(s.range(0)));
  longnumber a(o.A), scratch;
  // Squares its own last result over and over; the scratch number is handed in again each round.
  for (auto _ : s) a.quadmod_fast(o.P, &scratch);
  benchmark::DoNotOptimize(a.data);
}
void gmp_quadmod(benchmark::State& s) {
  auto& o = ops(static_cast<int>(s.range(0)));
  mpz_t a, t;
  mpz_init_set(a, o.a);
  mpz_init(t);
  for (auto _ : s) {
    mpz_mul(t, a, a);
    mpz_mod(a, t, o.p);
  }
  mpz_clears(a, t, nullptr);
}
void lonu_powmod(benchmark::State& s) {
  auto& o = ops(static_cast<int>(s.range(0)));
  longnumber a;
  for (auto _ : s) {
    // powmod replaces the base with the result, so the base is set again to give every round the
    // same power.
    a.copy_plain(o.A);
    a.powmod(o.B, o.P);
  }
}
void gmp_powmod(benchmark::State& s) {
  auto& o = ops(static_cast<int>(s.range(0)));
  for (auto _ : s) mpz_powm(o.t, o.a, o.b, o.p);
}
void lonu_invmod(benchmark::State& s) {
  auto& o = ops(static_cast<int>(s.range(0)));
  longnumber out;
  for (auto _ : s) o.A.invmod(out, o.P);
}
void gmp_invmod(benchmark::State& s) {
  auto& o = ops(static_cast<int>(s.range(0)));
  for (auto _ : s) mpz_invert(o.t, o.a, o.p);
}
// GMP has no square root modulo a prime: its counterpart is the same power
// a^((p+1)/4) mod p and the same check that its square is a.
void lonu_sqrtmod(benchmark::State& s) {
  auto& o = ops(static_cast<int>(s.range(0)));
  longnumber sq(o.A), out;
  // Squaring A first guarantees that a root exists; a value drawn at random would have none about
  // half the time.
  sq.quadmod_fast(o.P);
  for (auto _ : s) sq.sqrtmod(o.P, out, 1);
}
void gmp_sqrtmod(benchmark::State& s) {
  auto& o = ops(static_cast<int>(s.range(0)));
  mpz_t e, sq;
  mpz_inits(e, sq, nullptr);
  // The exponent (p+1)/4 is whole because p is 3 mod 4. With p = 7 it is 2: for the square 2 the
  // power is 4, and 4 * 4 = 16 = 2 mod 7.
  mpz_add_ui(e, o.p, 1);
  mpz_tdiv_q_2exp(e, e, 2);
  mpz_mul(sq, o.a, o.a);
  mpz_mod(sq, sq, o.p);
  mpz_t chk;
  mpz_init(chk);
  for (auto _ : s) {
    mpz_powm(o.t, sq, e, o.p);
    mpz_mul(chk, o.t, o.t);
    mpz_mod(chk, chk, o.p);
    // Handing the comparison to DoNotOptimize keeps the check from being dropped as unused.
    benchmark::DoNotOptimize(mpz_cmp(chk, sq));
  }
  mpz_clears(e, sq, chk, nullptr);
}

// The kernels alone: a Montgomery product or square of N words against
// GMP's plain product and division (mpn_mul_n or mpn_sqr, mpn_tdiv_qr).
struct kernel_operands {
  std::vector<ward::words64::u64> m, a, b, q, t;
  ward::words64::u64 minv = 0;
  // Dividing 2n words by n gives a quotient of n + 1 words, which sets the size of q; t holds the
  // double-length product. Seeding with n gives both libraries the same operands at each width.
  explicit kernel_operands(size_t n) : m(n), a(n), b(n), q(n + 1), t(2 * n + 2) {
    std::mt19937_64 rng(n);
    for (auto& w : m) w = rng();
    // Montgomery reduction needs an odd modulus. The top bit is set so that the modulus fills all
    // n words, as the division requires of its highest word.
    m[0] |= 1;
    m[n - 1] |= static_cast<ward::words64::u64>(1) << 63;
    for (size_t i = 0; i < n; ++i) a[i] = rng(), b[i] = rng();
    // With their top bit cleared, a and b are below 2^(64n-1), and so below the modulus, without a
    // comparison.
    a[n - 1] >>= 1;
    b[n - 1] >>= 1;
    ward::words64::mont M;
    M.init(m.data(), n);
    minv = M.minv;
  }
};
template <size_t N>
void lonu_kernel_mul(benchmark::State& s) {
  kernel_operands o(N);
  // The product is written back over its first factor, so each round depends on the last and the
  // calls cannot overlap freely.
  for (auto _ : s) ward::words64::mont_mul_n<N>(o.a.data(), o.a.data(), o.b.data(), o.m.data(), o.minv);
  benchmark::DoNotOptimize(o.a.data());
}
template <size_t N>
void lonu_kernel_sqr(benchmark::State& s) {
  kernel_operands o(N);
  for (auto _ : s) ward::words64::mont_sqr_n<N>(o.a.data(), o.a.data(), o.m.data(), o.minv);
  benchmark::DoNotOptimize(o.a.data());
}
// Widths above the unrolled ones: the curve fields' column loops.
void lonu_kernel_mul_loop(benchmark::State& s) {
  const size_t n = static_cast<size_t>(s.range(0));
  kernel_operands o(n);
  for (auto _ : s)
    ward::words64::mont_mul_any(o.a.data(), o.a.data(), o.b.data(), o.m.data(), o.minv, n, o.q.data(),
                          o.t.data());
  benchmark::DoNotOptimize(o.a.data());
}
void lonu_kernel_sqr_loop(benchmark::State& s) {
  const size_t n = static_cast<size_t>(s.range(0));
  kernel_operands o(n);
  for (auto _ : s)
    ward::words64::mont_sqr_any(o.a.data(), o.a.data(), o.m.data(), o.minv, n, o.q.data(), o.t.data());
  benchmark::DoNotOptimize(o.a.data());
}
void gmp_kernel_mul(benchmark::State& s) {
  const size_t n = static_cast<size_t>(s.range(0));
  kernel_operands o(n);
  auto* t = reinterpret_cast<mp_ptr>(o.t.data());
  for (auto _ : s) {
    // The product needs an area of its own, since mpn_mul_n does not allow its output to overlap
    // an input. The division then puts the remainder back into a for the next round; at n = 4 it
    // divides 8 words by 4 and leaves 5 words of quotient.
    mpn_mul_n(t, reinterpret_cast<mp_srcptr>(o.a.data()), reinterpret_cast<mp_srcptr>(o.b.data()),
              static_cast<mp_size_t>(n));
    mpn_tdiv_qr(reinterpret_cast<mp_ptr>(o.q.data()), reinterpret_cast<mp_ptr>(o.a.data()), 0, t,
                static_cast<mp_size_t>(2 * n), reinterpret_cast<mp_srcptr>(o.m.data()),
                static_cast<mp_size_t>(n));
  }
}
void gmp_kernel_sqr(benchmark::State& s) {
  const size_t n = static_cast<size_t>(s.range(0));
  kernel_operands o(n);
  auto* t = reinterpret_cast<mp_ptr>(o.t.data());
  for (auto _ : s) {
    mpn_sqr(t, reinterpret_cast<mp_srcptr>(o.a.data()), static_cast<mp_size_t>(n));
    mpn_tdiv_qr(reinterpret_cast<mp_ptr>(o.q.data()), reinterpret_cast<mp_ptr>(o.a.data()), 0, t,
                static_cast<mp_size_t>(2 * n), reinterpret_cast<mp_srcptr>(o.m.data()),
                static_cast<mp_size_t>(n));
  }
}
void lonu_isprime(benchmark::State& s) {
  auto& o = ops(static_cast<int>(s.range(0)));
  // P is prime, so neither library can stop early on finding it composite.
  for (auto _ : s) benchmark::DoNotOptimize(o.P.isprime(5));
}
void gmp_isprime(benchmark::State& s) {
  auto& o = ops(static_cast<int>(s.range(0)));
  for (auto _ : s) benchmark::DoNotOptimize(mpz_probab_prime_p(o.p, 5));
}
// Lean moduli on the folding path.
void lonu_multmod_lean(benchmark::State& s) {
  mpz_t p;
  mpz_init(p);
  // Setting one bit of a zero number gives a power of two, so the moduli become 2^255 - 19 and
  // 2^521 - 1.
  mpz_setbit(p, static_cast<mp_bitcnt_t>(s.range(0)));
  mpz_sub_ui(p, p, s.range(0) == 255 ? 19 : 1);
  longnumber P = from_mpz(p), a(P), b(P);
  // The factors are p - 1 and, as p is odd, (p - 1) / 2. Both are about as long as the modulus,
  // and the GMP version builds the same two.
  a.decrement();
  b.shift_right1();
  for (auto _ : s) a.multmod_fast(b, P);
  mpz_clear(p);
}
void gmp_multmod_lean(benchmark::State& s) {
  mpz_t p, a, b, t;
  mpz_inits(p, a, b, t, nullptr);
  mpz_setbit(p, static_cast<mp_bitcnt_t>(s.range(0)));
  mpz_sub_ui(p, p, s.range(0) == 255 ? 19 : 1);
  mpz_sub_ui(a, p, 1);
  mpz_tdiv_q_2exp(b, p, 1);
  for (auto _ : s) {
    mpz_mul(t, a, b);
    mpz_mod(a, t, p);
  }
  mpz_clears(p, a, b, t, nullptr);
}

// The macro starts with an arrow because it is appended to a BENCHMARK line. Each Arg becomes part
// of the reported name, as in lonu_divide/256, and both libraries need the same list for their
// results to be paired.
#define SIZES ->Arg(256)->Arg(384)->Arg(521)->Arg(1024)->Arg(2048)
#define WIDE_SIZES SIZES->Arg(4096)
BENCHMARK(lonu_divide) WIDE_SIZES;
BENCHMARK(gmp_divide) WIDE_SIZES;
BENCHMARK(lonu_remainder) WIDE_SIZES;
BENCHMARK(gmp_remainder) WIDE_SIZES;
BENCHMARK(lonu_multmod) WIDE_SIZES;
BENCHMARK(gmp_multmod) WIDE_SIZES;
BENCHMARK(lonu_quadmod) WIDE_SIZES;
BENCHMARK(gmp_quadmod) WIDE_SIZES;
BENCHMARK(lonu_powmod) SIZES;
BENCHMARK(gmp_powmod) SIZES;
BENCHMARK(lonu_invmod) SIZES;
BENCHMARK(gmp_invmod) SIZES;
BENCHMARK(lonu_sqrtmod) SIZES;
BENCHMARK(gmp_sqrtmod) SIZES;
BENCHMARK(lonu_isprime) SIZES;
BENCHMARK(gmp_isprime) SIZES;
BENCHMARK(lonu_multmod_lean)->Arg(255)->Arg(521);
BENCHMARK(gmp_multmod_lean)->Arg(255)->Arg(521);
// The kernels take their width as a template argument, so the name is written out with "/N" to
// look like the names that Arg gives the GMP side.
#define KERNEL(N)                                             \
  BENCHMARK(lonu_kernel_mul<N>)->Name("lonu_kernel_mul/" #N); \
  BENCHMARK(lonu_kernel_sqr<N>)->Name("lonu_kernel_sqr/" #N);
KERNEL(4)
KERNEL(6)
KERNEL(8)
KERNEL(9)
KERNEL(12)
KERNEL(16)
#undef KERNEL
BENCHMARK(lonu_kernel_mul_loop)->Name("lonu_kernel_mul")->Arg(24)->Arg(32);
BENCHMARK(lonu_kernel_sqr_loop)->Name("lonu_kernel_sqr")->Arg(24)->Arg(32);
// Covers the fixed widths and the loop widths 24 and 32, so every longnumber kernel has a GMP
// partner.
#define KERNEL_WIDTHS ->Arg(4)->Arg(6)->Arg(8)->Arg(9)->Arg(12)->Arg(16)->Arg(24)->Arg(32)
BENCHMARK(gmp_kernel_mul) KERNEL_WIDTHS;
BENCHMARK(gmp_kernel_sqr) KERNEL_WIDTHS;


}  // namespace

int main(int argc, char** argv) {
  // fast scripted draws (the pool stub would make one system call per byte)
  std::mt19937_64 rng(1);
  // The callback holds a reference to rng, which lives until main returns and so outlasts all the
  // benchmarks. Each call yields the low byte of one draw, and the fixed seed repeats the
  // sequence.
  ward::set_random_source([&rng]() { return static_cast<unsigned char>(rng()); });
  benchmark::Initialize(&argc, argv);
  fastest_reporter rep(fastest_reporter::clock::cpu);
  benchmark::RunSpecifiedBenchmarks(&rep);
  std::printf("\nGMP time / longnumber time (above 1: longnumber faster)\n");
  // Pairs results by name: "lonu_divide/256" loses its first five characters and becomes
  // "gmp_divide/256". Entries without a partner or without a positive time are passed over, the
  // latter to avoid dividing by zero. GMP at 120 ns against 80 ns prints 1.50.
  for (const auto& kv : rep.best) {
    if (kv.first.rfind("lonu_", 0) != 0) continue;
    std::string g = "gmp_" + kv.first.substr(5);
    auto it = rep.best.find(g);
    if (it == rep.best.end() || kv.second <= 0) continue;
    std::printf("  %-26s %8.2f\n", kv.first.substr(5).c_str(), it->second / kv.second);
  }
  benchmark::Shutdown();
  return 0;
}
