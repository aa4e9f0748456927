// Speed of the file cipher engines: MB/s per identifier enciphering and
// deciphering a file (256 MB unless WARD_BENCH_MB says otherwise; the family's
// Feistel identifiers 4 MB unless WARD_BENCH_FAMILY_MB says otherwise); "aes"
// in memory (its chaining over a buffer, and the whole engine between memory
// buffers) beside OpenSSL's EVP AES-256-CBC over a buffer of the same size in
// the same run, and in turn with it at every iteration; the counter modes,
// "threefish" and "chimera" with 1 and 4 workers; and 100 MiB round trips
// checked byte for byte.  The ratios are printed after the table.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "cipher_rows.h"
#include "common/files.h"
#include "filecipher/filecipher.h"
#include "filecipher/filecipher_internal.h"
#include "scratch_files.h"

namespace {

using bench::cipher_row;
// The in-memory benchmarks take rows[0] as the "aes" row, and the ratio lines in main look for
// labels that begin with that id. If another row came first, those lines would find no match and
// would not be printed.
const auto& rows = bench::cipher_rows;

using bench::env_mb;

// The family's Feistel block ciphers run at a few MB/s; they are measured on
// a smaller file (WARD_BENCH_FAMILY_MB, default 4) so that a run ends.
bool is_family_block(const cipher_row& r) {
  // The entry found is dereferenced at once, so each id in the rows must be one that find_cipher
  // knows.
  return ward::find_cipher(wxString::FromAscii(r.id))->kind == ward::engine_kind::feistel_block;
}

// The result is in units of 2^20 bytes, since callers shift it left by 20: 256 gives 268,435,456
// bytes. Without a row it is the ordinary size, which the OpenSSL and in-memory runs use.
std::size_t file_mb(const cipher_row* r = nullptr) {
  if (r && is_family_block(*r)) return env_mb("WARD_BENCH_FAMILY_MB", 4);
  return env_mb("WARD_BENCH_MB", 256);
}

// A fixed key, so that every run does the same work: the bytes begin 5, 78, 151, 224, 41. As 73 is
// odd, each value occurs once in every 256 bytes, and the second half repeats the first.
std::vector<unsigned char> key_bytes() {
  std::vector<unsigned char> k(512);
  for (std::size_t i = 0; i < k.size(); ++i) k[i] = static_cast<unsigned char>(i * 73 + 5);
  return k;
}

// The directory is made at the first call and keeps its name for the whole process; main removes
// it through the same function at the end.
std::string scratch_dir() {
  static const std::string d = bench::make_scratch_dir("bench_filecipher");
  return d;
}

// A plain file of the given size, written once.
std::string plain_file(std::size_t bytes) {
  // Keyed by size, so all rows of one size read the same file, while the 100 MiB round trips get
  // their own unless the sizes agree.
  static std::map<std::size_t, std::string> made;
  auto it = made.find(bytes);
  if (it != made.end()) return it->second;
  std::string path = scratch_dir() + "/plain_" + std::to_string(bytes);
  // Without its input no measurement means anything, so a failed write ends the process; the path
  // is recorded only once the file is written.
  if (!bench::write_pattern_file(path, bytes, 1)) std::abort();
  made[bytes] = path;
  return path;
}

// Filled by the benchmarks and read by main. The labels are also the lookup keys of the ratio
// lines, so their spelling must agree with the strings there. A repeated benchmark overwrites its
// entry, and the last run counts.
std::map<std::string, double> rates;  // MB/s by label

// Enciphering and deciphering both take their parameters from here, which keeps the two directions
// of a row in agreement.
ward::engine_params params_of(const cipher_row& r, int workers) {
  ward::engine_params p;
  p.rounds = r.rounds;
  p.round_param = r.round_param;
  p.block_arg = r.block_arg;
  p.workers = workers;
  p.quiet = true;
  return p;
}

// Times one direction of an engine from file to file. The rate counts plain bytes in both
// directions, so the two figures can be compared.
void run_cipher(benchmark::State& s, const cipher_row& r, int workers, bool decipher) {
  const std::size_t bytes = file_mb(&r) << 20;
  const std::string plain = plain_file(bytes);
  const std::string cipher = scratch_dir() + "/cipher_" + r.id;
  const std::string back = scratch_dir() + "/back_" + r.id;
  const auto key = key_bytes();
  ward::engine_params p = params_of(r, workers);
  wxString id = wxString::FromAscii(r.id);
  // Deciphering needs a file to read, so one is enciphered first, outside the timed loop and with
  // the same key and parameters.
  if (decipher &&
      ward::encipher_file(wxString::FromUTF8(plain), wxString::FromUTF8(cipher), id, key.data(),
                          512, p) != ward::cipher_status::ok)
    s.SkipWithError("encipher failed");
  double seconds = 0;
  for (auto _ : s) {
    // Wall time is summed by hand, because the table needs it after the run and because CPU time
    // of this thread would leave out work done on worker threads.
    auto t0 = std::chrono::steady_clock::now();
    ward::cipher_status st =
        decipher ? ward::decipher_file(0, wxString::FromUTF8(cipher), wxString::FromUTF8(back),
                                       id, key.data(), 512, p)
                 : ward::encipher_file(wxString::FromUTF8(plain), wxString::FromUTF8(cipher),
                                       id, key.data(), 512, p);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (st != ward::cipher_status::ok) s.SkipWithError("engine failed");
  }
  s.SetBytesProcessed(static_cast<int64_t>(bytes * s.iterations()));
  // Only single-worker runs get a suffix: "threefish encipher" is the run with 4 workers and
  // "threefish encipher 1 worker" its counterpart in the ratio lines.
  std::string label = std::string(r.id) + (decipher ? " decipher" : " encipher") +
                      (workers == 1 ? " 1 worker" : "");
  // The sizes are powers of two but the rate is in units of 10^6 bytes: 256 MB handled in 0.1 s
  // gives 268,435,456 / 1e6 / 0.1 = 2684.4.
  rates[label] = static_cast<double>(bytes * s.iterations()) / 1e6 / seconds;
  std::remove(back.c_str());
  if (!decipher) std::remove(cipher.c_str());
}

// OpenSSL's CBC over a whole buffer from the context's IV, into `to` (in
// place when it is the same buffer).
bool evp_pass(EVP_CIPHER_CTX* ctx, const std::vector<unsigned char>& from,
              std::vector<unsigned char>& to) {
  const std::size_t bytes = from.size();
  // EVP_CipherUpdate takes its length as an int, so larger buffers go in steps of 1 GiB: 2.5 GiB
  // becomes 1, 1 and 0.5. A step is a whole number of 16-byte blocks and the callers turn padding
  // off, so output keeps pace with input and one offset serves both buffers.
  for (std::size_t done = 0; done < bytes; done += std::size_t{1} << 30) {
    const int part = static_cast<int>(std::min(bytes - done, std::size_t{1} << 30));
    int out = 0;
    if (EVP_CipherUpdate(ctx, to.data() + done, &out, from.data() + done, part) != 1) return false;
  }
  return true;
}
bool evp_pass(EVP_CIPHER_CTX* ctx, std::vector<unsigned char>& buf) { return evp_pass(ctx, buf, buf); }

// OpenSSL EVP AES-256-CBC over a buffer of the file's size, in place.
void raw_cbc(benchmark::State& s, int enc) {
  const std::size_t bytes = file_mb() << 20;
  std::vector<unsigned char> buf(bytes, 0x5a);
  unsigned char key[32] = {1, 2, 3}, iv[16] = {};
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  // An enc of 1 encrypts and 0 decrypts. The key is set here, before the clock starts, so its
  // expansion is not part of the rate.
  EVP_CipherInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key, iv, enc);
  // With padding on, a decrypting update would hold back the last block. The buffer is a whole
  // number of blocks, so nothing is left over without it.
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  double seconds = 0;
  for (auto _ : s) {
    auto t0 = std::chrono::steady_clock::now();
    // The context is not reset between iterations: each pass carries on from the last chaining
    // value and works on the previous output. The amount of work stays the same.
    if (!evp_pass(ctx, buf)) s.SkipWithError("EVP failed");
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(buf.data());
  }
  EVP_CIPHER_CTX_free(ctx);
  s.SetBytesProcessed(static_cast<int64_t>(bytes * s.iterations()));
  rates[enc ? "openssl cbc encrypt" : "openssl cbc decrypt"] =
      static_cast<double>(bytes * s.iterations()) / 1e6 / seconds;
}

