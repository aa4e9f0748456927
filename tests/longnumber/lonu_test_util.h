// Conversions between longnumber, hex text and GMP for the number tests.
#pragma once

#include <gmp.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "longnumber/longnumber.h"

namespace lonu_test {

inline longnumber from_hex(const std::string& hex) {
  longnumber x;
  x.from_hex(std::wstring(hex.begin(), hex.end()));
  return x;
}

inline std::string hex(const longnumber& x) { return hex_of(x); }

// mpz <-> longnumber through the little-endian bytes.
inline void to_mpz(mpz_t z, const longnumber& x) {
  x.count();
  mpz_import(z, x.used, -1, 1, 0, 0, x.data);
}

inline longnumber from_mpz(const mpz_t z) {
  size_t n = (mpz_sizeinbase(z, 2) + 7) / 8;
  longnumber x(static_cast<uint32_t>(n + 4));
  size_t got = 0;
  if (mpz_sgn(z) != 0) mpz_export(x.data, &got, -1, 1, 0, 0, z);
  x.counted = 0;
  x.count();
  return x;
}

inline std::string mpz_hex(const mpz_t z) {
  if (mpz_sgn(z) == 0) return "0";
  char* s = mpz_get_str(nullptr, 16, z);
  std::string r(s);
  free(s);
  if (r.size() % 2) r = "0" + r;
  return r;
}

// Random number of exactly nbytes significant bytes (top byte non-zero).
inline longnumber random_bytes(std::mt19937_64& rng, uint32_t nbytes) {
  longnumber x(nbytes + 4);
  for (uint32_t i = 0; i < nbytes; ++i) x.data[i] = static_cast<unsigned char>(rng());
  if (nbytes) x.data[nbytes - 1] |= static_cast<unsigned char>(1 + rng() % 255);
  x.counted = 0;
  x.count();
  return x;
}

struct mpz_holder {
  mpz_t v;
  mpz_holder() { mpz_init(v); }
  explicit mpz_holder(const longnumber& x) {
    mpz_init(v);
    to_mpz(v, x);
  }
  ~mpz_holder() { mpz_clear(v); }
  mpz_holder(const mpz_holder&) = delete;
  mpz_holder& operator=(const mpz_holder&) = delete;
};

}  // namespace lonu_test
