// Lane workers and the multi-lane one-way functions.  Each lane is a chained,
// pre-mixed copy of the buffer developed by a keyed lane mix; the lanes are
// XORed.  The threaded forms hand their lanes to the lane pool
// (lane_pool.cpp); the caller touches a lane only after the group's wait,
// which is the only synchronisation.  The lane classes run the same mixes
// for callers that want a thread of their own.

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <vector>

#include "bytmix/bytmix.h"
#include "common/secret_memory.h"
#include "bytmix/bytmix_internal.h"
#include "common/messages.h"


// Folds several in-place keyed mixes of one buffer into it by XOR. Pre-mixing a chain of copies
// comes first, on the calling thread, because a copy must be taken before its predecessor is
// developed. develop_ln2 then runs the lanes in turn, while the _thr forms pass closures through
// start_lane to a lane_group, wait, and read the status bytes the workers left. The buffer is
// overwritten last, so a return of 0 leaves it as it was. oneway_thr offers the same two mixes as
// a joinable thread.
oneway_thr::oneway_thr(int32_t length, unsigned char* source, unsigned char* destination,
                       int32_t rounds, uint32_t key, signed char subrounds, unsigned char* result,
                       unsigned char additive)
    : wxThread(wxTHREAD_JOINABLE), length_(length), source_(source), destination_(destination),
      rounds_(rounds), key_(key), subrounds_(subrounds), result_(result), additive_(additive) {}
oneway_thr::~oneway_thr() = default;
// The exit code is nullptr whatever happens, so the mix's status reaches the caller through
// *result_ alone. That byte and both arrays are borrowed and must outlive the thread.
wxThread::ExitCode oneway_thr::Entry() {
  *result_ = static_cast<unsigned char>(
      additive_ ? bytadd_a(length_, source_, destination_, rounds_, key_, subrounds_)
                : bytmult_a(length_, source_, destination_, rounds_, key_, subrounds_));
  return nullptr;
}

namespace ward::bytmix_detail {

namespace {
std::atomic<int> start_fault{-1};
std::atomic<int> start_count{0};
}  // namespace

// Makes start number n, counted from 0 after this call, be refused: with n = 2 two lanes start and
// the third fails. A negative n refuses none. The counter is shared by all callers of start_lane.
void set_thread_start_fault(int n) {
  start_count = 0;
  start_fault = n;
}

bool start_lane(lane_group& g, std::function<void()> fn) {
  int n = start_count++;
  bool refused = start_fault >= 0 && n == start_fault;
  // An injected refusal short-circuits, so fn never reaches the group and takes the same path as a
  // failed run.
  if (refused || !g.run(std::move(fn))) {
    show_message("Can't create the thread!", 3);
    return false;
  }
  return true;
}

}  // namespace ward::bytmix_detail

using ward::bytmix_detail::lane_group;
using ward::bytmix_detail::start_lane;

namespace {

// Lane i: copy of lane i-1 as pre-mixed, pre-mix (a + i, b + i).
void premix_lanes(std::vector<ward::wiped_bytes>& lanes, const unsigned char* buffer,
                  int32_t L, int32_t a, int32_t b) {
  const size_t n = static_cast<size_t>(L);
  for (size_t i = 0; i < lanes.size(); ++i) {
    lanes[i].resize(n);
    // Pre-mixes accumulate along the chain: lane 2 has had (a, b), (a + 1, b + 1) and (a + 2, b +
    // 2) applied. A one-byte buffer is copied without a pre-mix.
    std::memcpy(lanes[i].data(), i ? lanes[i - 1].data() : buffer, n);
    if (L > 1)
      int_add_offset(L, lanes[i].data(), static_cast<uint32_t>(a) + static_cast<uint32_t>(i),
                     static_cast<uint32_t>(b) + static_cast<uint32_t>(i));
  }
}

// Mixing steps of one lane (a keyed lane mix with sub-rounds 2).
uint64_t lane_steps(size_t n, int32_t rounds) {
  // Forward and backward passes take about n steps each and the walk 2n, hence 4n per round: n =
  // 1000 with 3 rounds gives 12000. Widening before the product keeps it from wrapping at 32 bits.
  return std::max<uint64_t>(1, static_cast<uint64_t>(rounds > 0 ? rounds : 0) * 4 * n);
}

}  // namespace

int develop_ln2(unsigned char* buffer, int32_t L, int32_t rounds, int32_t k, int32_t a, int32_t b) {
  if (k < 0) {
    show_message("allocation error  (0) in developln2", 5);
    return 0;
  }
  const size_t n = L > 0 ? static_cast<size_t>(L) : 0;
  std::vector<ward::wiped_bytes> lanes(static_cast<size_t>(k));
  premix_lanes(lanes, buffer, static_cast<int32_t>(n), a, b);
  const uint32_t a8 = static_cast<uint32_t>(a) & 0xff;
  ward::wiped_bytes acc(n);
  for (int32_t i = 0; i < k; ++i) {
    unsigned char* lane = lanes[static_cast<size_t>(i)].data();
    // Even lanes are multiplicative with key a8 + 6, which is not cut back to a byte: a = 250
    // gives 256, where develop_ln2_thr gives 0. The mixes refuse L below 2, so such a buffer fails
    // here when k > 0.
    int ok = (i & 1) ? bytadd_a(L, lane, lane, rounds, a8, 2)
                     : bytmult_a(L, lane, lane, rounds, a8 + 6, 2);
    if (!ok) {
      show_message("bytadd error in develop_ln2", 5);
      return 0;
    }
    xor_into(acc.data(), lane, n);
  }
  if (n) std::memcpy(buffer, acc.data(), n);
  return 1;
}