// The "aes" engine's block function and chaining over the same buffer (the
// engine's cipher work without its streaming).
void aes_chain_memory(benchmark::State& s, int enc) {
  const std::size_t bytes = file_mb() << 20;
  std::vector<unsigned char> buf(bytes, 0x5a);
  unsigned char key[32] = {1, 2, 3};
  // Made once before timing, as the OpenSSL context is in raw_cbc, so that neither rate includes
  // this setup.
  auto fn = ward::fc::aes_block_fn(key);
  double seconds = 0;
  for (auto _ : s) {
    // Every pass starts its chain from a zero block, whatever the previous call left in the array.
    unsigned char prev[16] = {};
    auto t0 = std::chrono::steady_clock::now();
    // The buffer is worked on in place. When deciphering it was never enciphered, so the result
    // has no meaning; only the time of the pass matters here.
    const bool ok = enc ? ward::fc::cbc_encipher(*fn, 16, prev, buf.data(), bytes)
                        : ward::fc::cbc_decipher(*fn, 16, prev, buf.data(), bytes);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!ok) s.SkipWithError("chaining failed");
    benchmark::DoNotOptimize(buf.data());
  }
  s.SetBytesProcessed(static_cast<int64_t>(bytes * s.iterations()));
  rates[enc ? "aes chaining encipher" : "aes chaining decipher"] =
      static_cast<double>(bytes * s.iterations()) / 1e6 / seconds;
}

