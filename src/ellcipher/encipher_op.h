// The work behind the encipher dialog: the base cipher choice, the proposed
// cipher file name, the recipient key loads and "Do Encipher" itself, on the
// session's keys and domains (session/process_state.h).  The writer of the
// file is write_cipher_file (ellcipher.h).
#pragma once

#include <cstdint>

#include <wx/string.h>

#include "ellcipher/ellcipher.h"

namespace ward::ellcipher {

// ---- the base cipher choice -------------------------------------------------

inline constexpr int cipher_choice_count = 10;
// The label shown at a position (a display text only); null outside 0..9.
const char* cipher_choice_label(int position);
// The identifier a position selects; empty outside 0..9.
wxString cipher_choice_identifier(int position);
// The position preselected for the default-cipher setting (0 aes, 1
// threefish, 2 vlight_x, 3..5 the counter modes, 6 Vorta_l, 7 Vorta_lc, 8
// chimera); -1, no selection, for any other value.
int preselected_cipher(int32_t def_cip_index);

// folder of the plain file + "/" + 12 to 19 lowercase hex digits from 10
// pool bytes: the hex of the number they make, cut to 19 - t/32 characters
// (t the most significant byte).
wxString propose_cipher_name(const wxString& plain_path);

// The NADA explanation of the two encipher dialogs ("What is a NADA Cap?"),
// each piece translated; the encipher dialog's ends with a blank line.
wxString nada_help_text(bool blank_line_after);

// ---- the recipient key --------------------------------------------------------

// When the session's public key is the empty record, loads the default one
// (default_pubkey_name) into it; failing: "Could not load default public
// key!" and the default name becomes "empty".
void ensure_current_pubkey();

// A .pell file into the dialog's record.  Kept only when it reads, its
// domain is known (domain receives it) and its point lies on that curve;
// then the session's public key becomes a copy.  On every refusal, after its
// message, the record is what it held before.
bool load_key_file(ell_pubkey& record, ell_domain& domain, const wxString& path);

// After the store's key selection filled the record: the warning for a
// domain the list does not hold; the record becomes the session's public key
// and its ID the default public key name.
void take_store_key(const ell_pubkey& record);

// ---- "Do Encipher" ----------------------------------------------------------------

// What the dialog shows when "Do Encipher" is pressed.  Key ID, domain name
// and the point Ax, Ay are the recipient as shown: the header carries that
// ID, the body is enciphered to that point and an intrinsic cap is keyed
// from it.
struct encipher_fields {
  wxString plain_path;
  int choice = -1;  // position in the base cipher choice
  wxString key_id, domain_name, ax, ay;
  wxString cipher_path;
  bool cap = false;  // "Apply NADA Cap"
};

enum class encipher_result {
  enciphered,  // "enciphered"
  refused,     // a check stopped it before anything was written
  aborted,     // the cap question gave up, or the run was cancelled
  failed,      // "encipherin failed" after the failing step's message
};

// Checks the fields in the dialog's order (plain file, base cipher, cipher
// file name, recipient domain, point), then writes the cipher file along the
// encipher route; the cap question asks for the cap word.  The message of
// the outcome is shown.
encipher_result encipher_from_fields(const encipher_fields& f, const cap_question& ask_cap);

// The separate-file pipeline on the same fields and checks: inner stream,
// body and header made as working files of their own and joined; no cap.
encipher_result encipher_legacy_from_fields(const encipher_fields& f);

// Splits the file at the first "FIN::" into "teil1.txt" and "teil2.txt"
// beside it; "splicing successful!" (also without the marker, the whole
// file then in "teil1.txt") or "no splicing :-(  ".
bool splice_test(const wxString& path);

}  // namespace ward::ellcipher
