// File cipher engines: chained block mode (family Feistel network and
// AES-256), counter mode with key development on up to four workers, the light
// stream, Threefish-1024 counter mode and chimera.  Every engine streams its
// input in chunks, writes through a sink and keeps no state between calls.
// The byte layouts are described in docs/formats.md ("File cipher bodies").
//
// Two levels:
//  - encipher_stream / decipher_stream work on a byte source and a byte sink,
//    so that callers can feed several files as one plaintext or append a body
//    behind a header of their own;
//  - encipher_file_block / decipher_file_block_at are the file entry points:
//    output to a temporary file beside the target, renamed only when complete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include <wx/string.h>

#include "common/secret_memory.h"

namespace ward {

class atomic_file;

// ---------------------------------------------------------------------------
// The cipher table: identifier, file-name suffix and engine.

enum class engine_kind {
  feistel_block,  // chained blocks through the family's Feistel network
  aes_block,      // chained 16-byte blocks through AES-256
  counter,        // key-developed counter blocks on workers
  light,          // light stream: key-developed counter blocks, one thread
  threefish,      // Threefish-1024 counter mode
  chimera,        // Threefish-1024 counter mode XOR the light block stream
};

// Half block, Feistel rounds and develop rounds an identifier's callers hand
// the engine; all zero where the table gives none.
struct engine_triple {
  int32_t half_block, rounds, develop_rounds;
  bool given() const { return half_block != 0; }
};

struct cipher_entry {
  const char* identifier;  // as it stands in headers and settings
  const char* suffix;      // appended to the plain file's name
  engine_kind kind;
  // Family identifier whose algorithm number drives the Feistel rounds and
  // key development (null for "aes" and "threefish").
  const char* family;
  engine_triple values;  // what the elliptic cipher writer hands the engine
  engine_triple lock;    // the legacy store lock's, where it differs
};

// The entry of an identifier (compared exactly), null when unknown.
const cipher_entry* find_cipher(const wxString& identifier);
// All entries, in table order; count through cipher_count().
const cipher_entry* cipher_table();
std::size_t cipher_count();

// ---------------------------------------------------------------------------
// Parameters as the callers hand them.

struct engine_params {
  int32_t rounds = 0;       // Feistel rounds (block and counter mode)
  int32_t round_param = 0;  // develop rounds of the round function / key development
  int32_t block_arg = 0;    // half block (Feistel), keystream block length (counter, light)
  int32_t chained = 1;      // blocks are always chained; kept for the callers' argument lists
  int workers = 4;          // counter mode: key-development workers, 1 to 4
  bool progress = false;    // progress display through the responder
  bool quiet = false;       // no messages; the caller reports from the status
};

enum class cipher_status {
  ok,
  unknown_cipher,  // identifier not in the table
  bad_params,      // key empty, block or rounds out of range, path too long
  no_input,        // input file missing or unreadable
  read_failed,     // input ended early or could not be read
  write_failed,    // output could not be written or put in place
  wrong_key,       // the body does not decipher (wrong key or damaged body)
  aborted,         // the user stopped the progress display
  failed,          // a family function reported failure
};

// ---------------------------------------------------------------------------
// Sources and sinks.

class byte_source {
 public:
  virtual ~byte_source();
  // Bytes this source yields from now on (-1 when unknown).
  virtual long long size() const = 0;
  // Up to n bytes; fewer only at the end or on failure.
  virtual std::size_t read(unsigned char* p, std::size_t n) = 0;
  virtual bool failed() const = 0;
  // Sources that hold their bytes in memory: the next n bytes (fewer at the
  // end; n is set to the count) where they lie, the source moving past them.
  // Others: null, nothing taken.
  virtual const unsigned char* take_held(std::size_t& n);
  // Sources that read at a place (a file): up to n bytes from `ahead` bytes
  // past the current position, without moving it and safe on several threads
  // at once (also beside pass); fewer only at the end or on failure.  pass(n)
  // then moves past n bytes.  Others: reads_at() false, read_at reads nothing.
  virtual bool reads_at() const { return false; }
  virtual std::size_t read_at(uint64_t ahead, unsigned char* p, std::size_t n) const;
  virtual void pass(uint64_t n);
};

// A file from an offset to its end.
class file_source : public byte_source {
 public:
  explicit file_source(const wxString& path, long long offset = 0);
  ~file_source() override;
  file_source(const file_source&) = delete;
  file_source& operator=(const file_source&) = delete;
  bool ok() const { return f_ != nullptr; }
  long long size() const override { return left_; }
  std::size_t read(unsigned char* p, std::size_t n) override;
  bool failed() const override { return failed_; }
  bool reads_at() const override { return f_ != nullptr && !failed_; }
  std::size_t read_at(uint64_t ahead, unsigned char* p, std::size_t n) const override;
  void pass(uint64_t n) override;

 private:
  std::FILE* f_ = nullptr;
  long long pos_ = 0, left_ = 0;  // file offset of the next byte, bytes from there
  bool failed_ = false;
};

// First one source, then another (a header file followed by a plain file).
class chain_source : public byte_source {
 public:
  chain_source(byte_source& first, byte_source& second) : a_(first), b_(second) {}
  long long size() const override;
  std::size_t read(unsigned char* p, std::size_t n) override;
  bool failed() const override { return a_.failed() || b_.failed(); }

