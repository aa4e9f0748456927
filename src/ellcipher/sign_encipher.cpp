// "Do Sign && Enciph": sign, join signature and document, encipher.
#include "ellcipher/sign_encipher.h"

#include <cstdio>
#include <string>

#include <wx/filename.h>

#include "common/builtin.h"
#include "common/cancel.h"
#include "common/files.h"
#include "common/messages.h"
#include "common/random_source.h"
#include "ellcipher/ellcipher_internal.h"
#include "ellcipher/ellcipher_ops_internal.h"
#include "ellkeys/ell_sig.h"
#include "ellkeys/maintainer.h"
#include "session/process_state.h"
#include "session/session_state.h"
#include "signing/signature_file.h"

namespace ward::ellcipher {

namespace {

// A row's place in its table is the position the public functions take, so moving a row changes
// what the preselection tables below point at.
struct choice_row {
  const char* label;
  const char* identifier;
};

// The size comes from the header's count, so a surplus row does not compile, while a row left out
// compiles and leaves null pointers at the end of the table.
constexpr choice_row hash_table[sign_hash_choice_count] = {
    {"sha256 (32 byte)", "sha2"},
    {"sha512 (64 byte)", "sha4"},
    {"JH  (64 byte)", "JH"},
    {"skein(128 byte)", "skein"},
    {"Vorta_b  (512 byte, 2-pth)", "Vorta_b"},
    {"Vorta_c  (512 byte, 3-pth)", "Vorta_c"},
    {"Vorta_d  (512 byte, 4-pth)", "Vorta_d"},
};

// The counter-mode entries are spelled with the digit 1, as their identifiers.
constexpr choice_row cipher_table[sign_cipher_choice_count] = {
    {"Vorta_l   (1kbyte 2_pth, CBC)", "Vorta_l"},
    {"Vorta_lb (1kbyte 2_pth, CBC)", "Vorta_lb"},
    {"Vorta_lc (1kbyte 3_pth, CBC)", "Vorta_lc"},
    {"Vorta_ld (1kbyte 4_pth, CBC)", "Vorta_ld"},
    {"AES         (16 byte, CBC)", "aes"},
    {"Threefish(1 kbyte, CNT)", "threefish"},
    {"A_erm_8x   (Blsiz 4k, 2_paths)", "A_erm_8x"},
    {"V_cnt_1c   (Blsiz 4k, 3_paths)", "V_cnt_1c"},
    {"V_cnt_1d   (Blsiz 4k, 4_paths)", "V_cnt_1d"},
    {"vlightx ((Blsiz 4k,marginal sec.)", "vlightx"},
    {"chimera(4k, 4 paranoiacs)", "chimera"},
};

// Settings index -> position.
constexpr int hash_preselection[] = {1, 2, 3, 4, 5, 6};
// Index 2 preselects position 9 (vlightx) and index 6 position 0 (Vorta_l). Positions 1 and 3
// appear nowhere here, so no setting preselects Vorta_lb or Vorta_ld; they have to be picked by
// hand.
constexpr int cipher_preselection[] = {4, 5, 9, 6, 7, 8, 0, 2, 10};
// These are positions, not settings indexes: as a settings index, 3 would give hash position 4.
constexpr int opening_hash = 3, opening_cipher = 6;

// N is deduced from the table, so adding an entry widens the accepted range by itself. With the
// nine cipher entries, index 8 gives position 10 and index 9 gives otherwise.
template <std::size_t N>
int preselect(const int (&table)[N], int32_t index, int otherwise) {
  // Compared unsigned: -1 (unset) counts as beyond the table.
  return static_cast<uint32_t>(index) < N ? table[index] : otherwise;
}

wxString quoted(const wxString& s) { return wxT("\"") + s + wxT("\""); }

unsigned char pool_byte() { return ward::random_byte(); }

// The determinate word: empty unless the question is answered with OK; cut
// to 100 characters after the alert.
wxString determinate_word() {
  wxString word;
  // Whatever was typed is dropped unless the answer is exactly 1.
  if (ask_input(tr("Give short determinate word"), word) != 1) word.clear();
  if (word.length() > 100) {
    info_box(tr("Alert! suggested determinate excessively long\n truncating!"));
    word.Truncate(100);
  }
  return word;
}

// The signature text with its end mark and filler, as the compound holds
// it.  The filler count's b1 and b2 are drawn before the document's length is
// taken, b3 after it.  False after the message.
bool signature_bytes(const std::string& text, const wxString& document, std::string& out) {
  // The two draws stand in separate statements because C++ leaves the order of calls within one
  // sum open; joined, the high and low byte could change places.
  const uint32_t b1 = pool_byte();
  // Ranges over 0..65535; bytes 2 and 5, for example, give 517.
  const uint32_t r16 = 256 * b1 + pool_byte();
  // Kept signed so that a negative result, the sign of a file that could not be opened, can be
  // told from an empty document of length 0.
  const long long length = file_size(document);
  if (length < 0) {
    show_message(tr("wxWidgets couldn't open plainfile!\naborting."), 3);
    return false;
  }
  // The third pool byte is drawn in this call, so a document that fails the length check uses up
  // two pool bytes and not three.
  const uint64_t filler = filler_count(r16, length, signature_filler_divisor, pool_byte());
  out = text + " end_sig:" + std::string(filler, ' ');
  return true;
}

}  // namespace

const char* sign_hash_label(int position) {
  return position >= 0 && position < sign_hash_choice_count ? hash_table[position].label : nullptr;
}

const char* sign_cipher_label(int position) {
  return position >= 0 && position < sign_cipher_choice_count ? cipher_table[position].label
                                                              : nullptr;
}

// Unlike the cipher lookup below, this one falls back to a usable name: a hash choice of -1 signs
// with sha4, while a cipher choice of -1 yields an empty identifier that goes on to the input
// check.
wxString sign_hash_identifier(int position) {
  if (position < 0 || position >= sign_hash_choice_count) return wxT("sha4");
  return wxString::FromAscii(hash_table[position].identifier);
}

wxString sign_cipher_identifier(int position) {
  if (position < 0 || position >= sign_cipher_choice_count) return wxString();
  return wxString::FromAscii(cipher_table[position].identifier);
}

int preselected_sign_hash(int32_t def_hash_index) {
  return preselect(hash_preselection, def_hash_index, opening_hash);
}

int preselected_sign_cipher(int32_t def_cip_index) {
  return preselect(cipher_preselection, def_cip_index, opening_cipher);
}

// The volume flag keeps the drive on Windows, which GetPath would otherwise be free to leave out.
wxString output_folder(const wxString& output_field) {
  return wxFileName(output_field).GetPath(wxPATH_GET_VOLUME);
}

// Only the last extension goes: "b.c.txt" moved to "/d" becomes "/d/b.c".
wxString moved_output_name(const wxString& output_field, const wxString& folder) {
  return folder + wxT("/") + wxFileName(output_field).GetName();
}

// Key ids are text, so the placeholder's number is formatted before the comparison. A key already
// chosen in this session is therefore not replaced when the dialog opens again.
void ensure_signing_key() {
  const wxString placeholder = wxString::Format(wxT("%u"), builtin::placeholder_key_number);
  if (current_privkey.id != placeholder) return;
  if (!load_privkey_by_id(current_privkey, default_privkey_name)) {
    show_message(tr("Could not load default private key!"), 5);
    default_privkey_name = wxT("empty");
  }
}

bool refresh_signing_key() {
  ell_domain dom;
  if (!session_domain(current_privkey.domain_name, dom)) {
    show_message(tr("unknown signature ellipse: ") + quoted(current_privkey.domain_name) +
                     tr(" cannot sign!"),
                 10);
    return false;
  }
  // q starts as the base point and is multiplied in place by the secret d, so the assignment has
  // to come first. The domain lookup above precedes both, which leaves q as it was when the domain
  // is unknown.
  current_privkey.q.assign(dom.g);
  current_privkey.q.mult(current_privkey.d, dom, 1);
  return true;
}

// The domain is looked up only to prove that it is known; dom itself is discarded, and the run
// looks the domain up again from the record's name.
bool take_recipient_key(const ell_pubkey& record) {
  ell_domain dom;
  if (!session_domain(record.domain_name, dom)) {
    show_message(tr("unknown cipher ellipse: ") + quoted(record.domain_name) + tr(" cannot sign!"),
                 10);
    return false;
  }
  current_pubkey.assign(record);
  return true;
}

// Runs in three stages: checks that can refuse, signing into memory, then one call that writes the
// cipher file. A new check belongs before sign_file, so that a refusal costs no signature.
sign_encipher_result sign_then_encipher(const sign_encipher_fields& f, const cap_question& ask_cap) {
  const cancel_run stoppable;  // Cancel on the progress display stops it
  using R = sign_encipher_result;
  // Nothing is signed or written under a session that could not be re-armed.
  if (!check_activity()) return R::stopped;
  // Filled in step by step: the domain by the first check, plain_lead by signature_bytes, the rest
  // just before writing.
  cipher_request r;
  if (!session_domain(f.recipient.domain_name, r.domain)) {
    show_message(tr("unknown cipher ellipse: ") + quoted(f.recipient.domain_name) +
                     tr(" cannot encipher!"),
                 10);
    return R::refused;
  }
  // Never sign with a built-in key: the start-up placeholder or the dummy
  // left by a disarm.
  const ell_privkey& signer = current_privkey;
  if (is_placeholder_privkey(signer)) {
    show_message(tr("No private key loaded!\nPlease select your key first.\n\n  "
                    "SIGNING REFUSED!"),
                 8);
    return R::refused;
  }
  // The signer's domain is separate from r.domain, the recipient's; the two keys may lie on
  // different curves.
  ell_domain DS;
  if (!session_domain(signer.domain_name, DS)) {
    show_message(tr("unknown sign-key ellipse: ") + quoted(signer.domain_name) +
                     tr(" cannot sign!"),
                 10);
    return R::refused;
  }
  // A declined question gives an empty word and does not end the run; sign_file still gets the
  // deterministic flag as 1.
  const wxString word = f.deterministic ? determinate_word() : wxString();
  const wxString& F = f.document;
  // Checked before signing: a run that cannot end in a cipher file signs
  // nothing.
  const wxString identifier = sign_cipher_identifier(f.cipher_choice);
  if (cipher_input_refused(F, identifier) || cipher_name_refused(F, f.output)) return R::refused;

  // The same variable goes to sign_file and then into the signature text, so the text names the
  // hash as it stands after signing.
  wxString hash_id = sign_hash_identifier(f.hash_choice);
  longnumber sig_r, sig_s;
  // Any nonzero result means no signature. The cancel flag then decides whether this is reported
  // as the user's abort or as a failure.
  if (sign_file(F, DS, signer.d, sig_r, sig_s, hash_id, 1, f.deterministic ? 1 : 0, &word) != 0) {
    if (cancel_requested()) {
      show_message(tr("Aborted, do nothing!"), 3);
      return R::aborted;
    }
    show_message(tr("Alert!\n signing failed! did nothing."), 2);
    return R::failed;
  }
  // The compound (signature, "split_here:", document) is enciphered as it is
  // read: the signature from memory, then the document.
  if (!signature_bytes(signing::ecsg_text(signer.domain_name, sig_r, sig_s, hash_id), F,
                       r.plain_lead))
    return R::failed;
  show_message(tr(" Signature created !"), 2);
  // Must follow signature_bytes, which replaces plain_lead as a whole and would erase a marker
  // added earlier.
  r.plain_lead += "split_here:";

  r.plain_path = F;
  r.stored_as = F + wxT(".sf");
  r.target_path = f.output;
  r.recipient = f.recipient.q;
  r.key_record.assign(f.recipient);
  r.identifier = identifier;
  r.cap = f.cap;
  r.ask_cap = ask_cap;
  r.progress = 1;
  // Only written leaves the switch; the other outcomes return here, so the closing messages and
  // the new default names below are reserved for a complete file.
  switch (write_cipher_file(r, route_params::sign_then_encipher())) {
    case write_status::written:
      break;
    case write_status::refused:
      return R::refused;
    case write_status::aborted:
      return R::aborted;
    case write_status::failed:
      return R::failed;
  }
  show_message(tr("enciphered"), 2);
  show_message(tr("concatenated signature and file successfully enciphered!"), 10);
  // ensure_signing_key loads by this name, so the key that signed last is the one it tries next.
  default_privkey_name = signer.id;
  default_pubkey_name = f.recipient.id;
  return R::enciphered;
}

}  // namespace ward::ellcipher
