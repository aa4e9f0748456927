// Skein-1024-1024 of files, plain and keyed (Skein-MAC), and as numbers.
#include <sys/stat.h>

#include <cstring>
#include <memory>

#include "common/files.h"
#include "common/messages.h"
#include "common/responder.h"
#include "common/secure.h"
#include "hashes/file_rules.h"
#include "hashes/skein.h"
#include "longnumber/longnumber.h"

namespace {

using namespace ward::hashes;

constexpr uint32_t wrapper_buffer = 4000;
// Reads of an open stream's MAC: large enough that each read is one call.
constexpr uint32_t stream_buffer = 1u << 16;
constexpr uint32_t state_bits = 1024;
constexpr uint32_t digest_bytes = 128;
// Application-modal, hides itself at the end, no abort button.
constexpr long progress_style = 6;

void empty_digest(uint8_t* digest) {
  skein_ctx ctx;
  skein_ctx_prepare(&ctx, state_bits);
  skein_init(&ctx, state_bits);
  skein_final(&ctx, digest);
}

// The digest after a feed that ended with rc (0: whole), then the state
// wiped; 5 when finalizing fails.
int finish_digest(skein_ctx& ctx, uint8_t* digest, int rc) {
  if (rc == 0 && skein_final(&ctx, digest) != 0) {
    show_message(tr("skein finalizing error"), 5);
    rc = 5;
  }
  ward::wipe(&ctx, sizeof ctx);
  return rc;
}

}  // namespace

// Opened first and read before anything is decided: an unreadable file is a
// failure, never the digest of the empty message, and a file whose size the
// system does not know (size 0, content behind it) is hashed by what it holds.
// Nothing left after skip (or a skip beyond the end) gives the digest of the
// empty message with a warning.  Progress moves in whole percent of the W
// whole chunks, and only for W > 10.
int skein_hash_file(const wxString& file_name, uint8_t* digest, int32_t skip,
                    uint32_t buffer_size, uint8_t verbose) {
  if (!ward::file_exists(file_name)) {
    if (verbose) show_message(tr("file to hash does not exist!\nDo Nothing."), 3);
    return 5;
  }
  if (skip < 0) skip = 0;
  if (buffer_size == 0) buffer_size = wrapper_buffer;
  file_ptr f(open_for_hashing(ward::path_bytes(file_name).c_str()));
  struct stat st;
  if (!f || fstat(fileno(f.get()), &st) != 0) {
    info_box(tr("could not open file"));
    return 1;
  }
  const bool skipped = skip_leading(f.get(), skip);
  const int first = skipped ? std::getc(f.get()) : EOF;
  if (std::ferror(f.get())) {
    info_box(tr("could not read enough bytes from file!"));
    return 2;
  }
  if (first == EOF) {
    if (verbose)
      show_message(tr("Warning:\ndetermine hash of empty (or near empty) file? \nreturning dummy!"), 2);
    empty_digest(digest);
    return 3;
  }
  std::ungetc(first, f.get());
  std::unique_ptr<ward::progress_notice> progress;
  if (verbose)
    progress = ward::current_responder().progress(tr("Hashing Progress"), tr("Skein Hashing......"),
                                                  100, progress_style);
  const uint64_t total = st.st_size > skip ? static_cast<uint64_t>(st.st_size) : skip;
  skein_ctx ctx;
  skein_ctx_prepare(&ctx, state_bits);
  skein_init(&ctx, state_bits);
  const uint64_t whole = (total - static_cast<uint64_t>(skip)) / buffer_size;
  const bool advance = verbose && whole > 10;
  uint64_t k = 0, shown = 0;
  int rc = feed_chunks(f.get(), buffer_size, [&](const uint8_t* p, size_t n) {
    skein_update(&ctx, p, n);
    if (advance) {
      const uint64_t value = k * 100 / whole;
      if (value > shown) {
        shown = value;
        progress->update(static_cast<int>(value > 100 ? 100 : value));
      }
    }
    ++k;
  });
  progress.reset();
  return finish_digest(ctx, digest, rc);
}

int skein_mac_file(const char* path, uint8_t* digest, uint32_t key_length, const uint8_t* key,
                   int32_t skip, uint32_t buffer_size) {
  file_ptr f;
  const int opened = open_and_skip(path, skip, f);
  if (opened != 0) return opened;
  return skein_mac_stream(f.get(), digest, key_length, key, buffer_size);
}

int skein_mac_stream(std::FILE* f, uint8_t* digest, uint32_t key_length, const uint8_t* key,
                     uint32_t buffer_size) {
  skein_ctx ctx;
  skein_ctx_prepare(&ctx, state_bits);
  skein_mac_init(&ctx, key, key_length, state_bits);
  int rc = feed_chunks(f, buffer_size,
                       [&ctx](const uint8_t* p, size_t n) { skein_update(&ctx, p, n); });
  return finish_digest(ctx, digest, rc);
}

namespace {

bool skein_number(longnumber& result, int rc, const uint8_t* digest, bool verbose) {
  if (rc == 0 || rc == 3) {
    digest_to_number(result, digest, digest_bytes);
    return true;
  }
  report_file_result(rc, verbose);
  return false;
}

}  // namespace

bool get_lonu_hash_skein(longnumber& result, const wxString& file_name, uint8_t verbose,
                         int32_t skip) {
  result.resize(digest_bytes + 1, 0);
  std::string path;
  if (!accept_file_name(file_name, verbose != 0, path)) return false;
  uint8_t digest[digest_bytes];
  const int rc = skein_hash_file(file_name, digest, skip, wrapper_buffer, verbose);
  return skein_number(result, rc, digest, verbose != 0);
}

bool get_lonu_mac_skein(longnumber& result, const wxString& file_name, uint32_t key_length,
                        const uint8_t* key, uint8_t verbose, int32_t skip) {
  result.resize(digest_bytes + 1, 0);
  std::string path;
  if (!accept_file_name(file_name, verbose != 0, path)) return false;
  uint8_t digest[digest_bytes];
  const int rc = skein_mac_file(path.c_str(), digest, key_length, key, skip, wrapper_buffer);
  const bool ok = rc == 0 && skein_number(result, rc, digest, verbose != 0);
  if (rc != 0) report_file_result(rc, verbose != 0);
  ward::wipe(digest, sizeof digest);
  return ok;
}

bool get_lonu_mac_skein_stream(longnumber& result, std::FILE* f, uint32_t key_length,
                               const uint8_t* key) {
  result.resize(digest_bytes + 1, 0);
  uint8_t digest[digest_bytes];
  const int rc = skein_mac_stream(f, digest, key_length, key, stream_buffer);
  if (rc == 0) digest_to_number(result, digest, digest_bytes);
  ward::wipe(digest, sizeof digest);
  return rc == 0;
}