// An engine from one memory buffer into another of the file's size (no
// file system in the way; the engine works into the sink's room where it
// can), the body enciphered once beforehand.
class engine_in_memory {
 public:
  // The buffers are sized from bytes_, which therefore has to be declared before them, as members
  // are initialized in order of declaration. The enciphered body gets 4096 spare bytes for
  // whatever the engine adds to the plain data.
  engine_in_memory(const cipher_row& r, int workers)
      : bytes_(file_mb() << 20), plain_(bytes_), body_(bytes_ + 4096), back_(bytes_),
        key_(key_bytes()), p_(params_of(r, workers)), id_(wxString::FromAscii(r.id)) {
    for (std::size_t i = 0; i < bytes_; ++i) plain_[i] = static_cast<unsigned char>(i * 29 + 3);
    // This first pass fills body_ and body_size_, so a later pass(true) has input even if the
    // benchmark itself never enciphers.
    ok_ = pass(false);
  }
  // Runs the engine once in either direction: plain_ into body_, or body_ into back_. The result
  // is false when the engine reports anything but ok.
  bool pass(bool decipher) {
    ward::cipher_status st;
    if (decipher) {
      ward::memory_source in(body_.data(), body_size_);
      ward::buffer_sink out(back_.data(), back_.size());
      st = ward::decipher_stream(id_, key_.data(), 512, p_, in, out);
    } else {
      ward::memory_source in(plain_.data(), bytes_);
      ward::buffer_sink out(body_.data(), body_.size());
      st = ward::encipher_stream(id_, key_.data(), 512, p_, in, out);
      // The body can be longer than the plain data and shorter than its buffer, so deciphering
      // must be given the length actually written.
      body_size_ = out.size();
    }
    return st == ward::cipher_status::ok;
  }
  bool ready() const { return ok_; }
  // Meaningful only after pass(true); until then back_ still holds the zeros it was created with.
  bool round_trip() const { return back_ == plain_; }
  std::size_t bytes() const { return bytes_; }