 private:
  byte_source& a_;
  byte_source& b_;
};

// Bytes held in memory (not owned).
class memory_source : public byte_source {
 public:
  memory_source(const unsigned char* p, std::size_t n) : p_(p), left_(n) {}
  long long size() const override { return static_cast<long long>(left_); }
  std::size_t read(unsigned char* p, std::size_t n) override;
  bool failed() const override { return false; }
  const unsigned char* take_held(std::size_t& n) override;

 private:
  const unsigned char* p_;
  std::size_t left_;
};

class byte_sink {
 public:
  virtual ~byte_sink();
  virtual bool write(const unsigned char* p, std::size_t n) = 0;
  // Sinks that keep their bytes in memory of their own: where the next bytes
  // go, n set to how many fit there.  Bytes put in that room are written by
  // write() from where they lie, which then copies nothing.  Others: null.
  virtual unsigned char* room(std::size_t& n);
};

// An open stdio stream (for example a cipher file opened for appending).
class stdio_sink : public byte_sink {
 public:
  explicit stdio_sink(std::FILE* f) : f_(f) {}
  bool write(const unsigned char* p, std::size_t n) override;

 private:
  std::FILE* f_;
};

// Bytes gathered in memory; a secret_bytes buffer wipes what it leaves
// behind when it grows.
class memory_sink : public byte_sink {
 public:
  explicit memory_sink(secret_bytes& out) : out_(out) {}
  bool write(const unsigned char* p, std::size_t n) override;

 private:
  secret_bytes& out_;
};

// Bytes into a buffer of fixed size (not owned); a write past its end fails.
// Its room is the part not yet written.
class buffer_sink : public byte_sink {
 public:
  buffer_sink(unsigned char* p, std::size_t n) : p_(p), cap_(n) {}
  bool write(const unsigned char* p, std::size_t n) override;
  unsigned char* room(std::size_t& n) override;
  std::size_t size() const { return at_; }

 private:
  unsigned char* p_;
  std::size_t cap_, at_ = 0;
};

// The temporary file of an atomic replacement.  Every 8 MiB it starts the
// write-back of what it has written, so that the final sync finds little
// left to do.
class atomic_sink : public byte_sink {
 public:
  explicit atomic_sink(atomic_file& f) : f_(f) {}
  bool write(const unsigned char* p, std::size_t n) override;

 private:
  atomic_file& f_;
  long long written_ = 0, flushed_ = 0;
};

// ---------------------------------------------------------------------------
// Stream level.  Random bytes come from the random pool.  On any failure the
// sink may hold a partial body; decipher_stream writes nothing before the key
// check has passed.

cipher_status encipher_stream(const wxString& identifier, const unsigned char* key,
                              int32_t keylen, const engine_params& params, byte_source& in,
                              byte_sink& out);
cipher_status decipher_stream(const wxString& identifier, const unsigned char* key,
                              int32_t keylen, const engine_params& params, byte_source& in,
                              byte_sink& out);

// Body length for a plaintext of n bytes (-1 for bad parameters).
long long cipher_body_size(const wxString& identifier, const engine_params& params, long long n);

// ---------------------------------------------------------------------------
// File level.

// Enciphers plain into target (created beside it and renamed when complete).
cipher_status encipher_file(const wxString& plain, const wxString& target,
                            const wxString& identifier, const unsigned char* key,
                            int32_t keylen, const engine_params& params);
// Deciphers cipher from offset to its end into target, likewise.
cipher_status decipher_file(long long offset, const wxString& cipher, const wxString& target,
                            const wxString& identifier, const unsigned char* key,
                            int32_t keylen, const engine_params& params);

// Output name of the stream engines ("vlight", "vlightx", "threefish",
// "chimera"): the cipher name without a final "_ciph" or ".ciph", else
// without the engine's suffix; otherwise the Threefish engines refuse (false)
// and the light stream cuts three characters after a warning.
bool stream_output_name(const std::string& cipher_path, const cipher_entry& entry,
                        std::string& out, bool quiet);

// Longest plain path (in bytes) that encipher_file_block takes.
constexpr std::size_t max_path_block = 398;
constexpr std::size_t max_path_counter = 598;

}  // namespace ward

// Enciphers the file at path (local multibyte encoding) into path + the
// identifier's suffix.  Nonzero on success.
int encipher_file_block(const std::string& path, const unsigned char* key, int32_t keylen,
                        int32_t rounds, int32_t round_param, int32_t block_arg, int32_t chained,
                        const wxString& identifier, int progress);

// Deciphers cipher_path from offset to its end.  The block and counter
// engines write out_path; the stream engines name their output from the
// cipher path (stream_output_name).  Nonzero on success.
int decipher_file_block_at(long long offset, const std::string& cipher_path,
                           const std::string& out_path, const unsigned char* key, int32_t keylen,
                           int32_t rounds, int32_t round_param, int32_t block_arg,
                           int32_t chained, const wxString& identifier, int progress);
