/*
 * Turns a text case line into a call of one bytmix function and hands back its result and output
 * bytes. A caller parses the line first, which fills a name, a list of numbers, a block and an
 * optional key, then passes these to the runner, which finds the function by comparing the name
 * down one chain. The block is both input and output: in-place functions write through a pointer
 * into it, while a newly allocated result is copied over it and freed. The call's own return value
 * travels in rc, so a refused call can be told from an unknown name.
 */
#include "cases.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "bytmix/bytmix.h"

namespace bytmix_test {

bool parse_case(const std::string& line, std::string& name, std::vector<long>& args, bytes& in,
                bytes& key) {
  // std::getline yields no empty last part, so "bytrot 2 :" with nothing after the colon gives one
  // part and fails the size test. Parts after the third are ignored.
  std::vector<std::string> parts;
  std::stringstream ss(line);
  std::string part;
  while (std::getline(ss, part, ':')) parts.push_back(part);
  if (parts.size() < 2) return false;
  std::stringstream head(parts[0]);
  if (!(head >> name)) return false;
  args.clear();
  // Reading stops at the first token that is not a number; what follows it in the head is dropped
  // without an error.
  long v;
  while (head >> v) args.push_back(v);
  in = unhex(parts[1]);
  key = parts.size() > 2 ? unhex(parts[2]) : bytes();
  return true;
}

namespace {
// A number missing from the case line reads as 0, so a short line still runs.
long arg(const std::vector<long>& a, size_t i) { return i < a.size() ? a[i] : 0; }

// Expansion result (S bytes) into the block.
int take(unsigned char* p, long S, bytes& block) {
  // A null result leaves the block as the input was and gives rc 0.
  if (!p) return 0;
  // S must be the length the call was asked for, because that many bytes are read from p. The copy
  // has to come before the free.
  block.assign(p, p + S);
  std::free(p);
  return 1;
}
}  // namespace

bool run_case(const std::string& n, const std::vector<long>& a, bytes& b, const bytes& key,
              int& rc) {
  const int32_t L = static_cast<int32_t>(b.size());
  // p points into b's own storage. take() may reallocate that storage, so p is not to be used
  // after it.
  unsigned char* p = b.data();
  const unsigned char* k = key.empty() ? nullptr : key.data();
  const int32_t K = static_cast<int32_t>(key.size());
  // Factors are written in tenths because a case line holds whole numbers only: 25 reaches
  // bytadd_f as 2.5.
  const int32_t r = static_cast<int32_t>(arg(a, 0));
  if (n == "int_add") rc = int_add(L, p, r);
  else if (n == "int_add_offset") rc = int_add_offset(L, p, arg(a, 0), arg(a, 1));
  else if (n == "bytmix_a") rc = bytmix_a(L, p, p, r);
  else if (n == "bytadd") rc = bytadd(L, p, p, r);
  else if (n == "bytmult") rc = bytmult(L, p, p, r);
  else if (n == "bytperm") rc = bytperm(L, p, p, r);
  else if (n == "bytrot") rc = bytrot(L, p, r);
  else if (n == "bytadd_a") rc = bytadd_a(L, p, p, r, arg(a, 1), arg(a, 2));
  else if (n == "bytmult_a") rc = bytmult_a(L, p, p, r, arg(a, 1), arg(a, 2));
  else if (n == "bytadd_f") rc = bytadd_f(L, p, p, r, arg(a, 1), arg(a, 2) / 10.0);
  else if (n == "oneway_k") rc = oneway_k(L, p, p, r);
  else if (n == "oneway_m") rc = oneway_m(L, p, p, r);
  else if (n == "longblock_mix") rc = longblock_mix(L, p, p, r, arg(a, 1), arg(a, 2) / 10.0);
  else if (n == "develop_a") rc = develop_a(p, L, r);
  else if (n == "develop_b") rc = develop_b(p, L, r);
  else if (n == "develop_c") rc = develop_c(p, L, r);
  else if (n == "develop_ad") rc = develop_ad(p, L, r);
  else if (n == "develop_e") rc = develop_e(p, L, r);
  else if (n == "develop_e2") rc = develop_e2(p, L, r);
  else if (n == "develop_x") rc = develop_x(p, L, r, arg(a, 1));
  else if (n == "develop_x5") rc = develop_x5(p, L, r, arg(a, 1));
  else if (n == "develop_o") rc = develop_o(p, L, r, arg(a, 1), arg(a, 2));
  else if (n == "develop_l") rc = develop_l(p, L, r, arg(a, 1), arg(a, 2), arg(a, 3));
  else if (n == "develop_ln") rc = develop_ln(p, L, r, arg(a, 1), arg(a, 2), arg(a, 3));
  else if (n == "develop_l2") rc = develop_l2(p, L, r);
  else if (n == "dev_longblock") rc = dev_longblock(p, L, arg(a, 0));
  else if (n == "dev_vlight") rc = dev_vlight(p, L, arg(a, 0));
  else if (n == "dev_vlight_f") rc = dev_vlight_f(p, L, arg(a, 0));
  else if (n == "dev_vlight_x") rc = dev_vlight_x(p, L, arg(a, 0), arg(a, 1) / 10.0f);
  else if (n == "develop_ln2") rc = develop_ln2(p, L, r, arg(a, 1), arg(a, 2), arg(a, 3));
  else if (n == "develop_ln2_thr") rc = develop_ln2_thr(p, L, r, arg(a, 1), arg(a, 2), arg(a, 3));
  else if (n == "develop_l_thr") rc = develop_l_thr(p, L, r, arg(a, 1), arg(a, 2), arg(a, 3));
  // k_develop_v4 rounds number tail_len: the key is split into XOR key
  // (first key_len bytes) and tail (the rest).
  else if (n == "k_develop_v4") {
    // With a 48-byte key and kx = 16, bytes 0 to 15 are the XOR key and the 32 bytes from k + 16
    // are the tail. kx must lie between 0 and K.
    const int32_t kx = static_cast<int32_t>(arg(a, 2));
    rc = k_develop_v4(L, p, kx, kx ? k : nullptr, K - kx, k ? k + kx : nullptr, r, arg(a, 1));
  } else if (n == "kbytmixx") rc = kbytmixx(L, p, p, r);
  else if (n == "kbytmix1_keyed") rc = kbytmix1_keyed(L, p, p, K, k);
  else if (n == "k_develop_b") rc = k_develop_b(p, L, k, K, r);
  else if (n == "bytmixmalloc_k1") rc = take(bytmixmalloc_k1(L, p, arg(a, 0)), arg(a, 0), b);
  else if (n == "bytmixmalloc_kx") rc = take(bytmixmalloc_kx(L, p, r, arg(a, 1)), arg(a, 1), b);
  else if (n == "bytmixmalloc_b") rc = take(bytmixmalloc_b(L, p, r, arg(a, 1)), arg(a, 1), b);
  else if (n == "bytmixmalloc_x") rc = take(bytmixmalloc_x(L, p, r, arg(a, 1), arg(a, 2)), arg(a, 2), b);
  else if (n == "bytmixmalloc_o")
    rc = take(bytmixmalloc_o(L, p, r, arg(a, 1), arg(a, 2), arg(a, 3)), arg(a, 2), b);
  else if (n == "develop_l_malloc") rc = take(develop_l_malloc(L, p, r, arg(a, 1)), arg(a, 1), b);
  // co_develop_*: the block is the state, the key the data.
  else if (n == "co_develop_l") rc = co_develop_l(p, L, k, K, r, arg(a, 1), arg(a, 2));
  else if (n == "co_develop_l2") rc = co_develop_l2(p, L, k, K, r);
  else if (n == "co_develop_ln2") rc = co_develop_ln2(p, L, k, K, r, arg(a, 1), arg(a, 2));
  // dofeistel s r number mask_len: the key is split into mask and round key.
  else if (n == "dofeistel") {
    // The mask comes first in the key: with K = 40 and M = 8, the round key is the 32 bytes from k
    // + 8. M = 0 passes a null mask.
    const int32_t M = static_cast<int32_t>(arg(a, 3));
    rc = dofeistel(L, K - M, p, p, k ? k + M : nullptr, r, arg(a, 1), M, M ? k : nullptr, arg(a, 2));
  } else if (n == "roundfun") {
    const int32_t M = static_cast<int32_t>(arg(a, 2));
    rc = roundfun(L, K - M, p, k ? k + M : nullptr, r, M, M ? k : nullptr, arg(a, 1));
  } else return false;
  // Reached for a known name even when its function returned 0.
  return true;
}

}  // namespace bytmix_test
