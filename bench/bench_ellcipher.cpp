// Speed of elliptic cipher files: MB/s of "Do Encipher" (the encipher route
// of the writer) and "Do Decipher" on a file of 256 MB (WARD_BENCH_MB says
// otherwise) for "aes", "Vorta_lc" and "A_erm_8x", beside the file engine
// alone (ward::encipher_file / decipher_file with the same engine values and
// a key of the same length) in the same run.  Files live in /dev/shm
// (WARD_BENCH_DIR says otherwise) and are removed at the end; the ratios are
// printed after the table.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <wx/init.h>

#include "common/files.h"
#include "common/messages.h"
#include "common/responder.h"
#include "ellcipher_bench.h"
#include "ellcipher/ellcipher.h"
#include "filecipher/filecipher.h"
#include "session/process_state.h"
#include "session/session_state.h"
#include "scratch_files.h"

namespace {

const char* const ids[] = {"aes", "Vorta_lc", "A_erm_8x"};

using bench::file_mb;

std::string scratch_dir() {
  static const std::string d = bench::make_scratch_dir("bench_ellcipher");
  return d;
}

wxString wx(const std::string& s) { return wxString::FromUTF8(s.c_str()); }

// The plain file, in a folder of its own (the decipher restores beside the
// cipher file).
std::string plain_file() {
  static const std::string path = [] {
    const std::string dir = scratch_dir() + "/plain";
    mkdir(dir.c_str(), 0700);
    const std::string p = dir + "/document.bin";
    if (!bench::write_pattern_file(p, file_mb() << 20, 7)) std::abort();
    return p;
  }();
  return path;
}


std::map<std::string, double> rates;  // MB/s by label

ward::engine_params params_of(const wxString& id) {
  ward::ellcipher::engine_values v;
  ward::ellcipher::find_engine_values(id, v);
  ward::engine_params p;
  p.rounds = v.rounds;
  p.round_param = v.develop_rounds;
  p.block_arg = v.half_block;
  p.quiet = true;
  return p;
}

std::string cipher_path(const char* id) { return scratch_dir() + "/cipher_" + id; }

// The writer's route: a cipher file to the session's own key.
bool write_ours(const char* id) {
  return bench::write_to_own_key(id, wx(plain_file()), wx(cipher_path(id)));
}

// A key as long as the writer's (the x coordinate on p256r1).
std::vector<unsigned char> peer_key() {
  std::vector<unsigned char> k(32);
  for (std::size_t i = 0; i < k.size(); ++i) k[i] = static_cast<unsigned char>(i * 73 + 5);
  return k;
}

void timed(benchmark::State& s, const std::string& label, const std::function<bool()>& run,
           const std::function<void()>& after = nullptr) {
  double seconds = 0;
  for (auto _ : s) {
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = run();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!ok) s.SkipWithError("failed");
    s.PauseTiming();
    if (after) after();
    s.ResumeTiming();
  }
  const double bytes = static_cast<double>(file_mb() << 20) * static_cast<double>(s.iterations());
  s.SetBytesProcessed(static_cast<int64_t>(bytes));
  rates[label] = bytes / 1e6 / seconds;
}

void encipher_ours(benchmark::State& s, const char* id) {
  timed(s, std::string(id) + " encipher elliptic", [id] { return write_ours(id); });
}

void decipher_ours(benchmark::State& s, const char* id) {
  if (!write_ours(id)) s.SkipWithError("encipher failed");
  const std::string restored = scratch_dir() + "/document.bin";
  timed(s, std::string(id) + " decipher elliptic", [&] {
    bench::decipher_bench_session session;
    session.field = wx(cipher_path(id));
    session.OnDoDecipher();
    return ward::file_size(wx(restored)) == static_cast<long long>(file_mb() << 20);
  }, [&] { std::remove(restored.c_str()); });
  std::remove(cipher_path(id).c_str());
}

void encipher_engine(benchmark::State& s, const char* id) {
  const auto key = peer_key();
  const wxString w = wxString::FromAscii(id);
  timed(s, std::string(id) + " encipher engine", [&] {
    return ward::encipher_file(wx(plain_file()), wx(cipher_path(id) + ".engine"), w, key.data(),
                               (int32_t)key.size(), params_of(w)) == ward::cipher_status::ok;
  });
}

void decipher_engine(benchmark::State& s, const char* id) {
  const auto key = peer_key();
  const wxString w = wxString::FromAscii(id);
  const std::string cipher = cipher_path(id) + ".engine", back = scratch_dir() + "/engine_back";
  if (!ward::file_exists(wx(cipher)) &&
      ward::encipher_file(wx(plain_file()), wx(cipher), w, key.data(), (int32_t)key.size(),
                          params_of(w)) != ward::cipher_status::ok)
    s.SkipWithError("encipher failed");
  timed(s, std::string(id) + " decipher engine", [&] {
    return ward::decipher_file(0, wx(cipher), wx(back), w, key.data(), (int32_t)key.size(),
                               params_of(w)) == ward::cipher_status::ok;
  }, [&] { std::remove(back.c_str()); });
  std::remove(cipher.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  wxInitializer toolkit;
  // Every window answered at once (boxes confirmed, questions "no"): the
  // figures are the files'.
  ward::silent_responder quiet;
  ward::responder_scope no_windows{&quiet};
  gui_ready = 1;
  current_domain.set_p256r1();
  domain_list.clear();
  domain_list.add(current_domain, 0);
  current_privkey = ell_privkey::generate(current_domain, wxT("bench-1"), wxT("Bench"));
  ward::session::activity_check_scope always_active{[] { return true; }};
  plain_file();  // written before anything is timed

  for (const char* id : ids) {
    benchmark::RegisterBenchmark((std::string("encipher_engine/") + id).c_str(), encipher_engine, id)
        ->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark((std::string("encipher_elliptic/") + id).c_str(), encipher_ours, id)
        ->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark((std::string("decipher_engine/") + id).c_str(), decipher_engine, id)
        ->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark((std::string("decipher_elliptic/") + id).c_str(), decipher_ours, id)
        ->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();

  std::printf("\nMB/s on a %zu MB file in %s:\n", file_mb(), scratch_dir().c_str());
  for (const auto& [label, mbs] : rates) std::printf("  %-28s %9.1f\n", label.c_str(), mbs);
  std::printf("Time ratios (elliptic file / engine alone):\n");
  for (const char* id : ids)
    for (const char* way : {"encipher", "decipher"}) {
      auto a = rates.find(std::string(id) + " " + way + " elliptic");
      auto b = rates.find(std::string(id) + " " + way + " engine");
      if (a != rates.end() && b != rates.end())
        std::printf("  %-10s %s  %.2f\n", id, way, b->second / a->second);
    }
  return bench::remove_scratch_dir(scratch_dir()) ? 0 : 1;
}
