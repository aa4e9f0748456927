// The work behind the sign-and-encipher dialog: its hash and cipher choices
// with their preselection from the settings, the proposed output name, and
// the run itself.  A run signs the document with the session's private key,
// joins signature and document into a signature+document compound and
// enciphers that for the recipient (write_cipher_file on the sign-then-
// encipher route): the cipher file's inner stream names the document + ".sf",
// which "Do Decipher" splits into document + ".ecsg" and the document again.
//
// Compound layout: ecsg_text, " end_sig:", filler blanks, "split_here:",
// the document's bytes (docs/formats.md).
#pragma once

#include <cstdint>

#include <wx/string.h>

#include "ellcipher/ellcipher.h"
#include "ellkeys/ell_keys.h"

namespace ward::ellcipher {

// ---- the choices ------------------------------------------------------------

inline constexpr int sign_hash_choice_count = 7;
inline constexpr int sign_cipher_choice_count = 11;
// Labels (display texts) of the two choices; null outside their range.
const char* sign_hash_label(int position);
const char* sign_cipher_label(int position);
// The hash identifier a position selects ("sha4" for no selection or any
// position outside the table).
wxString sign_hash_identifier(int position);
// The algorithm identifier a position selects; empty outside 0..10.
wxString sign_cipher_identifier(int position);
// The positions preselected for the Settings dialog's default-hash and
// default-cipher indexes; any other index (unset -1 included) keeps the
// opening selection, 3 (skein) and 6 (A_erm_8x).
int preselected_sign_hash(int32_t def_hash_index);
int preselected_sign_cipher(int32_t def_cip_index);

// "change output folder": the output name's name part without its
// extension, put into folder ("/" between).
wxString moved_output_name(const wxString& output_field, const wxString& folder);
// The output name's folder (where the folder selector starts).
wxString output_folder(const wxString& output_field);

// ---- the keys at the opening ------------------------------------------------

// While the session holds the start-up placeholder key, the key filed as
// default_privkey_name is loaded; failing: "Could not load default private
// key!" and the default name becomes "empty".  Any other key (the dummy a
// disarm leaves included) stays.
void ensure_signing_key();
// After the signing-key selector: the key's public point d G again on its
// domain; false (nothing recomputed) after "unknown signature ellipse: ..."
// when the domain is neither current nor listed.
bool refresh_signing_key();
// After the recipient selector: the record becomes the session's public key
// when its domain is known; false after "unknown cipher ellipse: ...".
bool take_recipient_key(const ell_pubkey& record);

// ---- the run ------------------------------------------------------------------

// The divisor of the compound's filler count.
inline constexpr double signature_filler_divisor = 16003.0;

struct sign_encipher_fields {
  wxString document;     // the file field
  wxString output;       // the output-name field, a full path
  int hash_choice = -1;
  int cipher_choice = -1;
  bool deterministic = false;
  bool cap = false;      // "NADA-Capped?"
  ell_pubkey recipient;  // the dialog's recipient key
};

enum class sign_encipher_result {
  enciphered,  // both closing messages shown, default key names set
  stopped,     // the session could not be re-armed: nothing done
  refused,     // a check stopped it before anything was written
  aborted,     // the cap question gave up, or the run was cancelled
  failed,      // a step failed after its message
};

// One run of "Do Sign && Enciph" with current_privkey as the signer.  Every
// working file is a private file reserved in the document's folder and gone
// when the run returns; the output changes only when it is complete;
// document + ".ecsg" is never touched.
sign_encipher_result sign_then_encipher(const sign_encipher_fields& f, const cap_question& ask_cap);

}  // namespace ward::ellcipher
