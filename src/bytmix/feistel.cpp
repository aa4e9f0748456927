// Round function and balanced Feistel network of the family.
//
// Encipher, s rounds: (L, R) -> (R, L XOR F(R)); decipher: (L, R) ->
// (R XOR F(L), L); no swap after the last round.  F is the same in every round.

#include <cstring>
#include <utility>

#include "bytmix/bytmix.h"
#include "common/secret_memory.h"
#include "bytmix/bytmix_internal.h"

namespace {
// Enciphers or deciphers one block of even length, the sign of s giving the direction. In each
// round dofeistel gives a copy of one half to roundfun, which picks a one-way function by number,
// and XORs the result into the other half. Numbers 18 and 19 lay out their input with round_work;
// the others accepted go to k_develop_v4. The _named functions first turn an identifier into the
// number. No state is kept between calls, and a failed round ends the call before output is
// written.
typedef unsigned char u8;

// W = (half + mask) mod 256 || round key || i mod 256 up to max(Z, h + K) bytes.
ward::wiped_bytes round_work(int32_t h, const u8* half, int32_t K, const u8* key, int32_t Z,
                           int32_t M, const u8* mask) {
  if (K < 0 || !key) K = 0;
  const uint32_t hk = static_cast<uint32_t>(h + K);
  // With h = 8, K = 4 and Z = 20 the half fills bytes 0 to 7, the key bytes 8 to 11, and bytes 12
  // to 19 get the values 12 to 19. With h + K of 20 or more there is no filling.
  const uint32_t S = static_cast<uint32_t>(Z) > hk ? static_cast<uint32_t>(Z) : hk;
  ward::wiped_bytes W(S);
  for (int32_t i = 0, j = 0; i < h; ++i) {
    if (M > 0 && mask) {
      W[static_cast<size_t>(i)] = static_cast<u8>(half[i] + mask[j]);
      // A mask shorter than the half is repeated from its start; the rest of a longer one is not
      // used.
      if (++j == M) j = 0;
    } else {
      W[static_cast<size_t>(i)] = half[i];
    }
  }
  if (K) std::memcpy(W.data() + h, key, static_cast<size_t>(K));
  for (uint32_t i = hk; i < S; ++i) W[i] = static_cast<u8>(i);
  return W;
}
}  // namespace

int kbytmixx_feistel(int32_t h, const unsigned char* half, unsigned char* output, int32_t K,
                     const unsigned char* roundkey, int32_t count, int32_t Z, int32_t M,
                     const unsigned char* mask) {
  ward::wiped_bytes W = round_work(h, half, K, roundkey, Z, M, mask);
  ward::wiped_bytes D(W.size());
  if (!kbytmixx(static_cast<int32_t>(W.size()), W.data(), D.data(), count)) {
    info_box("warning, something wrong in kbytmixx");
    return 0;
  }
  // The h bytes are taken K / 2 into the result, so they straddle the place where half and key
  // met: h = 8 and K = 4 give bytes 2 to 9. This stays inside the h + K bytes. On failure output
  // is not touched.
  std::memcpy(output, D.data() + (K > 0 ? K / 2 : 0), static_cast<size_t>(h));
  return 1;
}

int kdevelop_b_v3(int32_t h, unsigned char* half, int32_t K, const unsigned char* roundkey,
                  int32_t rounds, int32_t Z, int32_t M, const unsigned char* mask) {
  ward::wiped_bytes W = round_work(h, half, K, roundkey, Z, M, mask);
  if (!develop_b(W.data(), static_cast<int32_t>(W.size()), rounds)) {
    info_box("warning, something wrong in develop_b");
    return 0;
  }
  // Same K / 2 offset as in kbytmixx_feistel, but the result replaces half itself, which keeps its
  // old value if develop_b fails.
  std::memcpy(half, W.data() + (K > 0 ? K / 2 : 0), static_cast<size_t>(h));
  return 1;
}

