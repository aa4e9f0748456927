// Internals of the file cipher engines (progress, messages, chunked reading,
// the keystream generators of the counter and stream engines), and below
// them the helpers shared by the store locks, the compound cipher files and
// the MAC files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/string.h>
#include <wx/thread.h>

#include "common/files.h"
#include "common/responder.h"
#include "common/secure.h"
#include "filecipher/filecipher.h"

namespace ward::fc {

// Bytes handled per read; a multiple of every block length used.
constexpr std::size_t chunk_bytes = 1u << 20;
// Zero bytes enciphered ahead of the plaintext in the counter and stream
// formats; deciphered, they must be zero again (the key check).
constexpr std::size_t check_bytes = 16;

// Messages unless the run is quiet; texts pass the translation lookup.
void say(const engine_params& p, const char* text, int seconds);
void news(const engine_params& p, const char* text);

// Progress in whole percent of `total` bytes, shown when asked for; the
// cancel request is read at every chunk (common/cancel.h).
class progress_meter {
 public:
  progress_meter(const engine_params& p, bool enciphering, long long total);
  // false when the user stopped the run.
  bool advance(long long bytes);

 private:
  std::unique_ptr<progress_notice> shown_;
  long long total_, done_ = 0;
  int last_ = -1;
};

// Work on one chunk: the n bytes at `in` (fewer than the chunk size only in
// the last chunk; in a chunk buffer or where a source that holds its bytes
// in memory keeps them), last set when nothing follows; the result goes to
// buf (in itself, another chunk buffer or the sink's room, each with room
// for a whole chunk); sets how many bytes from buf's start to write.
using chunk_work = std::function<cipher_status(const unsigned char* in, unsigned char* buf,
                                               std::size_t n, bool last, std::size_t& emit)>;
// Streams total bytes (-1: to the end) of in through work in chunks of cap
// bytes, in order, reading ahead and writing behind on two workers (from a
// source's memory into a sink's room, on the calling thread alone).
cipher_status pump(byte_source& in, long long total, byte_sink& out, std::size_t cap,
                   const chunk_work& work);

// Work on one chunk that may run on any worker, beside the work on other
// chunks: the n bytes at `in` (the chunk buffer itself, or where a source
// that holds its bytes in memory keeps them) from byte offset `offset` of the
// stream, `before` holding the `keep` bytes the stream had before them; the
// result goes to buf (a chunk buffer, or the sink's room); sets how many
// bytes from buf's start to write, at most n, and fewer only where the
// stream's bytes end.  A chunk read at its place is worked in parts, each a
// multiple of every block length but the last.
using spread_work = std::function<cipher_status(const unsigned char* in, unsigned char* buf,
                                                std::size_t n, uint64_t offset,
                                                const unsigned char* before, std::size_t& emit)>;
constexpr std::size_t max_spread_keep = 16;
// As pump, with work on up to `workers` chunks at once (1 to 4); the chunks
// are written in order on the calling thread, which then reports each
// chunk's byte count to advance (false: stopped by the user).  first_before:
// the `keep` (at most max_spread_keep) bytes taken as coming before the
// source.  A source that reads at a place is read by the workers (two or
// more), each its own chunk.
cipher_status pump_spread(byte_source& in, long long total, byte_sink& out, std::size_t cap,
                          int workers, std::size_t keep, const unsigned char* first_before,
                          const spread_work& work, const std::function<bool(long long)>& advance);

// Reads exactly n bytes unless the source ends; returns the count.
std::size_t read_full(byte_source& in, unsigned char* p, std::size_t n);

// Little-endian 64-bit word at p += n (no carry beyond the word).
inline void add_counter(unsigned char* p, uint64_t n) {
  uint64_t w = 0;
  for (int i = 7; i >= 0; --i) w = (w << 8) | p[i];
  w += n;
  for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(w >> (8 * i));
}

// Lets worker threads and lane threads run when no application object has
// initialised the toolkit (tests, tools).
void ensure_threads_ready();

// A joinable worker thread that runs one job.
class job_thread : public wxThread {
 public:
  explicit job_thread(std::function<void()> job)
      : wxThread(wxTHREAD_JOINABLE), job_(std::move(job)) {}

 protected:
  ExitCode Entry() override {
    job_();
    return nullptr;
  }

