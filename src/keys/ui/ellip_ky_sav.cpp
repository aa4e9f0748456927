/*
 * Drives a modal dialog whose secret text field is the source for the work: actions parse it into
 * current_privkey.d and derive the public point from that. The handlers other than OnCancel pass
 * their work to action(), which restarts the idle count, marks the dialog busy and asks the
 * inactivity guard. KeyDomain has to be settled before recompute(), because the reduction of d,
 * the point and the ID suffix all depend on it. The current key, the default domain and the domain
 * list are shared with the session, so changes to the key remain after the dialog closes.
 */
#include "keys/ui/ellip_ky_sav.h"

#include <wx/sizer.h>

#include "bytmix/lonu_mix.h"
#include "common/files.h"
#include "common/messages.h"
#include "common/responder.h"
#include "common/secure.h"
#include "common/ui/thrower.h"
#include "keys/key_store.h"
#include "keys/own_key.h"
#include "keys/pell_file.h"
#include "keys/privkey_list.h"
#include "keys/privkey_transfer.h"
#include "keys/ui/DomainSelector.h"
#include "keys/ui/PWShow.h"
#include "keys/ui/ellky_load1.h"
#include "session/process_state.h"
#include "session/session_guard.h"
#include "session/session_state.h"

using namespace ward::keys;

// wxNewId hands out these numbers at run time, so they can differ between runs; controls and Bind
// calls must share the constants.
const long ellip_ky_sav::ID_BUTTON1 = wxNewId();
const long ellip_ky_sav::ID_STATICTEXT1 = wxNewId();
const long ellip_ky_sav::ID_STATICTEXT11 = wxNewId();
const long ellip_ky_sav::ID_STATICTEXT10 = wxNewId();
const long ellip_ky_sav::ID_STATICTEXT2 = wxNewId();
const long ellip_ky_sav::ID_TEXTCTRL1 = wxNewId();
const long ellip_ky_sav::ID_STATICTEXT3 = wxNewId();
const long ellip_ky_sav::ID_TEXTCTRL2 = wxNewId();
const long ellip_ky_sav::ID_STATICTEXT4 = wxNewId();
const long ellip_ky_sav::ID_TEXTCTRL3 = wxNewId();
const long ellip_ky_sav::ID_STATICTEXT9 = wxNewId();
const long ellip_ky_sav::ID_TEXTCTRL7 = wxNewId();
const long ellip_ky_sav::ID_STATICTEXT5 = wxNewId();
const long ellip_ky_sav::ID_TEXTCTRL4 = wxNewId();
const long ellip_ky_sav::ID_BUTTON9 = wxNewId();
const long ellip_ky_sav::ID_BUTTON6 = wxNewId();
const long ellip_ky_sav::ID_BUTTON4 = wxNewId();
const long ellip_ky_sav::ID_STATICTEXT6 = wxNewId();
const long ellip_ky_sav::ID_STATICTEXT7 = wxNewId();
const long ellip_ky_sav::ID_TEXTCTRL5 = wxNewId();
const long ellip_ky_sav::ID_STATICTEXT8 = wxNewId();
const long ellip_ky_sav::ID_TEXTCTRL6 = wxNewId();
const long ellip_ky_sav::ID_BUTTON5 = wxNewId();
const long ellip_ky_sav::ID_CHECKBOX1 = wxNewId();
const long ellip_ky_sav::ID_BUTTON2 = wxNewId();
const long ellip_ky_sav::ID_CHECKBOX2 = wxNewId();
const long ellip_ky_sav::ID_BUTTON3 = wxNewId();
const long ellip_ky_sav::ID_BUTTON8 = wxNewId();
const long ellip_ky_sav::ID_BUTTON10 = wxNewId();
const long ellip_ky_sav::ID_BUTTON7 = wxNewId();

