// Speed of the password cipher: enciphering a file into its "_ciph" file and
// deciphering it back, for "aes", "Vorta_lc", "A_erm_8x" and "threefish",
// beside the two passes a run is made of, measured alone in the same run:
// the file engine (enciphering or deciphering the body) and the MAC over the
// body.  The goal: each run within 1.25 times engine plus MAC.
//
// The plain file is 256 MB (WARD_BENCH_MB) in /dev/shm (WARD_BENCH_DIR), made
// once and removed at the end; WARD_BENCH_CIPHERS picks identifiers
// ("aes,threefish"), WARD_BENCH_REPEAT how often each pass runs (the fastest
// counts).  Stretch factor 40, camouflage on, as the dialog starts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include <wx/init.h>

#include "common/files.h"
#include "common/messages.h"
#include "common/responder.h"
#include "elliptic/elliptic.h"
#include "filecipher/filecipher.h"
#include "hashes/lonu_mac.h"
#include "longnumber/longnumber.h"
#include "tools/password_cipher.h"
#include "scratch_files.h"

namespace {

const char* const measured[] = {"aes", "Vorta_lc", "A_erm_8x", "threefish"};

using bench::file_mb;

bool chosen(const std::string& id) {
  const char* e = std::getenv("WARD_BENCH_CIPHERS");
  return !e || ("," + std::string(e) + ",").find("," + id + ",") != std::string::npos;
}

std::string scratch_dir() {
  static const std::string d = bench::make_scratch_dir("bench_password_cipher");
  return d;
}

wxString in_scratch(const std::string& name) {
  return wxString::FromUTF8((scratch_dir() + "/" + name).c_str());
}

const wxString& plain_file() {
  static wxString path = [] {
    const wxString p = in_scratch("plain");
    if (!bench::write_pattern_file(ward::path_bytes(p), file_mb() << 20, 1)) std::abort();
    return p;
  }();
  return path;
}

ell_domain& stretch_domain() {
  static ell_domain d = [] {
    ell_domain s;
    s.set_stretchdom_253();
    return s;
  }();
  return d;
}

// A key of K's shape: 512 bytes and two zero bytes.
longnumber key_number() {
  longnumber k;
  std::vector<unsigned char> b(514, 0);
  for (std::size_t i = 0; i < 512; ++i) b[i] = static_cast<unsigned char>(i * 73 + 5);
  b[511] |= 1;
  k.set_bytes(b.data(), static_cast<uint32_t>(b.size()));
  return k;
}

ward::engine_params engine_values(const ward::tools::ciph_algo& a) {
  ward::engine_params p;
  p.rounds = a.rounds;
  p.round_param = a.round_param;
  p.block_arg = a.block_arg;
  p.quiet = true;
  return p;
}

std::map<std::string, double> seconds;  // by label

// Each pass runs WARD_BENCH_REPEAT times (default 3); the fastest counts,
// since on a shared machine the slower ones measure the neighbours.
int repeats() {
  const char* e = std::getenv("WARD_BENCH_REPEAT");
  const int v = e ? std::atoi(e) : 3;
  return v > 0 ? v : 3;
}

template <typename F>
void timed(benchmark::State& s, const std::string& label, F run) {
  double best = 1e300;
  for (auto _ : s) {
    const auto t0 = std::chrono::steady_clock::now();
    if (!run()) s.SkipWithError("failed");
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  s.SetBytesProcessed(static_cast<int64_t>((file_mb() << 20) * s.iterations()));
  seconds[label] = best;
}

void engine_pass(benchmark::State& s, int pos, bool decipher) {
  const auto& a = ward::tools::ciph_algo_at(pos);
  const longnumber k = key_number();
  const wxString id = wxString::FromAscii(a.identifier), body = in_scratch("body");
  if (decipher &&
      ward::encipher_file(plain_file(), body, id, k.data, 512, engine_values(a)) !=
          ward::cipher_status::ok)
    s.SkipWithError("encipher failed");
  timed(s, std::string(a.identifier) + (decipher ? " engine decipher" : " engine encipher"), [&] {
    return decipher ? ward::decipher_file(0, body, in_scratch("back"), id, k.data, 512,
                                          engine_values(a)) == ward::cipher_status::ok
                    : ward::encipher_file(plain_file(), body, id, k.data, 512,
                                          engine_values(a)) == ward::cipher_status::ok;
  });
  ward::remove_file(in_scratch("back"));
}

void mac_pass(benchmark::State& s, int pos) {
  const auto& a = ward::tools::ciph_algo_at(pos);
  const longnumber k = key_number();
  const wxString body = in_scratch("body");
  if (ward::file_size(body) <= 0 &&
      ward::encipher_file(plain_file(), body, wxString::FromAscii(a.identifier), k.data, 512,
                          engine_values(a)) != ward::cipher_status::ok)
    s.SkipWithError("encipher failed");
  timed(s, std::string(a.identifier) + " MAC", [&] {
    longnumber mac;
    return get_lonu_mac(mac, body, k, static_cast<uint32_t>(a.block_arg),
                        wxString::FromAscii(a.mac_hash), false, 0);
  });
  ward::remove_file(body);
}

ward::tools::ciph_inputs inputs(int pos, const wxString& file) {
  ward::tools::ciph_inputs in;
  in.file = file;
  in.password = wxT("a password for the benchmark");
  in.domain = &stretch_domain();
  in.salt_hex = wxT("9c4e1b0a7d3f2e8c5a6b4d2f1e0c9b8a7f6e5d4c3b2a1908f7e6d5c4b3a29180");
  in.stretch = 40;
  in.pos = pos;
  in.camouflage = true;
  return in;
}

void password_run(benchmark::State& s, int pos, bool decipher) {
  const auto& a = ward::tools::ciph_algo_at(pos);
  const wxString cipher = plain_file() + wxT("_ciph");
  // Deciphering writes the plain file's name: it works on a copy.
  const wxString copy = in_scratch("copy"), copy_cipher = copy + wxT("_ciph");
  if (decipher && (ward::tools::encipher_ciph(inputs(pos, plain_file())) !=
                       ward::tools::ciph_outcome::written ||
                   !ward::rename_file(cipher, copy_cipher)))
    s.SkipWithError("encipher failed");
  timed(s, std::string(a.identifier) + (decipher ? " run decipher" : " run encipher"), [&] {
    return (decipher ? ward::tools::decipher_ciph(inputs(pos, copy_cipher), nullptr)
                     : ward::tools::encipher_ciph(inputs(pos, plain_file()))) ==
           ward::tools::ciph_outcome::written;
  });
  for (const wxString& f : {cipher, copy, copy_cipher}) ward::remove_file(f);
}

}  // namespace

int main(int argc, char** argv) {
  wxInitializer toolkit;
  plain_file();  // made before anything is timed
  gui_ready = 1;
  // Messages and progress displays are dropped, questions answered "no".
  ward::silent_responder quiet;
  ward::set_responder(&quiet);
  for (const char* id : measured) {
    if (!chosen(id)) continue;
    const int pos = ward::tools::find_ciph_algo(wxString::FromAscii(id));
    const std::string name(id);
    for (benchmark::internal::Benchmark* b :
         {benchmark::RegisterBenchmark(("engine_encipher/" + name).c_str(), engine_pass, pos, false),
          benchmark::RegisterBenchmark(("engine_decipher/" + name).c_str(), engine_pass, pos, true),
          benchmark::RegisterBenchmark(("mac/" + name).c_str(), mac_pass, pos),
          benchmark::RegisterBenchmark(("run_encipher/" + name).c_str(), password_run, pos, false),
          benchmark::RegisterBenchmark(("run_decipher/" + name).c_str(), password_run, pos, true)})
      b->Iterations(repeats())->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();

  std::printf("\nSeconds on a %zu MB file in %s, best of %d (stretch 40, camouflage on):\n",
              file_mb(), scratch_dir().c_str(), repeats());
  for (const char* id : measured) {
    const std::string n(id);
    if (!seconds.count(n + " run encipher")) continue;
    const double mac = seconds[n + " MAC"];
    const double enc = seconds[n + " engine encipher"], dec = seconds[n + " engine decipher"];
    const double renc = seconds[n + " run encipher"], rdec = seconds[n + " run decipher"];
    std::printf("  %-10s engine enc %8.2f  dec %8.2f  MAC %8.2f  | run enc %8.2f (%.2fx)  "
                "run dec %8.2f (%.2fx)\n",
                id, enc, dec, mac, renc, renc / (enc + mac), rdec, rdec / (dec + mac));
  }
  ward::set_responder(nullptr);
  return bench::remove_scratch_dir(scratch_dir()) ? 0 : 1;
}