 private:
  std::size_t bytes_;
  std::vector<unsigned char> plain_, body_, back_;
  std::vector<unsigned char> key_;
  ward::engine_params p_;
  wxString id_;
  std::size_t body_size_ = 0;
  bool ok_ = false;
};

// The constructor enciphers before the loop, so that pass is not timed, and its failure skips the
// benchmark.
void in_memory(benchmark::State& s, const cipher_row& r, int workers, bool decipher) {
  engine_in_memory e(r, workers);
  if (!e.ready()) s.SkipWithError("encipher failed");
  const std::size_t bytes = e.bytes();
  double seconds = 0;
  for (auto _ : s) {
    auto t0 = std::chrono::steady_clock::now();
    const bool ok = e.pass(decipher);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!ok) s.SkipWithError("engine failed");
  }
  // The comparison comes after the loop to keep it out of the time, and so it checks the output of
  // the last pass. Enciphering is judged by its status alone.
  if (decipher && !e.round_trip()) s.SkipWithError("round trip differs");
  s.SetBytesProcessed(static_cast<int64_t>(bytes * s.iterations()));
  rates[std::string(r.id) + (decipher ? " decipher in memory" : " encipher in memory") +
        (workers == 1 ? " 1 worker" : "")] =
      static_cast<double>(bytes * s.iterations()) / 1e6 / seconds;
}

// The "aes" engine between memory buffers and OpenSSL's EVP AES-256-CBC over
// a buffer of the same size, in place and from one buffer into another (the
// engine's own work: its input stays), in turn at every iteration; the ratios
// printed are of the fastest pass of each (above 1: the engine faster), so
// that a shared machine's load falls on all alike.
std::map<std::string, double> paired;  // ratio by label

void aes_beside_openssl(benchmark::State& s, bool decipher) {
  engine_in_memory e(rows[0], 4);
  if (!e.ready()) s.SkipWithError("encipher failed");
  // The in-place pass overwrites raw; the pass into apart then reads raw and leaves it unchanged.
  std::vector<unsigned char> raw(e.bytes(), 0x5a), apart(e.bytes());
  unsigned char raw_key[32] = {1, 2, 3}, iv[16] = {};
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_CipherInit_ex(ctx, EVP_aes_256_cbc(), nullptr, raw_key, iv, decipher ? 0 : 1);
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  // Starting values far above any real time, so that the first iteration replaces them.
  double ours = 1e30, peer = 1e30, peer_apart = 1e30;
  for (auto _ : s) {
    auto t0 = std::chrono::steady_clock::now();
    // Null cipher and key with a direction of -1 keep what the context has and set only the IV
    // again. Each OpenSSL pass thus starts a new chain, and this small cost is counted in its
    // time.
    bool peer_ok = EVP_CipherInit_ex(ctx, nullptr, nullptr, nullptr, iv, -1) == 1 &&
                   evp_pass(ctx, raw);
    auto t1 = std::chrono::steady_clock::now();
    peer_ok = peer_ok && EVP_CipherInit_ex(ctx, nullptr, nullptr, nullptr, iv, -1) == 1 &&
              evp_pass(ctx, raw, apart);
    auto t2 = std::chrono::steady_clock::now();
    const bool ok = e.pass(decipher);
    auto t3 = std::chrono::steady_clock::now();
    if (!peer_ok) s.SkipWithError("EVP failed");
    if (!ok) s.SkipWithError("engine failed");
    // The minimum is kept rather than the sum, since a pass disturbed by other load only gets
    // longer. With fastest passes of 0.2 s for OpenSSL and 0.1 s for the engine the ratio is 2.0.
    peer = std::min(peer, std::chrono::duration<double>(t1 - t0).count());
    peer_apart = std::min(peer_apart, std::chrono::duration<double>(t2 - t1).count());
    ours = std::min(ours, std::chrono::duration<double>(t3 - t2).count());
    benchmark::DoNotOptimize(raw.data());
    benchmark::DoNotOptimize(apart.data());
  }
  EVP_CIPHER_CTX_free(ctx);
  if (decipher && !e.round_trip()) s.SkipWithError("round trip differs");
  // Each iteration handles the buffer three times: OpenSSL in place, OpenSSL into the other
  // buffer, and the engine.
  s.SetBytesProcessed(static_cast<int64_t>(3 * e.bytes() * s.iterations()));
  s.counters["ratio"] = peer / ours;
  s.counters["ratio_apart"] = peer_apart / ours;
  const std::string label = std::string("aes ") + (decipher ? "decipher" : "encipher") + " in memory / openssl";
  paired[label + ", fastest of each"] = peer / ours;
  paired[label + " into another buffer, fastest of each"] = peer_apart / ours;
}