int develop_ln2_thr(unsigned char* buffer, int32_t L, int32_t rounds, int32_t k, int32_t a,
                    int32_t b) {
  if (k < 0) {
    show_message("allocation error  (0) in developln2", 5);
    return 0;
  }
  const size_t n = L > 0 ? static_cast<size_t>(L) : 0;
  std::vector<ward::wiped_bytes> lanes(static_cast<size_t>(k ? k : 1));
  premix_lanes(lanes, buffer, static_cast<int32_t>(n), a, b);
  if (k == 0) {
    if (n) std::memcpy(buffer, lanes[0].data(), n);
    return 1;
  }
  // One status byte per lane, so workers never write the same element. Neither vector is resized
  // once lanes start, which keeps the raw pointers in the closures valid.
  std::vector<unsigned char> results(static_cast<size_t>(k), 0);
  lane_group lanes_run(lane_steps(n, rounds));
  bool started = true;
  for (int32_t i = 0; i < k && started; ++i) {
    unsigned char* lane = lanes[static_cast<size_t>(i)].data();
    unsigned char* result = &results[static_cast<size_t>(i)];
    const bool odd = (i & 1) != 0;
    const uint32_t key = odd ? static_cast<uint32_t>(a) : (static_cast<uint32_t>(a) + 6) & 0xff;
    started = start_lane(lanes_run, [=] {
      *result = static_cast<unsigned char>(odd ? bytadd_a(L, lane, lane, rounds, key, 2)
                                               : bytmult_a(L, lane, lane, rounds, key, 2));
    });
  }
  // Needed even after a refused start, since lanes already running still write into lanes and
  // results, which die on return.
  lanes_run.wait();
  if (!started) return 0;
  ward::wiped_bytes acc(n);
  for (int32_t i = 0; i < k; ++i) {
    if (!results[static_cast<size_t>(i)]) return 0;
    xor_into(acc.data(), lanes[static_cast<size_t>(i)].data(), n);
  }
  if (n) std::memcpy(buffer, acc.data(), n);
  return 1;
}

// develop_l with its first pair (both keyed with a) on two workers and the
// later pairs for i = 1 .. ceil(paths / 2) - 1 on the calling thread.
int develop_l_thr(unsigned char* buffer, int32_t L, int32_t rounds, int32_t p, int32_t a,
                  int32_t b) {
  const size_t n = L > 0 ? static_cast<size_t>(L) : 0;
  ward::wiped_bytes A(buffer, n), B;
  if (L > 1) int_add_offset(L, A.data(), static_cast<uint32_t>(a), static_cast<uint32_t>(b));
  B.assign(A.data(), n);
  // B carries the pre-mix twice and A once, so the two lanes start from different bytes.
  if (L > 1) int_add_offset(L, B.data(), static_cast<uint32_t>(a), static_cast<uint32_t>(b));
  unsigned char ra = 0, rb = 0;
  unsigned char* pa = A.data();
  unsigned char* pb = B.data();
  const uint32_t key = static_cast<uint32_t>(a);
  lane_group pair(lane_steps(n, rounds));
  auto add = [=, &ra] { ra = static_cast<unsigned char>(bytadd_a(L, pa, pa, rounds, key, 2)); };
  auto mul = [=, &rb] { rb = static_cast<unsigned char>(bytmult_a(L, pb, pb, rounds, key, 2)); };
  if (!start_lane(pair, add)) return 0;
  if (!start_lane(pair, mul)) {
    // The additive worker may still be writing to A and ra on this stack frame.
    pair.wait();
    return 0;
  }
  pair.wait();
  if (!ra || !rb) {
    info_box("error mult in develop_l!");
    return 0;
  }
  ward::wiped_bytes R(A.data(), n);
  xor_into(R.data(), B.data(), n);
  const uint32_t a8 = static_cast<uint32_t>(a) & 0xff;
  // p = 6 gives 3, so i = 1 and 2 each add an additive and a multiplicative lane; p = 5 also gives
  // 3 but adds only the additive ones. For p up to 2 the first pair is the whole result.
  const int32_t pairs = p > 0 ? (p + 1) / 2 : 0;
  for (int32_t i = 1; i < pairs; ++i) {
    const uint32_t e = a8 + static_cast<uint32_t>(i);
    const uint32_t f = static_cast<uint32_t>(b + i) & 0xff;
    std::memcpy(A.data(), buffer, n);
    if (L > 1) int_add_offset(L, A.data(), e, f);
    // Taken before A is developed in place; B needs the pre-mixed bytes.
    std::memcpy(B.data(), A.data(), n);
    if (!bytadd_a(L, A.data(), A.data(), rounds, e, 2)) {
      info_box("error add in develop_l!");
      return 0;
    }
    xor_into(R.data(), A.data(), n);
    if (p % 2 == 0) {
      if (L > 1) int_add_offset(L, B.data(), e, f);
      if (!bytmult_a(L, B.data(), B.data(), rounds, e + 6, 2)) {
        info_box("error mult in develop_l!");
        return 0;
      }
      xor_into(R.data(), B.data(), n);
    }
  }
  std::memcpy(buffer, R.data(), n);
  return 1;
}