 private:
  std::function<void()> job_;
};

// Key bytes: the one secret-bytes type (locked, wiped on release).
using ward::secret_bytes;

// Takes a buffer from an expansion function (malloc'd), copies and wipes it.
bool take_expanded(unsigned char* p, std::size_t n, secret_bytes& out);

// A keystream of equal blocks from a secret initial value.
class keystream {
 public:
  virtual ~keystream();
  virtual std::size_t block_size() const = 0;
  // Bytes of the stored (enciphered) initial value at the start of the body.
  virtual std::size_t stored_size() const = 0;
  // Encipher: draw a fresh initial value and give its stored form.
  virtual bool seal(unsigned char* stored) = 0;
  // Decipher: recover the initial value from its stored form.
  virtual bool open(const unsigned char* stored) = 0;
  // count blocks from index first into out (count * block_size bytes).
  virtual bool fill(uint64_t first, std::size_t count, unsigned char* out) = 0;
  // out[i] = in[i] XOR keystream byte pos + i for i < n (in and out the same
  // or apart), on the calling thread; safe on several threads at once once
  // the stream is sealed or opened.
  virtual bool xor_at(uint64_t pos, const unsigned char* in, unsigned char* out,
                      std::size_t n) const = 0;
  // Chunks the stream may work on at once.
  virtual int workers() const = 0;
};


// Keystream of a counter, light, threefish or chimera entry; null with
// status set when the parameters do not fit.
std::unique_ptr<keystream> make_keystream(const cipher_entry& e, const unsigned char* key,
                                          int32_t keylen, const engine_params& p,
                                          cipher_status& status);

// One block function of the chained block engines, in place.
class block_fn {
 public:
  virtual ~block_fn() = default;
  virtual bool encipher(unsigned char* blk) = 0;
  virtual bool decipher(unsigned char* blk) = 0;
  // The chaining over n bytes (whole blocks of B) from in to out (the same
  // or apart): block by block here; a block function with a chaining of its
  // own over whole buffers (AES) gives the same bytes faster.
  virtual bool chain_encipher(std::size_t B, unsigned char* prev, const unsigned char* in,
                              unsigned char* out, std::size_t n);
  virtual bool chain_decipher(std::size_t B, unsigned char* prev, const unsigned char* in,
                              unsigned char* out, std::size_t n);
  // A function that spreads deciphers chunks on several threads at once:
  // decipher_after deciphers n bytes from in to out (the same or apart)
  // after the cipher block prev.
  virtual bool spreads() const { return false; }
  virtual bool decipher_after(const unsigned char*, const unsigned char*, unsigned char*,
                              std::size_t) const {
    return false;
  }
};
// AES-256 under a raw 32-byte key (the engine derives its key first).
std::unique_ptr<block_fn> aes_block_fn(const unsigned char* key32);
// The chaining of the block engines over n bytes (whole blocks of B) in
// place; prev is the previous cipher block, updated to the last one.
bool cbc_encipher(block_fn& f, std::size_t B, unsigned char* prev, unsigned char* buf,
                  std::size_t n);
bool cbc_decipher(block_fn& f, std::size_t B, unsigned char* prev, unsigned char* buf,
                  std::size_t n);

// The chained block engines.
cipher_status block_encipher(const cipher_entry& e, const unsigned char* key, int32_t keylen,
                             const engine_params& p, byte_source& in, byte_sink& out);
cipher_status block_decipher(const cipher_entry& e, const unsigned char* key, int32_t keylen,
                             const engine_params& p, byte_source& in, byte_sink& out);
long long block_body_size(const cipher_entry& e, const engine_params& p, long long n);

}  // namespace ward::fc

// ---------------------------------------------------------------------------
// Store locks, compound cipher files and MAC files

class longnumber;

namespace ward::lk {

// Paths longer than this many characters are refused.
constexpr std::size_t max_path_chars = 800;
// True (after the alert) when path is too long to be handled.
bool path_refused(const wxString& path);

// The key number's significant bytes, least significant first (recounted).
secret_bytes key_bytes(const longnumber& key);

// Engine values of the store locks by identifier (half block, Feistel
// rounds, develop rounds); 65, 4, 2 for any identifier not listed.
engine_params lock_params(const wxString& algo, int progress);

// The toolkit's message box with an OK button.
void alert_box(const char* text, const char* caption);

// Lowercase hex digits (1 to max_digits) into n; false for anything else.
bool parse_hex_number(const std::string& text, std::size_t max_digits, longnumber& n);

// Whole file into out when it holds at most limit bytes.
inline bool read_small_file(const wxString& path, std::size_t limit, std::string& out) {
  return ward::read_file(path, out, limit);
}
// Appends the bytes of path to an open stream.
bool copy_file_into(const wxString& path, std::FILE* out);

// The folder of a path ("." when it has none) and the path's last part.
wxString folder_of(const wxString& path);

}  // namespace ward::lk