// 100 MiB enciphered and deciphered, compared byte for byte.
void round_trip_100(benchmark::State& s, const cipher_row& r) {
  // This size is fixed at 104,857,600 bytes, whatever the environment variables say.
  const std::size_t bytes = std::size_t{100} << 20;
  const std::string plain = plain_file(bytes);
  const std::string cipher = scratch_dir() + "/rt_cipher", back = scratch_dir() + "/rt_back";
  const auto key = key_bytes();
  ward::engine_params p = params_of(r, 4);
  wxString id = wxString::FromAscii(r.id);
  for (auto _ : s) {
    // Deciphering is tried only if enciphering succeeded; a failure of either also keeps the
    // comparison loop from running.
    bool ok = ward::encipher_file(wxString::FromUTF8(plain), wxString::FromUTF8(cipher), id,
                                  key.data(), 512, p) == ward::cipher_status::ok &&
              ward::decipher_file(0, wxString::FromUTF8(cipher), wxString::FromUTF8(back), id,
                                  key.data(), 512, p) == ward::cipher_status::ok;
    std::FILE* a = std::fopen(plain.c_str(), "rb");
    std::FILE* b = std::fopen(back.c_str(), "rb");
    std::vector<unsigned char> x(1 << 20), y(1 << 20);
    std::size_t total = 0;
    while (ok && a && b) {
      // Both files are read in step, 1 MiB at a time. Unequal counts reveal a difference in
      // length, and the loop ends when both reads return nothing, here after 100 full reads.
      std::size_t n = std::fread(x.data(), 1, x.size(), a), m = std::fread(y.data(), 1, y.size(), b);
      if (n != m || std::memcmp(x.data(), y.data(), n) != 0) ok = false;
      total += n;
      if (n == 0) break;
    }
    if (a) std::fclose(a);
    if (b) std::fclose(b);
    // The total catches what the loop cannot: if a file did not open it stays 0, and two files cut
    // short at the same place would otherwise compare equal.
    if (!ok || total != bytes) s.SkipWithError("100 MiB round trip differs");
  }
  s.SetBytesProcessed(static_cast<int64_t>(2 * bytes * s.iterations()));
  std::remove(cipher.c_str());
  std::remove(back.c_str());
}

