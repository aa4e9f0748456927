// Signatures and verifications per second on every built-in domain (a
// 64-byte file hashed with "skein", so the curve work dominates), beside
// OpenSSL's ECDSA on brainpoolP256r1 and brainpoolP512r1 in the same run.
// Verification forms both multiples in one joint pass.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/ec.h>
#include <openssl/ecdsa.h>
#include <openssl/obj_mac.h>
#include <wx/init.h>

#include "common/messages.h"
#include "common/random_source.h"
#include "ellkeys/ell_keys.h"
#include "ellkeys/ell_sig.h"

namespace {

// Times signing and verifying of one small file on four domains, beside ECDSA in OpenSSL, and
// prints the time ratios. The benchmark argument is the link between the parts: it indexes this
// array, selects the domain in make_domain, and forms the "name/argument" keys under which
// ratio_reporter stores times and main looks them up. All signing and verifying runs share the
// file made by doc(), which main deletes last. main installs the random source before any
// benchmark runs, since the keys are generated inside them.
const char* const domain_names[] = {"p256r1", "stretchdom_253", "stretchdom_1024",
                                    "holmer_768_1"};

// Index 0 keeps the domain as constructed, which domain_names labels p256r1; the order here must
// follow that array.
ell_domain make_domain(int i) {
  ell_domain d;
  if (i == 1) d.set_stretchdom_253();
  if (i == 2) d.set_stretchdom_1024();
  if (i == 3) d.set_holmer_768_1();
  return d;
}

// The file is created on the first call and its path kept, so later calls cost only the test for
// an empty path.
const wxString& doc() {
  static wxString path;
  if (path.empty()) {
    char name[] = "/tmp/bench_ellkeys_XXXXXX";
    int fd = mkstemp(name);
    std::string text(64, 'w');
    if (fd >= 0) {
      if (write(fd, text.data(), text.size()) != (ssize_t)text.size()) perror("write");
      close(fd);
    }
    path = wxString::FromUTF8(name);
  }
  return path;
}

// The key is made outside the loop; reading and hashing the file are inside the timing along with
// the curve work.
void BM_sign(benchmark::State& st) {
  ell_domain d = make_domain((int)st.range(0));
  ell_privkey k = ell_privkey::generate(d, wxT("bench-1"), wxT("Bench"));
  longnumber r, s;
  for (auto _ : st) {
    // Set afresh for each call, so every signature starts from the same hash name.
    wxString h = wxT("skein");
    benchmark::DoNotOptimize(sign_file(doc(), d, k, r, s, h, 0, 0, nullptr));
  }
  st.SetLabel(domain_names[st.range(0)]);
  st.SetItemsProcessed(st.iterations());
}

void BM_verify(benchmark::State& st) {
  ell_domain d = make_domain((int)st.range(0));
  ell_privkey k = ell_privkey::generate(d, wxT("bench-1"), wxT("Bench"));
  longnumber r, s;
  wxString h = wxT("skein");
  // One signature is made before the loop, which then times verification alone.
  sign_file(doc(), d, k, r, s, h, 0, 0, nullptr);
  for (auto _ : st) {
    if (!verify_file_threaded(doc(), d, k.q, r, s, h, 0)) st.SkipWithError("rejected");
  }
  st.SetLabel(domain_names[st.range(0)]);
  st.SetItemsProcessed(st.iterations());
}

int curve_nid(int i) { return i == 0 ? NID_brainpoolP256r1 : NID_brainpoolP512r1; }

void BM_openssl_sign(benchmark::State& st) {
  EC_KEY* key = EC_KEY_new_by_curve_name(curve_nid((int)st.range(0)));
  EC_KEY_generate_key(key);
  // A fixed digest, the other 61 bytes zero: OpenSSL's figures contain no file reading or hashing,
  // unlike BM_sign and BM_verify. ECDSA uses only the leftmost 256 bits of it on the 256-bit
  // curve.
  unsigned char dg[64] = {1, 2, 3};
  for (auto _ : st) {
    ECDSA_SIG* sig = ECDSA_do_sign(dg, 64, key);
    benchmark::DoNotOptimize(sig);
    // ECDSA_do_sign hands over a new object each time, so allocation and release are part of the
    // timed work.
    ECDSA_SIG_free(sig);
  }
  EC_KEY_free(key);
  st.SetLabel(st.range(0) == 0 ? "OpenSSL brainpoolP256r1" : "OpenSSL brainpoolP512r1");
  st.SetItemsProcessed(st.iterations());
}

void BM_openssl_verify(benchmark::State& st) {
  EC_KEY* key = EC_KEY_new_by_curve_name(curve_nid((int)st.range(0)));
  EC_KEY_generate_key(key);
  unsigned char dg[64] = {1, 2, 3};
  ECDSA_SIG* sig = ECDSA_do_sign(dg, 64, key);
  for (auto _ : st) {
    // 1 means valid, 0 invalid and -1 an error, so the comparison with 1 catches both failures.
    if (ECDSA_do_verify(dg, 64, sig, key) != 1) st.SkipWithError("rejected");
  }
  ECDSA_SIG_free(sig);
  EC_KEY_free(key);
  st.SetLabel(st.range(0) == 0 ? "OpenSSL brainpoolP256r1" : "OpenSSL brainpoolP512r1");
  st.SetItemsProcessed(st.iterations());
}

// DenseRange includes both ends: 0 to 3 covers the four domains, 0 to 1 the two OpenSSL curves.
BENCHMARK(BM_sign)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_verify)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_openssl_sign)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_openssl_verify)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Console output plus the fastest repetition of each run, for the ratios.
class ratio_reporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> us;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration) continue;
      // Gives keys such as "BM_sign/0", without the "/real_time" that UseRealTime adds to the
      // printed name.
      const std::string name = r.run_name.function_name + "/" + r.run_name.args;
      const double t = r.GetAdjustedRealTime();
      if (!us.count(name) || t < us[name]) us[name] = t;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  wxInitializer init;
  gui_ready = 0;
  std::mt19937_64 rng(1);
  // Takes the low byte of each output of a generator with a fixed seed, so the byte sequence is
  // the same in every run. The lambda holds rng by reference, so rng must outlive every draw.
  ward::set_random_source([&rng] { return (unsigned char)rng(); });
  benchmark::Initialize(&argc, argv);
  ratio_reporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  std::printf("\nOpenSSL time / Wardlight time (above 1: Wardlight faster):\n");
  // Each row is our key, the OpenSSL key and the label. No curve sizes match beyond 256 bits: the
  // 768- and 1024-bit domains are set against the 512-bit curve.
  const char* pairs[][3] = {
      {"BM_sign/0", "BM_openssl_sign/0", "p256r1 sign / brainpoolP256r1 ECDSA sign"},
      {"BM_sign/1", "BM_openssl_sign/0", "stretchdom_253 sign / brainpoolP256r1 ECDSA sign"},
      {"BM_sign/3", "BM_openssl_sign/1", "holmer_768_1 sign / brainpoolP512r1 ECDSA sign"},
      {"BM_sign/2", "BM_openssl_sign/1", "stretchdom_1024 sign / brainpoolP512r1 ECDSA sign"},
      {"BM_verify/0", "BM_openssl_verify/0", "p256r1 verify / brainpoolP256r1 ECDSA verify"},
      {"BM_verify/3", "BM_openssl_verify/1", "holmer_768_1 verify / brainpoolP512r1 ECDSA verify"},
  };
  for (auto& p : pairs) {
    if (rep.us.count(p[0]) && rep.us.count(p[1]))
      std::printf("  %-52s %6.2f\n", p[2], rep.us[p[1]] / rep.us[p[0]]);
  }
  // If the filter ran neither BM_sign nor BM_verify, this call to doc() first creates the file and
  // then removes it.
  std::remove(doc().utf8_str().data());
  return 0;
}