namespace {

constexpr int kTickMs = 6000;
// The count has to exceed this limit, so closing takes 31 ticks. The last reset can fall anywhere
// between two ticks, which puts the close 180 to 186 seconds after it, close to the 3 minutes the
// dialog announces.
constexpr int kTickLimit = 30;

// Hex digits are plain ASCII, so FromAscii loses nothing. When n is the secret, the result is a
// clear copy that the caller has to wipe.
wxString hex_text(const longnumber& n) { return wxString::FromAscii(hex_of(n).c_str()); }

const char* const kEntryPlaceholder =
    "Surely you don't want to save a key with ID \"ID?\"\nand Name \"NAME?\"\nPlease select "
    "reasonable ID and Name!";
const char* const kExportPlaceholder =
    "Surely you don't want to export a key with ID \"ID?\"\nand Name \"NAME?\"\nPlease select "
    "reasonable ID and Name!";
const char* const kNotStoredYet =
    "There is not yet a private key stored locally with this ID!\nExporting public part doesn't "
    "make sense!\nPlease store private Key first, Aborting!";

}  // namespace

ellip_ky_sav::ellip_ky_sav(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : Timer1([this] { OnTimer(); }) {
  // A refusal leaves before Create, so there is no window and the control pointers stay unset.
  // ShowModal and the destructor test refused_ to keep away from them.
  if (!check_activity()) {
    refused_ = true;
    return;
  }
  // Holds off the idle close while the constructor may be waiting in a message or a folder choice.
  busy = 1;
  Create(parent, id, wxEmptyString, pos, size, wxDEFAULT_DIALOG_STYLE, wxT("id"));
  wxFlexGridSizer* grid = new wxFlexGridSizer(0, 2, 0, 0);
  // These helpers add each control to the two-column grid as they create it, so the order of the
  // calls below is the layout: 30 controls fill 15 rows, left cell first. One extra control would
  // shift all later ones by a cell.
  auto button = [this, grid](long bid, const char* label, const char* name) {
    wxButton* b = new wxButton(this, bid, tr(label), wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, wxString::FromAscii(name));
    grid->Add(b, 1, wxALL | wxALIGN_CENTER, 5);
    return b;
  };
  auto label = [this, grid](long lid, const char* text, const char* name) {
    wxStaticText* t = new wxStaticText(this, lid, tr(text), wxDefaultPosition, wxDefaultSize, 0,
                                       wxString::FromAscii(name));
    grid->Add(t, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    return t;
  };
  // Fields created disabled are filled by code only: the two domain names and the two coordinates
  // of the public point.
  auto field = [this, grid](long fid, const char* name, long style, bool enabled,
                            const wxSize& sz = wxSize(300, -1)) {
    wxTextCtrl* t = new wxTextCtrl(this, fid, wxEmptyString, wxDefaultPosition, sz, style,
                                   wxDefaultValidator, wxString::FromAscii(name));
    t->Enable(enabled);
    grid->Add(t, 1, wxALL | wxEXPAND, 5);
    return t;
  };
  auto check = [this, grid](long cid, const char* text, const char* name, bool on) {
    wxCheckBox* c = new wxCheckBox(this, cid, tr(text), wxDefaultPosition, wxDefaultSize, 0,
                                   wxDefaultValidator, wxString::FromAscii(name));
    c->SetValue(on);
    grid->Add(c, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    return c;
  };
  Button1 = button(ID_BUTTON1, "Cancel/Exit", "ID_BUTTON1");
  StaticText1 = label(ID_STATICTEXT1, "Make/Load/Save private elliptic key", "ID_STATICTEXT1");
  StaticText1->SetFont(ward::sans_font(14));
  StaticText11 = label(ID_STATICTEXT11, "Add your \nacronym to ID", "ID_STATICTEXT11");
  StaticText10 = label(ID_STATICTEXT10,
                       "This dialog demands privacy! Do not show it to the world!\nClosing after "
                       "3 minutes of inactivity for security reasons!",
                       "ID_STATICTEXT10");
  StaticText2 = label(ID_STATICTEXT2, "Key_ID", "ID_STATICTEXT2");
  TextCtrl1 = field(ID_TEXTCTRL1, "ID_TEXTCTRL1", 0, true);
  StaticText3 = label(ID_STATICTEXT3, "Full Name", "ID_STATICTEXT3");
  TextCtrl2 = field(ID_TEXTCTRL2, "ID_TEXTCTRL2", 0, true);
  StaticText4 = label(ID_STATICTEXT4, "Key Domain: ", "ID_STATICTEXT4");
  TextCtrl3 = field(ID_TEXTCTRL3, "ID_TEXTCTRL3", 0, false);
  StaticText9 = label(ID_STATICTEXT9, "Default Domain:", "ID_STATICTEXT9");
  TextCtrl7 = field(ID_TEXTCTRL7, "ID_TEXTCTRL7", 0, false);
  StaticText5 = label(ID_STATICTEXT5, "Secret Key(hex): ", "ID_STATICTEXT5");
  // Without wxTE_PROCESS_ENTER the control would not send the Enter event that is bound to
  // refresh_public below.
  TextCtrl4 = field(ID_TEXTCTRL4, "ID_TEXTCTRL4", wxTE_PASSWORD | wxTE_PROCESS_ENTER, true);
  Button9 = button(ID_BUTTON9, "show priv key \nfor 30 sec", "ID_BUTTON9");
  Button6 = button(ID_BUTTON6, "Load stored Key", "ID_BUTTON6");
  Button4 = button(ID_BUTTON4, "Refresh_A", "ID_BUTTON4");
  StaticText6 = label(ID_STATICTEXT6, "Public Key(not stored in private set):", "ID_STATICTEXT6");
  StaticText7 = label(ID_STATICTEXT7, "A_X:", "ID_STATICTEXT7");
  TextCtrl5 = field(ID_TEXTCTRL5, "ID_TEXTCTRL5", wxTE_MULTILINE, false, wxSize(300, 50));
  StaticText8 = label(ID_STATICTEXT8, "A_Y:", "ID_STATICTEXT8");
  TextCtrl6 = field(ID_TEXTCTRL6, "ID_TEXTCTRL6", wxTE_MULTILINE, false, wxSize(300, 50));
  Button5 = button(ID_BUTTON5, "Make New Key", "ID_BUTTON5");
  CheckBox1 = check(ID_CHECKBOX1, "allow other domains for new key", "ID_CHECKBOX1", false);
  Button2 = button(ID_BUTTON2, "Store \ninternally", "ID_BUTTON2");
  CheckBox2 = check(ID_CHECKBOX2, "Store Public part also", "ID_CHECKBOX2", true);
  Button3 = button(ID_BUTTON3, "Export \nPublic Part", "ID_BUTTON3");
  Button8 = button(ID_BUTTON8, "Import Secret Key from File", "ID_BUTTON8");
  Button10 = button(ID_BUTTON10, "produce internal\nPublic Key entry", "ID_BUTTON10");
  Button7 = button(ID_BUTTON7, "Export Secret Key to File", "ID_BUTTON7");
  SetSizer(grid);
  grid->Fit(this);
  grid->SetSizeHints(this);

  Bind(wxEVT_BUTTON, &ellip_ky_sav::OnCancel, this, ID_BUTTON1);
  ward::escape_presses(this, ID_BUTTON1);
  Bind(wxEVT_TEXT_ENTER, &ellip_ky_sav::refresh_public, this, ID_TEXTCTRL4);
  Bind(wxEVT_BUTTON, &ellip_ky_sav::OnShowPrivKey, this, ID_BUTTON9);
  Bind(wxEVT_BUTTON, &ellip_ky_sav::OnLoadStored, this, ID_BUTTON6);
  Bind(wxEVT_BUTTON, &ellip_ky_sav::refresh_public, this, ID_BUTTON4);
  Bind(wxEVT_BUTTON, &ellip_ky_sav::OnMakeNewKey, this, ID_BUTTON5);
  Bind(wxEVT_BUTTON, &ellip_ky_sav::OnStoreInternally, this, ID_BUTTON2);
  Bind(wxEVT_BUTTON, &ellip_ky_sav::OnExportPublic, this, ID_BUTTON3);
  Bind(wxEVT_BUTTON, &ellip_ky_sav::OnImportSecret, this, ID_BUTTON8);
  Bind(wxEVT_BUTTON, &ellip_ky_sav::OnMakePublicEntry, this, ID_BUTTON10);
  Bind(wxEVT_BUTTON, &ellip_ky_sav::OnExportSecret, this, ID_BUTTON7);
  Timer1.start(kTickMs, false);

  export_stretch = 50;
  tick_count = 0;
  // The order matters: KeyDomain must match the key's domain name before show_point() multiplies
  // in it.
  fill_fields();
  resolve_key_domain(current_privkey.domain_name);
  show_point();
  TextCtrl7->ChangeValue(current_domain.name);
  // The secret export and import start their file choice in this folder. A replacement goes into
  // the shared key_tray_dir and so outlasts the dialog; if none is chosen, the old value stays.
  if (!ward::dir_exists(key_tray_dir)) {
    const wxString chosen = ward::current_responder().choose_dir(
        tr("key_tray folder not found, select alternative!"), wxEmptyString, 0);
    if (!chosen.empty())
      key_tray_dir = chosen + wxT("/");
    else
      show_message(tr("Aborting"), 1);
  }
  busy = 0;
}

// The timer stops first so that no tick reaches a dialog being destroyed. The secret is then
// cleared from its field, which exists only if the opening was not refused.
ellip_ky_sav::~ellip_ky_sav() {
  Timer1.stop();
  if (!refused_) TextCtrl4->ChangeValue(wxString());
}

int ellip_ky_sav::ShowModal() {
  if (refused_) return 0;
  return wxDialog::ShowModal();
}

// The timer, the Cancel button and a guard refusal all end here, so closed_ lets EndModal run at
// most once. IsModal() is tested because EndModal is valid only during a modal run.
void ellip_ky_sav::close_dialog(int code) {
  Timer1.stop();
  if (closed_) return;
  closed_ = true;
  if (IsModal()) EndModal(code);
}

// While work shows its own modal dialogs, busy keeps OnTimer from closing their parent. work must
// call the plain steps, such as store_internally(), and not another handler: a nested action()
// would clear busy before the outer one is done.
void ellip_ky_sav::action(const std::function<void()>& work) {
  tick_count = 0;
  busy = 1;
  if (!check_activity()) {
    busy = 0;
    close_dialog(0);
    return;
  }
  work();
  busy = 0;
}

void ellip_ky_sav::OnCancel(wxCommandEvent&) { close_dialog(0); }

// Ticks are counted even while busy. An action that sits 200 s in a message brings the count to
// about 33, and the first tick after it would close the dialog; this is why finished steps set
// tick_count back to 0.
void ellip_ky_sav::OnTimer() {
  ++tick_count;
  if (tick_count <= kTickLimit || busy) return;
  // Only the idle timeout disarms the session; Cancel and a guard refusal just close the dialog.
  disarm();
  close_dialog(0);
}

// ---- the fields ----------------------------------------------------------------

void ellip_ky_sav::fill_fields() {
  TextCtrl1->ChangeValue(current_privkey.id);
  TextCtrl2->ChangeValue(current_privkey.holder);
  TextCtrl3->ChangeValue(current_privkey.domain_name);
  // The local clear copy is wiped as soon as the control has the text. Keep this pattern wherever
  // the secret passes through a string.
  wxString secret = hex_text(current_privkey.d);
  TextCtrl4->ChangeValue(secret);
  ward::wipe(secret);
}

// Each of the three outcomes fills KeyDomain, so nothing of the previous key's domain is left for
// the next computation. A negative result of get_by_name means the name is not in the list.
void ellip_ky_sav::resolve_key_domain(const wxString& name) {
  if (name == current_domain.name) {
    KeyDomain.assign(current_domain);
  } else if (domain_list.get_by_name(KeyDomain, name) < 0) {
    show_message(tr("Domain of Key unknown!\nMust import key-domain first\ncannot use key."), 8);
    KeyDomain.assign(current_domain);
  }
}

// Computes the public point as d times the base point g and keeps it in current_privkey.q,
// replacing the former point. IdSuffix is derived from the new point, so it is current only after
// this call. Needs d and KeyDomain to be set.
void ellip_ky_sav::show_point() {
  current_privkey.q = KeyDomain.g;
  current_privkey.q.mult(current_privkey.d, KeyDomain, 1);
  TextCtrl5->ChangeValue(hex_text(current_privkey.q.x));
  TextCtrl6->ChangeValue(hex_text(current_privkey.q.y));
  IdSuffix = id_suffix(current_privkey.q);
}

// Parses straight into the current key, so a successful call changes the session's key even if the
// calling action stops later.
bool ellip_ky_sav::read_secret(const wxString& failure) {
  wxString text = TextCtrl4->GetValue();
  const bool ok = current_privkey.d.from_hex(text.ToStdWstring());
  ward::wipe(text);
  if (!ok) info_box(failure);
  return ok;
}

// Brings d, the point, the suffix and the shown fields into step with the secret field. The old d
// is copied first because read_secret() writes into the key itself; after unreadable input the
// field is refilled from that copy and the point is left alone.
void ellip_ky_sav::recompute() {
  longnumber kept;
  kept.lock_memory();
  kept.copy(current_privkey.d, 0);
  if (!read_secret(tr("error reading elliptic privKey d\n keeping original"))) {
    wxString old = hex_text(kept);
    TextCtrl4->ChangeValue(old);
    ward::wipe(old);
    kept.wipe();
    return;
  }
  kept.wipe();
  // KeyDomain.q is a number, the modulus for d, while current_privkey.q is a point. With a modulus
  // of 23, d = 25 becomes 2 and d = 23 becomes 0; d = 22 stays as it is.
  if (KeyDomain.q.compare(current_privkey.d) <= 0) {
    info_box(tr("Warning! d too large for domain, modreduced!"));
    current_privkey.d.lonumodulo_qqq(KeyDomain.q);
  }
  // Written back from the number, so the field shows the reduced d in the program's own hex form
  // and not the text as typed.
  wxString canonical = hex_text(current_privkey.d);
  TextCtrl4->ChangeValue(canonical);
  ward::wipe(canonical);
  show_point();
  TextCtrl3->ChangeValue(KeyDomain.name);
  tick_count = 0;
}

// The placeholder test runs on the raw text, before blanks are replaced. ID and name are already
// in the current key when it refuses; the domain name is taken over only on success.
bool ellip_ky_sav::take_names(const wxString& placeholder_message) {
  current_privkey.id = TextCtrl1->GetValue();
  current_privkey.holder = TextCtrl2->GetValue();
  if (id_is_placeholder(current_privkey.id) || name_is_placeholder(current_privkey.holder)) {
    show_message(placeholder_message, 20);
    return false;
  }
  current_privkey.id = blanks_to_underscores(current_privkey.id);
  current_privkey.holder = blanks_to_underscores(TextCtrl2->GetValue());
  current_privkey.domain_name = TextCtrl3->GetValue();
  return true;
}

// ---- the actions --------------------------------------------------------------

void ellip_ky_sav::refresh_public(wxCommandEvent&) {
  action([this] { recompute(); });
}

void ellip_ky_sav::OnStoreInternally(wxCommandEvent&) {
  action([this] { store_internally(); });
}

bool ellip_ky_sav::file_public_part() { return file_own_public_part(current_privkey); }

// Stores what the fields show, with the secret read afresh so that an edit without Refresh_A still
// counts. Called directly by OnMakePublicEntry too, so it relies on the caller's action() frame.
void ellip_ky_sav::store_internally() {
  if (!read_secret(tr("error reading elliptic privKey d"))) return;
  own_key_fields fields{TextCtrl1->GetValue(), TextCtrl2->GetValue(), TextCtrl3->GetValue()};
  const own_key_store stored = store_own_key(current_privkey, fields, IdSuffix, KeyDomain);
  // store_own_key may change the ID in fields; the control follows, whether or not the key was
  // stored.
  if (fields.id != TextCtrl1->GetValue()) TextCtrl1->ChangeValue(fields.id);
  if (stored != own_key_store::stored) return;
  if (CheckBox2->GetValue()) {
    // The public part is filed from current_privkey.q, which may still belong to an earlier
    // secret, so the point is computed again first.
    recompute();
    file_public_part();
  }
  tick_count = 0;
}

void ellip_ky_sav::OnMakePublicEntry(wxCommandEvent&) {
  action([this] {
    if (!read_secret(tr("error reading elliptic privKey d"))) return;
    if (!take_names(tr(kEntryPlaceholder))) return;
    if (secret_refused(current_privkey.d, &KeyDomain)) return;
    // Mind the sense of the two ID checks: as used here, true means that the ID is still free, the
    // reverse of what their names suggest. A false result therefore leads to the "already in use"
    // message.
    if (!pub_key_id_in_use(current_privkey.id, 0)) {
      show_message(tr(" Public Key already in use for this ID!\nCannot store internally."), 5);
      tick_count = 0;
      return;
    }
    if (priv_key_id_in_use(current_privkey.id, 0) &&
        ask_yes_no(tr("There is not yet a private key stored locally with this ID!\nShould the "
                      "private Key be stored as well?")) == 1) {
      // store_internally() files the public part itself when CheckBox2 is set, hence the return.
      // Any answer other than 1 goes on below and files the public part alone.
      store_internally();
      return;
    }
    recompute();
    file_public_part();
    tick_count = 0;
  });
}

void ellip_ky_sav::OnMakeNewKey(wxCommandEvent&) {
  action([this] {
    // Starts from the default domain, so that a cancelled or failed selection below leaves a
    // usable KeyDomain.
    KeyDomain.assign(current_domain);
    if (CheckBox1->GetValue()) {
      int chosen;
      {
        DomainSelector editor(this);
        chosen = editor.ShowModal();
      }
      // The selector's result is used as an index into domain_list. Anything outside 0 to size() -
      // 1 counts as no choice; with 4 domains, -1 and 4 both keep the default.
      if (chosen < 0 || chosen >= domain_list.size()) {
        show_message(tr("no new domain selected\nleave old default."), 2);
      } else if (domain_list.get_by_name(KeyDomain, domain_list.at(chosen).name) < 0) {
        show_message(tr("Domain of Key unknown!\nMust import key-domain first\nusing default "
                        "domain instead."),
                     8);
        KeyDomain.assign(current_domain);
      }
    }
    longnumber fresh;
    make_new_secret(KeyDomain, fresh);
    wxString secret = hex_text(fresh);
    fresh.wipe();
    // The new secret travels through the field, because recompute() reads it from there. Nothing
    // is stored at this point.
    TextCtrl4->ChangeValue(secret);
    ward::wipe(secret);
    TextCtrl2->ChangeValue(wxString::FromAscii(placeholder_name));
    TextCtrl3->ChangeValue(KeyDomain.name);
    recompute();
    // Must follow recompute(), which derives IdSuffix from the new point; set earlier, the ID
    // would carry the previous key's suffix.
    TextCtrl1->ChangeValue(wxString::FromAscii(placeholder_id) + IdSuffix);
    TextCtrl7->ChangeValue(current_domain.name);
  });
}

void ellip_ky_sav::OnLoadStored(wxCommandEvent&) {
  action([this] {
    {
      ellky_load1 select(this);
      select.ShowModal();
    }
    // The result of the selection is not needed: after a cancel the current key is unchanged and
    // the fields are refilled from it, which drops edits not yet taken into the key.
    fill_fields();
    resolve_key_domain(current_privkey.domain_name);
    recompute();
  });
}

void ellip_ky_sav::OnShowPrivKey(wxCommandEvent&) {
  action([this] {
    wxString text = TextCtrl4->GetValue();
    int result;
    {
      PWShow show(this, &text);
      result = show.ShowModal();
    }
    // Only result 1 carries edited text, which then passes through the same parsing and reduction
    // as typed input. The local copy is wiped for either result.
    if (result == 1) {
      TextCtrl4->ChangeValue(text);
      recompute();
    }
    ward::wipe(text);
  });
}

// ---- export and import ----------------------------------------------------------

void ellip_ky_sav::OnExportSecret(wxCommandEvent&) {
  action([this] {
    if (!read_secret(tr("error reading elliptic privKey d"))) return;
    if (!take_names(tr(kExportPlaceholder))) return;
    if (secret_refused(current_privkey.d, &KeyDomain)) return;
    wxString password, again;
    if (ask_input(tr("Give key_export password:"), password, true) != 1) return;
    // The import refuses an empty password: a file under one could never
    // be read back.
    if (password.empty()) {
      show_message(tr("Empty passphrase - aborting"), 3);
      return;
    }
    // Asked twice: a mistyped password would lock the key away for good.
    const bool answered = ask_input(tr("Repeat key_export password:"), again, true) == 1;
    // Compared before either string is wiped. A cancelled repeat also makes this false, but ends
    // without the message about differing passwords.
    const bool same = answered && again == password;
    ward::wipe(again);
    if (!same) {
      ward::wipe(password);
      if (answered) show_message(tr("The two passwords differ!\nNothing exported."), 5);
      return;
    }
    export_key k;
    // The password is needed only for this derivation and is wiped before the result is looked at,
    // so the failure path holds no copy. The writer below is given the same stretch count and
    // domain name that were used here.
    const bool derived = k.derive(password, stretch_domain, export_stretch);
    ward::wipe(password);
    if (!derived) {
      info_box(tr("error, key preparation failed"));
      return;
    }
    const wxString target = ward::current_responder().choose_file(
        tr("Choose folder and name for export (\".ciph\" will be added)"), key_tray_dir,
        current_privkey.id, wxT("*"), ward::fd_save);
    if (target.empty()) {
      show_message(tr("cancelled\naborting."), 3);
      return;
    }
    write_privkey_export(target, current_privkey, k, export_stretch, stretch_domain.name);
    tick_count = 0;
  });
}

void ellip_ky_sav::OnExportPublic(wxCommandEvent&) {
  action([this] {
    // Only a stored key goes out: the Key_ID field must name a stored
    // private key with the workbench's secret.
    const wxString id = blanks_to_underscores(TextCtrl1->GetValue());
    show_message(tr("refreshing public component"), 1);
    // Has to come before the comparison, which would otherwise test the d of an earlier refresh
    // against the store and not the secret now in the field.
    recompute();
    switch (stored_privkey_match(id, current_privkey.d)) {
      case stored_match::same:
        break;
      case stored_match::other:
        show_message(tr("The private key stored under this ID is another key!\nExporting public "
                        "part refused, Aborting!"),
                     5);
        return;
      default:
        show_message(tr(kNotStoredYet), 5);
        return;
    }
    current_privkey.domain_name = TextCtrl3->GetValue();
    ell_pubkey pub;
    pub.id = id;
    pub.holder = blanks_to_underscores(TextCtrl2->GetValue());
    pub.domain_name = blanks_to_underscores(current_privkey.domain_name);
    pub.q = current_privkey.q;
    // Only a suggestion for the file dialog, held to 600 characters with the extension counted in.
    wxString name = id + wxString::FromAscii(pell_extension);
    if (name.length() > 600) name = name.Left(600);
    if (export_pubkey_file(pub,
                           tr("Choose filename for export, please leave \".pell\" extension."),
                           name) == pell_export::written)
      tick_count = 0;
  });
}

void ellip_ky_sav::OnImportSecret(wxCommandEvent&) {
  action([this] {
    const wxString path = ward::current_responder().choose_file(
        tr("Choose a file to import"), key_tray_dir, wxEmptyString,
        wxT("salted&stretched (*.ciph)|*.ciph|o5 encoded nude(*.prv_o5)|*.prv_o5"),
        ward::fd_open);
    if (path.empty()) {
      ward::current_responder().message_box(tr("importfile doesn't exist!\nDo nothing!"),
                                            tr("Message"), wxOK | wxCENTRE);
      return;
    }
    import_record rec;
    // Reading, deciphering and the domain lookup all come before current_privkey.set(), so a
    // failure in any of them leaves the current key as it was.
    if (!read_privkey_export(path, workbench_import, rec)) return;
    if (!rec.decipher()) return;
    ell_domain dom;
    if (domain_list.get_by_name(dom, rec.domain) < 0) {
      show_message(tr("cannot use key!\nDomain unknown."), 3);
      return;
    }
    current_privkey.set(rec.d, rec.domain, rec.id, rec.holder);
    // True means a free ID here as well, so this is the case of a stored private key without a
    // public entry under the same ID. An imported "key7" then becomes "key7x", before
    // fill_fields() shows it.
    if (pub_key_id_in_use(current_privkey.id, 0) && !priv_key_id_in_use(current_privkey.id, 0)) {
      show_message(tr("Warning:\nThis Private Key ID is already in store, Public Key ID is "
                      "free.\nto ensure sanity, key ID was changed immediately."),
                   20);
      current_privkey.id += wxT("x");
    }
    show_message(tr("Done, now don't forget to save locally!"), 4);
    // recompute() reads the secret from its field and works in KeyDomain, so both must hold the
    // imported values before it runs.
    fill_fields();
    KeyDomain.assign(dom);
    recompute();
  });
}