// The identifiers whose keystream runs on the workers.
bool has_workers(const cipher_row& r) {
  const ward::engine_kind k = ward::find_cipher(wxString::FromAscii(r.id))->kind;
  return k == ward::engine_kind::counter || k == ward::engine_kind::threefish ||
         k == ward::engine_kind::chimera;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("openssl_aes256_cbc_encrypt", raw_cbc, 1)
      ->Iterations(3)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("aes_chain_encipher", aes_chain_memory, 1)
      ->Iterations(3)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("aes_encipher_memory", in_memory, rows[0], 4, false)
      ->Iterations(3)->Unit(benchmark::kMillisecond);
  // Five iterations instead of three give the fastest-pass figures more chances of an undisturbed
  // pass.
  for (bool dec : {false, true})
    benchmark::RegisterBenchmark(dec ? "aes_decipher_memory_beside_openssl"
                                     : "aes_encipher_memory_beside_openssl",
                                 aes_beside_openssl, dec)
        ->Iterations(5)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("openssl_aes256_cbc_decrypt", raw_cbc, 0)
      ->Iterations(3)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("aes_chain_decipher", aes_chain_memory, 0)
      ->Iterations(3)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("aes_decipher_memory", in_memory, rows[0], 4, true)
      ->Iterations(3)->Unit(benchmark::kMillisecond);
  // One iteration per row, as each passes over a whole file. Rows whose keystream runs on workers
  // get a further run with one worker, which supplies the divisor for the scaling ratios.
  for (const cipher_row& r : rows) {
    for (bool dec : {false, true})
      benchmark::RegisterBenchmark((std::string(dec ? "decipher/" : "encipher/") + r.id).c_str(),
                                   run_cipher, r, 4, dec)
          ->Iterations(1)->Unit(benchmark::kMillisecond);
    if (has_workers(r))
      benchmark::RegisterBenchmark((std::string("encipher_1_worker/") + r.id).c_str(), run_cipher,
                                   r, 1, false)
          ->Iterations(1)->Unit(benchmark::kMillisecond);
    if (std::string(r.id) == "threefish")
      for (int w : {4, 1})
        benchmark::RegisterBenchmark(
            (std::string("encipher_memory_") + std::to_string(w) + "_worker/" + r.id).c_str(),
            in_memory, r, w, false)
            ->Iterations(3)->Unit(benchmark::kMillisecond);
  }
  for (const cipher_row& r : rows)
    if (std::string(r.id) == "aes" || std::string(r.id) == "V_cnt_1c")
      benchmark::RegisterBenchmark((std::string("round_trip_100MiB/") + r.id).c_str(),
                                   round_trip_100, r)
          ->Iterations(1)->Unit(benchmark::kMillisecond);

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();

  std::printf("\nMB/s on a %zu MB file in %s, the Feistel identifiers on %zu MB (key 512 "
              "bytes; 4 workers unless said):\n",
              file_mb(), scratch_dir().c_str(), env_mb("WARD_BENCH_FAMILY_MB", 4));
  for (const auto& [label, mbs] : rates) std::printf("  %-28s %9.1f\n", label.c_str(), mbs);
  // Prints a line only when both labels were measured, so a run narrowed by a benchmark filter
  // leaves out the ratios it cannot form.
  auto ratio = [](const char* a, const char* b) {
    auto x = rates.find(a), y = rates.find(b);
    if (x != rates.end() && y != rates.end())
      std::printf("  %-28s / %-24s = %.2f\n", a, b, x->second / y->second);
  };
  std::printf("Ratios:\n");
  ratio("aes chaining encipher", "openssl cbc encrypt");
  ratio("aes chaining decipher", "openssl cbc decrypt");
  ratio("aes encipher in memory", "openssl cbc encrypt");
  ratio("aes decipher in memory", "openssl cbc decrypt");
  ratio("aes encipher", "openssl cbc encrypt");
  ratio("aes decipher", "openssl cbc decrypt");
  for (const auto& [label, x] : paired) std::printf("  %-55s = %.2f\n", label.c_str(), x);
  ratio("threefish encipher in memory", "threefish encipher in memory 1 worker");
  // Four workers against one: a value of 4.00 would mean that the speed grew in full proportion to
  // the workers.
  for (const char* id : {"V_cnt_1c", "V_cnt_1d", "A_erm_8x", "threefish", "chimera"})
    ratio((std::string(id) + " encipher").c_str(), (std::string(id) + " encipher 1 worker").c_str());
  // The exit status tells whether the scratch directory could be removed, not whether the
  // benchmarks succeeded.
  return bench::remove_scratch_dir(scratch_dir()) ? 0 : 1;
}
