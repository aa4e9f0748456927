// "Do Encipher" and the recipient key loads of the encipher dialog.
#include "ellcipher/encipher_op.h"

#include <sys/stat.h>

#include <wx/filename.h>

#include "common/cancel.h"
#include "common/files.h"
#include "common/messages.h"
#include "common/responder.h"
#include "common/splice.h"
#include "ellcipher/ellcipher_ops_internal.h"
#include "ellkeys/maintainer.h"
#include "session/process_state.h"

namespace ward::ellcipher {

namespace {

// One position of the base cipher choice: the label is only displayed, while the identifier is the
// format word handed to the writer. The position ties both together, so reordering rows also means
// adjusting the preselection table, which stores positions.
struct choice_row {
  const char* label;
  const char* identifier;
};

// The counter-mode labels read "V_cnt_l.", the identifiers "V_cnt_1.".
constexpr choice_row choice_table[cipher_choice_count] = {
    {"Vorta_l    (CBC, Bl:1kb 2pth)", "Vorta_l"},  {"Vorta_lb  (CBC, Bl:1kb 2pth)", "Vorta_lb"},
    {"Vorta_lc  (CBC, Bl:1kb 3pth)", "Vorta_lc"},  {"AES  (CBC,Bl:16b, key:32b)", "aes"},
    {"Threefish(CTR, 128 byte)", "threefish"},     {"V_cnt_lb (CTR, 2kb, 2pth)", "A_erm_8x"},
    {"V_cnt_lc (CTR, 2kb, 3 pth)", "V_cnt_1c"},    {"V_cnt_ld (CTR, 2kb, 4 pth)", "V_cnt_1d"},
    {"vlightx(CTR,2kb,marg. sec!)", "vlightx"},    {"chimera(CTR,2kb,4paranoia)", "chimera"},
};

// def_cip_index 0..8 -> position.
constexpr int preselection[] = {3, 4, 8, 5, 6, 7, 0, 2, 9};

// Compares device and inode rather than path text, so a link or another spelling of the same path
// still matches. A path that cannot be examined, such as a cipher file not yet created, counts as
// different.
bool same_file(const wxString& a, const wxString& b) {
  struct stat sa, sb;
  return stat(path_bytes(a).c_str(), &sa) == 0 && stat(path_bytes(b).c_str(), &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The point of the Ax and Ay fields (from_hex reports a field without hex
// digits); neutral when either does not read.
ell_point point_of(const wxString& ax, const wxString& ay) {
  ell_point A;
  // Ay is parsed only after Ax has read, so two bad fields give one report, not two. Whether the
  // point lies on a curve is not tested here.
  const bool x_read = A.x.from_hex(ax.ToStdWstring());
  const bool y_read = x_read && A.y.from_hex(ay.ToStdWstring());
  A.neutral = !(x_read && y_read);
  return A;
}

}  // namespace

const char* cipher_choice_label(int position) {
  return position >= 0 && position < cipher_choice_count ? choice_table[position].label : nullptr;
}

wxString cipher_choice_identifier(int position) {
  // The default choice of -1 ends here as an empty identifier, which encipher_along takes as no
  // algorithm chosen.
  if (position < 0 || position >= cipher_choice_count) return wxString();
  return wxString::FromAscii(choice_table[position].identifier);
}

int preselected_cipher(int32_t def_cip_index) {
  // The bound follows the table's size. Setting 2, for example, gives position 8, "vlightx";
  // position 1, "Vorta_lb", is reached by no setting.
  const int32_t n = static_cast<int32_t>(sizeof preselection / sizeof preselection[0]);
  return def_cip_index >= 0 && def_cip_index < n ? preselection[def_cip_index] : -1;
}

wxString propose_cipher_name(const wxString& plain_path) {
  longnumber r;
  r.makerandom(10);
  // Byte 9 is the most significant of the ten drawn, and it also sets the length: a value of 200
  // gives 200 / 32 = 6, so at most 13 digits are kept. Whether the name is already taken is not
  // checked.
  const unsigned top = r.data[9];
  const std::string digits = hex_of(r).substr(0, 19 - top / 32);
  return wxFileName(plain_path).GetPath(wxPATH_GET_VOLUME) + wxT("/") +
         wxString::FromAscii(digits.c_str());
}

wxString nada_help_text(bool blank_line_after) {
  const char* const parts[] = {
      " \nNADA stands for No Access Data Available\n",
      "A NADA Cap conceals all formatting info \nand renders the cipher \nindistinguishable from "
      "noise in toto.\n\n",
      "The adversary cannot extract ANY information.\n",
      "In fact he doesn't even know \nif it is a cipher at all. NADA!!\n",
      "If you leave \"intrinsic\" as NADA key, the \nNADA-cap key is calculated from public key "
      "info.\n",
      "On \"intrinsic\" the recipient must guess, \nwhat key the file was enciphered for.\n",
      blank_line_after
          ? "If using other NADA keywords, you need \nto transmit the NADA key via alternate means.\n\n"
          : "If using other NADA keywords, you need \nto transmit the NADA key via alternate means.\n",
  };
  wxString text;
  // Each piece is looked up by its whole text, line breaks included, so editing a piece changes
  // its translation key.
  for (const char* p : parts) text += tr(p);
  return text;
}

void ensure_current_pubkey() {
  // A key already in the session stays; the default is only a fallback and never replaces a
  // selection.
  if (!is_trivial_pubkey(current_pubkey)) return;
  if (!current_pubkey.load_by_id(default_pubkey_name)) {
    show_message(tr("Could not load default public key!"), 5);
    default_pubkey_name = wxT("empty");
  }
}

bool load_key_file(ell_pubkey& record, ell_domain& domain, const wxString& path) {
  // Reading writes straight into the caller's record, so this copy is what each refusal below puts
  // back.
  const ell_pubkey before = record;
  if (!read_pubkey_file(record, path)) {
    record.assign(before);
    return false;
  }
  record.q.neutral = false;
  // The domain has to be found before the curve test, which needs its parameters.
  if (!session_domain(record.domain_name, domain)) {
    show_message(tr("unknown key domain name!\nwont be able to encipher with this key."), 8);
    record.assign(before);
    return false;
  }
  if (!record.q.is_on_curve(domain)) {
    current_responder().message_box(
        tr("key is incompatible with current domain\n will not load!\nresetting to last valid key"),
        tr("Message"), wxOK | wxCENTRE);
    record.assign(before);
    return false;
  }
  // Reached only after all the checks, so a refused file leaves the session's key alone. Unlike
  // take_store_key, this does not change the default key name.
  current_pubkey.assign(record);
  return true;
}

void take_store_key(const ell_pubkey& record) {
  if (!domain_list.contains(record.domain_name))
    show_message(tr("key domain not known\nwon't be able to encipher!"), 5);
  // The warning does not stop the key from being taken; encipher_along looks the domain up again
  // and refuses if it is still unknown.
  current_pubkey.assign(record);
  default_pubkey_name = record.id;
}

bool cipher_name_refused(const wxString& plain_path, const wxString& cipher_path) {
  if (cipher_path.empty() || dir_exists(cipher_path)) {
    show_message(tr("No cipher file name given!\nDo Nothing."), 3);
    return true;
  }
  // Enciphering a file over itself would lose it.
  if (same_file(plain_path, cipher_path)) {
    show_message(tr("The cipher file name names the file to encipher!\nDo Nothing."), 3);
    return true;
  }
  return false;
}

namespace {

// Both encipher routes from the fields: the checks in the dialog's order
// (plain file, base cipher, cipher file name, recipient domain, point).
encipher_result encipher_along(const encipher_fields& f, const cap_question& ask_cap,
                               const route_params& route) {
  const cancel_run stoppable;  // Cancel on the progress display stops it
  if (!file_exists(f.plain_path)) {
    show_message(tr("file to encipher does not exist!\nDo Nothing."), 3);
    return encipher_result::refused;
  }
  const wxString identifier = cipher_choice_identifier(f.choice);
  if (identifier.empty()) {
    info_box(tr("No algorithm specified! \nAborting."));
    return encipher_result::refused;
  }
  if (cipher_name_refused(f.plain_path, f.cipher_path)) return encipher_result::refused;
  cipher_request r;
  if (!session_domain(f.domain_name, r.domain)) {
    info_box(tr("Adressee's Key Domain is not known 8-O\n->Must import proper Domain first!"));
    return encipher_result::refused;
  }
  r.plain_path = f.plain_path;
  r.target_path = f.cipher_path;
  // A field that did not read makes this point neutral; it is handed on without a test here.
  r.recipient = point_of(f.ax, f.ay);
  // The record is built from the fields shown, not from current_pubkey, so the header's ID, the
  // body's point and an intrinsic cap's key describe the same recipient.
  r.key_record.set(r.recipient, r.domain, f.key_id, wxString());
  r.identifier = identifier;
  // The separate-file route passes an empty question, so a ticked cap box has no effect there.
  r.cap = f.cap && ask_cap;
  if (ask_cap)
    r.ask_cap = [&ask_cap](wxString& word, bool& legacy) {
      // Any answer but 1 becomes 0, which the writer takes as giving up. The reference to ask_cap
      // is sound because the request ends with this call.
      return ask_cap(word, legacy) == 1 ? 1 : 0;
    };
  r.progress = 1;
  // Only a failure leaves the switch; refused and aborted return without a further message from
  // here.
  switch (write_cipher_file(r, route)) {
    case write_status::written:
      show_message(tr("enciphered"), 2);
      return encipher_result::enciphered;
    case write_status::refused:
      return encipher_result::refused;
    case write_status::aborted:
      return encipher_result::aborted;
    case write_status::failed:
      break;
  }
  show_message(tr("encipherin failed"), 2);
  return encipher_result::failed;
}

}  // namespace

encipher_result encipher_from_fields(const encipher_fields& f, const cap_question& ask_cap) {
  return encipher_along(f, ask_cap, route_params::encipher());
}

encipher_result encipher_legacy_from_fields(const encipher_fields& f) {
  return encipher_along(f, cap_question(), route_params::separate_file());
}

bool splice_test(const wxString& path) {
  // File names and marker are format words: never translated.
  if (split_file_at_marker(path, wxT("teil1.txt"), wxT("teil2.txt"), wxT("FIN::"))) {
    info_box(tr("splicing successful!"));
    return true;
  }
  // A missing marker still counts as a success, so this reports a split that itself failed.
  info_box(tr("no splicing :-(  "));
  return false;
}

}  // namespace ward::ellcipher
