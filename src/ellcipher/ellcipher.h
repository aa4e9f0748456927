// Elliptic cipher files: a plain file enciphered to the holder of a public
// key.  One writer of the outer layers serves every route that makes such a
// file:
//
//   key agreement   k from the pool, P = k G, the body key = x(P), B = k A
//   outer header    "kid: " id " domnam: " name "\n Bx: " x(B) "\n By: " y(B)
//                   " algo: " identifier " X:"  (UTF-8), in clear or under a
//                   NADA cap: [salt 256] counter primer 512, then the header
//                   bytes XOR the cap keystream through the first "X:"
//   inner stream    30 lead-in bytes, " fnam: " name, filler blanks, " X:",
//                   then the plain bytes, enciphered as the symmetric body
//
// The layout is described byte by byte in docs/formats.md ("Elliptic cipher
// files").  Every random byte comes from the pool in a fixed order per route,
// so a scripted pool reproduces a file.  Failures are reported where they are
// found (show_message, info_box, the message box); nothing throws.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <wx/string.h>

#include "common/seam_scope.h"
#include "ellkeys/ell_keys.h"
#include "elliptic/elliptic.h"
#include "ellkeys/nada_cap.h"

namespace ward::ellcipher {

// ---------------------------------------------------------------------------
// Engine parameter table: the values the writer hands the file engine.

struct engine_values {
  int32_t half_block;
  int32_t rounds;          // Feistel rounds
  int32_t develop_rounds;
};

// The row of an identifier (compared exactly); false and the values of
// "V_cnt_1c" for any other.
bool find_engine_values(const wxString& identifier, engine_values& out);
// As find_engine_values; an unknown identifier shows "algortihm not known,
// using\nV_cnt_1c as default" for 3 s first.
engine_values engine_values_for(const wxString& identifier);
// File-name suffix of an identifier ("_lc" for "Vorta_lc"); null when the
// identifier has none.
const char* cipher_suffix(const wxString& identifier);

// ---------------------------------------------------------------------------
// Outer header

// The reader's widths: key ID, domain name and identifier are single words of
// at most these many bytes.
inline constexpr std::size_t max_key_id_bytes = 200;
inline constexpr std::size_t max_domain_name_bytes = 100;
inline constexpr std::size_t max_coordinate_digits = 1000;
inline constexpr std::size_t max_identifier_bytes = 50;

// True when a header can carry the value as the reader scans it: not empty,
// no white space, no end mark "X:", at most max_bytes bytes of UTF-8.
bool header_word_ok(const wxString& value, std::size_t max_bytes);

// The header text, UTF-8, through the end mark.
std::string cipher_header_text(const wxString& key_id, const wxString& domain_name,
                               const ell_point& B, const wxString& identifier);

// The fields of a header as the reader scans them (UTF-8 bytes; Bx and By
// hex digits).
struct header_fields {
  std::string kid, domnam, bx, by, algo;
};
// Scans "kid: %200s domnam: %100s Bx: %1000s By: %1000s algo: %50s" from the
// start of the text; the number of fields read, 0 to 5.  As %Ns, a word
// longer than its width is cut there, and the next keyword then fails.
int scan_cipher_header(const std::string& text, header_fields& out);
// The same over the beginning of a file; 0 when it cannot be read.
int scan_cipher_header_file(const wxString& path, header_fields& out);

// ---------------------------------------------------------------------------
// NADA cap

inline constexpr const char* intrinsic_word = "intrinsic";
// The Part-specific limits and texts of a cap.
struct cap_options {
  uint32_t limit = 4000;  // header bytes capped at most; 0: no limit
  // Shown for 5 s when the key cannot be derived from a cap word.
  const char* word_failure = "Error in legacy cap preparation!\naborting!";
};

// Appends the cap prefix and the capped header to out: for any word but
// "intrinsic" 256 salt bytes, then the 512-byte counter primer (both drawn in
// that order), then each header byte XOR the keystream up to and including
// the first "X:".  False after the message of the failing step.
bool write_nada_cap(std::string& out, const std::string& header, const wxString& word,
                    int legacy, const ell_pubkey& recipient, const cap_options& options);

// ---------------------------------------------------------------------------
// Inner stream

inline constexpr std::size_t lead_in_len = 30;

// 30 pool bytes; every adjacent pair reading "X:" is drawn again (both
// bytes, until it no longer does), in passes over the pairs in order until
// no "X:" is left anywhere.
std::string draw_lead_in();
// The stored name of a path: name part and extension with white space as
// "_" and every "X:" as "X_", joined by "." when the path has an extension.
std::string stored_file_name(const wxString& path);
// N = floor(sqrt(r16 * length / divisor)) + r8 (0 filler without divisor).
uint64_t filler_count(uint32_t r16, long long length, double divisor, uint32_t r8);

// ---------------------------------------------------------------------------
// The writer

// How a route draws k.
enum class k_draw {
  below_order_nonzero,  // uniform in [1, q)
  order_bytes_less_one, // (bytes of q) - 1 random bytes
};

// The order of a route's work and draws; it also fixes how the body is made.
enum class draw_order {
  // tag, k, [S] C, lead-in, b1, b2, R8; the header is written first and the
  // engine appends the body behind it (encipher_file_hdr).
  header_first,
  // b1, b2, lead-in, b3, tag, k; body by lock_file_legacy, header and body
  // joined by splice_files.
  separate_file,
  // lead-in, k, the body by lock_file_legacy, then [S] C; joined likewise.
  sign_then_encipher,
};

struct route_params {
  draw_order order;
  k_draw k;
  double filler_divisor;  // 0: no filler blanks in the inner stream
  cap_options cap;

  static route_params encipher();            // "Do Encipher"
  static route_params separate_file();       // the separate-file pipeline
  static route_params sign_then_encipher();  // the stage after signing
};

// The cap question: word and legacy flag come in as "intrinsic" and false;
// 0 gives up.
using cap_question = std::function<int(wxString& word, bool& legacy)>;

struct cipher_request {
  wxString plain_path;   // the bytes enciphered
  wxString stored_as;    // path whose name the inner stream records (empty: plain_path)
  wxString target_path;  // the cipher file, replaced only once complete
  ell_domain domain;     // the recipient's domain
  ell_point recipient;   // A, the point enciphered to
  ell_pubkey key_record; // its ID goes into the header, its point keys an intrinsic cap
  wxString identifier;   // algorithm identifier of the body
  bool cap = false;      // NADA cap, word from ask_cap
  cap_question ask_cap;
  int progress = 1;      // the engine's progress display
};

enum class write_status {
  written,
  refused,  // nothing drawn, nothing written
  aborted,  // the cap question gave up, or the run was cancelled (after the message)
  failed,   // after the failing step's message; no file left behind
};

// Writes the elliptic cipher file for the request along the route.  Working
// files are made beside the plain file and the target and removed on every
// way out; the target changes only when the whole file is complete.
write_status write_cipher_file(const cipher_request& request, const route_params& route);

// ---------------------------------------------------------------------------
// Test seam: the cap step named fails as if its routine had failed.

enum class cap_fault { none, intrinsic_key, word_key, keystream };
// Returns the fault set before; the scope sets one for its life.
cap_fault set_cap_fault(cap_fault fault);
using cap_fault_scope = seam_scope<cap_fault, set_cap_fault>;

}  // namespace ward::ellcipher
