// Signing and verifying a 1 MB document on the default domain (p256r1):
// the whole signature (SHA-512 of the file, fresh ephemeral multiple), the
// signature with a precalculated value (hash and a few operations mod q), and
// the verification (hash and two multiples, one on a worker).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <wx/init.h>

#include "common/messages.h"
#include "common/random_source.h"
#include "ellkeys/ell_keys.h"
#include "ellkeys/ell_sig.h"

namespace {

struct setup {
  wxInitializer init;
  std::mt19937_64 rng{42};
  ell_domain dom;
  ell_privkey key;
  wxString doc;
  setup() {
    gui_ready = 0;
    ward::set_random_source([this] { return static_cast<unsigned char>(rng()); });
    key = ell_privkey::generate(dom, wxT("bench"), wxT("Bench"));
    const std::string path = "/tmp/ward_bench_signing_1mb.bin";
    std::vector<unsigned char> bytes(1000000);
    for (auto& b : bytes) b = static_cast<unsigned char>(rng());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    doc = wxString::FromUTF8(path.c_str());
  }
};

setup& env() {
  static setup s;
  return s;
}

void BM_sign_1mb(benchmark::State& st) {
  setup& e = env();
  for (auto _ : st) {
    longnumber r, s;
    wxString h = wxT("sha4");
    benchmark::DoNotOptimize(sign_file(e.doc, e.dom, e.key, r, s, h, 0, 0, nullptr));
  }
  st.SetBytesProcessed(st.iterations() * 1000000);
}

void BM_sign_1mb_precalculated(benchmark::State& st) {
  setup& e = env();
  for (auto _ : st) {
    st.PauseTiming();
    ell_sig_precalc ctx;
    ctx.make_ephemeral(e.dom, 0);
    st.ResumeTiming();
    longnumber r, s;
    wxString h = wxT("sha4");
    benchmark::DoNotOptimize(ctx.sign_file(e.doc, e.dom, e.key, r, s, h));
  }
  st.SetBytesProcessed(st.iterations() * 1000000);
}

void BM_verify_1mb(benchmark::State& st) {
  setup& e = env();
  longnumber r, s;
  wxString h = wxT("sha4");
  sign_file(e.doc, e.dom, e.key, r, s, h, 0, 0, nullptr);
  for (auto _ : st)
    benchmark::DoNotOptimize(verify_file_threaded(e.doc, e.dom, e.key.q, r, s, h, 0));
  st.SetBytesProcessed(st.iterations() * 1000000);
}

BENCHMARK(BM_sign_1mb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_sign_1mb_precalculated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_verify_1mb)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