// A round without any key material (no round key and no mask) would encipher
// with a public permutation; it is refused.  Number 6 develops only the half
// and the mask; without a mask the round key takes the mask's place.
int roundfun(int32_t h, int32_t K, unsigned char* half, const unsigned char* roundkey, int32_t r,
             int32_t M, const unsigned char* mask, uint32_t number) {
  const bool has_mask = M > 0 && mask;
  const bool has_key = K > 0 && roundkey;
  // These numbers are refused here even though k_develop_v4 itself accepts 12 and 14.
  if (number == 12 || number == 14 || number == 17 || number > 20) {
    info_box("Error: unknown algorithm number in roundfun!");
    return 0;
  }
  if (!has_mask && !has_key) {
    info_box("Error: no key for the round function!");
    return 0;
  }
  ward::wiped_bytes key;
  if (has_key) key.assign(roundkey, static_cast<size_t>(K));
  const u8* kp = has_key ? key.data() : nullptr;
  // The length drops to 0 together with the pointer, so that the K / 2 output offset is 0 too when
  // there is no round key.
  const int32_t kl = has_key ? K : 0;
  if (number == 18) {
    ward::wiped_bytes out(static_cast<size_t>(h > 0 ? h : 0));
    if (!kbytmixx_feistel(h, half, out.data(), kl, kp, r, 20, M, mask)) return 0;
    std::memcpy(half, out.data(), out.size());
    return 1;
  }
  if (number == 19) {
    if (!kdevelop_b_v3(h, half, kl, kp, r, 20, M, mask)) {
      info_box("error in kdevelop_b_v3");
      return 0;
    }
    return 1;
  }
  // Numbers 20 and 13 run as 9 and 10 of k_develop_v4. Changing this mapping changes F, and blocks
  // enciphered before would no longer decipher.
  uint32_t kd = number;
  if (number == 20) kd = 9;
  if (number == 13) kd = 10;
  int ok;
  if (kd == 6)
    ok = has_mask ? k_develop_v4(h, half, M, mask, 0, nullptr, r, 6)
                  : k_develop_v4(h, half, kl, kp, 0, nullptr, r, 6);
  else
    ok = k_develop_v4(h, half, has_mask ? M : 0, has_mask ? mask : nullptr, kl, kp, r, kd);
  if (!ok) {
    info_box("error in k_develop_v4");
    return 0;
  }
  return 1;
}

int dofeistel(int32_t n, int32_t K, const unsigned char* input, unsigned char* output,
              const unsigned char* roundkey, int32_t s, int32_t r, int32_t M,
              const unsigned char* mask, uint32_t number) {
  if (n < 2) {
    info_box("block too small");
    return 0;
  }
  if (n % 2) {  // an odd byte would stay in clear
    info_box("ERROR\nblocklen must be even!!!");
    return 0;
  }
  // Only the low byte of s counts, read as signed: 3 enciphers three rounds, -3 or 253 deciphers
  // three. The range is thus -128 to 127.
  const int rounds = static_cast<signed char>(static_cast<u8>(s));
  // Zero rounds count as success, but output is not written. This also holds for s = 256.
  if (rounds == 0) return 1;
  const size_t h = static_cast<size_t>(n / 2);
  // Both halves are copied before anything is written, so input and output may be the same buffer.
  ward::wiped_bytes Lh(input, h), Rh(input + h, h), F(h);
  auto round_value = [&](const ward::wiped_bytes& x) {
    // roundfun overwrites its argument, so it gets a copy; the half itself is still needed
    // unchanged as part of the next pair.
    F.assign(x.data(), h);
    return roundfun(static_cast<int32_t>(h), K, F.data(), roundkey, r, M, mask, number);
  };
  const int count = rounds > 0 ? rounds : -rounds;
  for (int i = 0; i < count; ++i) {
    if (rounds > 0) {
      if (!round_value(Rh)) {
        info_box("roundfun ERROR!");
        return 0;
      }
      xor_into(Lh.data(), F.data(), h);
      std::swap(Lh, Rh);  // (R, L XOR F(R))
    } else {
      // Deciphering starts from (R, L XOR F(R)). Its left half is the old R, so the same F(R)
      // comes out again and the XOR cancels it, giving back (L, R).
      if (!round_value(Lh)) {
        info_box("roundfun ERROR!");
        return 0;
      }
      xor_into(Rh.data(), F.data(), h);
      std::swap(Lh, Rh);  // (R XOR F(L), L)
    }
  }
  std::memcpy(output, Lh.data(), h);
  std::memcpy(output + h, Rh.data(), h);
  return 1;
}

int dofeistel_named(int32_t n, int32_t K, const unsigned char* input, unsigned char* output,
                    const unsigned char* roundkey, int32_t s, int32_t r, const wxString& identifier) {
  uint32_t number = algo_number(identifier);
  // A number above 1000 is treated as an unknown identifier and ends the call with 0.
  if (number > 1000) return 0;
  return dofeistel(n, K, input, output, roundkey, s, r, 0, nullptr, number);
}

int dofeistel_named_b(int32_t n, int32_t K, const unsigned char* input, unsigned char* output,
                      const unsigned char* roundkey, int32_t s, int32_t r, int32_t M,
                      const unsigned char* mask, const wxString& identifier) {
  uint32_t number = algo_number(identifier);
  if (number > 1000) return 0;
  return dofeistel(n, K, input, output, roundkey, s, r, M, mask, number);
}

int roundfun_named(int32_t h, int32_t K, unsigned char* half, const unsigned char* roundkey,
                   int32_t r, int32_t M, const unsigned char* mask, const wxString& identifier) {
  // Same lookup as in the dofeistel variants, for a single application of F to half in place.
  uint32_t number = algo_number(identifier);
  if (number > 1000) return 0;
  return roundfun(h, K, half, roundkey, r, M, mask, number);
}
