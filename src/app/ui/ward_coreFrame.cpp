/*
 * Builds the main window from one table of menu rows, runs the start-up sequence on it and then
 * turns each menu choice into a modal dialog. Most actions go through run_action or run_reopening,
 * which ask check_activity first where the action is guarded and close the window when it refuses.
 * The dialogs report back through their modal result and through shared globals:
 * close_after_dialog ends the session, and gpg_prefix decides whether the GnuPG items stay usable.
 * The menus must be built before the handlers are bound and the GnuPG items switched, and the
 * whole window before the start-up steps run, since their dialogs use it as parent. Every ending
 * goes through Close and so through OnClose, which keeps the settings.
 */
#include "app/ui/ward_coreFrame.h"

#include <wx/bitmap.h>
#include <wx/filefn.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

#include "app/domain_trust.h"
#include "app/domain_view.h"
#include "app/ui/first_run.h"
#include "app/ui/settings_dialog.h"
#include "app/settings_file.h"
#include "common/messages.h"
#include "common/responder.h"
#include "ellcipher/ui/deciph_dialog.h"
#include "ellcipher/ui/elliptic_encipher.h"
#include "ellcipher/ui/enciph_n_authent.h"
#include "gnupg/ui/gnupg_select.h"
#include "gnupg/ui/gnupg_sign.h"
#include "gnupg/ui/gpg_add_pub.h"
#include "gnupg/ui/gpg_dec_dialog.h"
#include "gnupg/ui/gpg_enc_dialog.h"
#include "gnupg/ui/gpg_manag_priv.h"
#include "gnupg/ui/gpg_verify.h"
#include "gnupg/ui/pw_request.h"
#include "keys/ui/DeletePubEllky.h"
#include "keys/ui/Del_imp_priv.h"
#include "keys/ui/DomainSelector.h"
#include "keys/ui/LoadSave_ell_pub.h"
#include "keys/ui/ellip_ky_sav.h"
#include "randpool/ui/Seedial.h"
#include "randpool/randpool.h"
#include "session/ui/mylogin.h"
#include "session/ui/changPasphr.h"
#include "session/ui/dom_mac.h"
#include "keys/key_change.h"
#include "session/login.h"
#include "session/process_state.h"
#include "keys/recode.h"
#include "session/session_state.h"
#include "signing/ui/elliptic_verify.h"
#include "signing/ui/sign_ellip.h"
#include "signing/ui/time_verify.h"
#include "signing/ui/timstamp.h"
#include "tools/ui/advancd_symm.h"
#include "tools/ui/get_prime.h"
#include "tools/ui/makehash.h"

const long ward_coreFrame::ID_STATICBITMAP2 = wxNewId();
// One id for each value of item, indexed by it: 8 + 8 + 8 + 5 = 29. A new item needs another
// wxNewId() here, or its id stays 0.
const long ward_coreFrame::ID_MENUITEMS[item_count] = {
    wxNewId(), wxNewId(), wxNewId(), wxNewId(), wxNewId(), wxNewId(), wxNewId(), wxNewId(),
    wxNewId(), wxNewId(), wxNewId(), wxNewId(), wxNewId(), wxNewId(), wxNewId(), wxNewId(),
    wxNewId(), wxNewId(), wxNewId(), wxNewId(), wxNewId(), wxNewId(), wxNewId(), wxNewId(),
    wxNewId(), wxNewId(), wxNewId(), wxNewId(), wxNewId()};
const long ward_coreFrame::ID_SUBMENUS[3] = {wxNewId(), wxNewId(), wxNewId()};
const long ward_coreFrame::ID_STATUSBAR1 = wxNewId();

// The header's macro declares the table, so it must be defined, but it stays empty: the handlers
// are attached with Bind in build.
wxBEGIN_EVENT_TABLE(ward_coreFrame, wxFrame)
wxEND_EVENT_TABLE()

wxString wxbuildinfo(int format) {
  // Format 1 gives the version string followed by "-Linux-Unicode build"; other values give the
  // version string alone.
  wxString info(wxVERSION_STRING);
  if (format == 1) info << wxT("-Linux") << wxT("-Unicode build");
  return info;
}

namespace {

using handler = void (ward_coreFrame::*)(wxCommandEvent&);

// One menu item.  ready: its action is part of the program; the others stand
// in the menu disabled until their dialog is built.
struct menu_row {
  // Must equal the row's own position in kRows, because has_action and set_gpg_items index the
  // table by item.
  ward_coreFrame::item which;
  // Text after a tab is the shortcut, which wxWidgets takes from the label, as in "About\tF1".
  const char* label;
  const char* help;
  handler on_select;
  bool ready;
};

// A menu (or submenu) is a run of rows.
struct menu_group {
  // first is an index into kRows and count the number of rows from there, so the items of one menu
  // must be neighbours in the enum.
  const char* title;
  int first, count;
};

using F = ward_coreFrame;
// One row for each item in enum order. The menus, the event bindings and the enabled states all
// come from this table, so a new action needs an enum value, an id, a row here and a larger count
// in its menu_group.
const menu_row kRows[F::item_count] = {
    {F::Quit, "Logout and Quit\tAlt-F4", "Quit the application", &F::OnQuit, true},
    {F::ChangePassphrase, "Change Passphrase", "change to a new Passphrase and/or new Salt",
     &F::OnChangePassphrase, true},
    {F::Settings, "Settings", "Change default signing and enciphering Directory", &F::OnSettings,
     true},
    {F::SeedRng, "Seed/Rejuvenate RNG",
     "Manually Remix the Pseudo Randum Number Generator(should be done at least once per "
     "century ;-)",
     &F::OnSeedRng, true},
    {F::EllipSign, "ellip_Sign", "", &F::OnEllipSign, true},
    {F::EllipVerify, "ellip_Verify", "", &F::OnEllipVerify, true},
    {F::EllipEncrypt, "ellip_encrypt", "", &F::OnEllipEncrypt, true},
    {F::EllipDecrypt, "ellip_decrypt", "", &F::OnEllipDecrypt, true},
    {F::SignEncrypt, "sign+encrypt", "", &F::OnSignEncrypt, true},
    {F::MakeTimestamp, "Make&Timestamp", "", &F::OnMakeTimestamp, true},
    {F::CheckTimestamp, "Check&Timestamp", "", &F::OnCheckTimestamp, true},
    {F::CreatePrivkey, "Create Privkey", "mostly used for creating new ECC-Keys ",
     &F::OnCreatePrivkey, true},
    {F::EditPubkeyList, "Edit Pubkey List", "", &F::OnEditPubkeyList, true},
    {F::EditPrivkeyList, "Edit Privkey List", "", &F::OnEditPrivkeyList, true},
    {F::LoadSavePublic, "Load/Save_public", "Edit  and select Public ECC-Keys",
     &F::OnLoadSavePublic, true},
    {F::DomainDialog, "DomainDialog", "Advanced Domain Editing", &F::OnDomainDialog, true},
    {F::CheckDomain, "Check default domain safety", "Perform Safety Checks on the default Domain",
     &F::OnCheckDomain, true},
    {F::ViewDomain, "View default domain parameters", "Show the Parameters of the Elliptic Curve",
     &F::OnViewDomain, true},
    {F::GpgSelectVersion, "Select Version", "", &F::OnGpgSelectVersion, true},
    {F::GpgManagePubkeys, "Manage PubKeys", "", &F::OnGpgManagePubkeys, true},
    {F::GpgManagePrivkeys, "Manage Privkeys", "", &F::OnGpgManagePrivkeys, true},
    {F::GpgSign, "GPG Sign", "", &F::OnGpgSign, true},
    {F::GpgVerify, "GPG Verify", "", &F::OnGpgVerify, true},
    {F::GpgEncrypt, "GPG Encrypt", "", &F::OnGpgEncrypt, true},
    {F::GpgDecrypt, "GPG Decrypt", "", &F::OnGpgDecrypt, true},
    {F::HardenedPasswordEncrypt, "Hardened Password Encrypt",
     "Safest symmetric encryption available anywhere!", &F::OnHardenedPasswordEncrypt, true},
    {F::CreateHash, "Create Hash from File", "Creates a the Hash Value and writes it to a File",
     &F::OnCreateHash, true},
    {F::MakePrime, "Make Prime", "In case you need large Primes you can use this one :-)",
     &F::OnMakePrime, true},
    {F::About, "About\tF1", "Show info about this application", &F::OnAbout, true},
};

// The groups follow one another without gap or overlap: File takes rows 0 to 3, the ECC submenus 4
// to 10, 11 to 14 and 15 to 17, GnuPG 18 to 24, Accessories 25 to 27 and Help 28. A row outside
// every group would get no menu item, and build_menus would then fail on its null entry if it were
// not ready.
const menu_group kFile = {"&File", F::Quit, 4};
const menu_group kSubmenus[3] = {{"crypto_operations", F::EllipSign, 7},
                                 {"ellip_keys", F::CreatePrivkey, 4},
                                 {"ellip_domain", F::DomainDialog, 3}};
// Only the title is used; the menu's content is the three submenus.
const menu_group kEcc = {"ECC-crypto", 0, 0};
const menu_group kGnupg = {"Invoke GnuPG", F::GpgSelectVersion, 7};
const menu_group kAccessories = {"Accessories", F::HardenedPasswordEncrypt, 3};
const menu_group kHelp = {"Help", F::About, 1};

// "Select Version" is left out on purpose of the switching: it has to stay enabled, since a result
// of 1 or 2 from it is what enables these six again.
const F::item kGpgSix[6] = {F::GpgManagePubkeys, F::GpgManagePrivkeys, F::GpgSign,
                            F::GpgVerify, F::GpgEncrypt, F::GpgDecrypt};

// The pictures lie in the working directory.  A missing or unreadable one
// leaves the window without it (no error window).
wxImage load_picture(const wxString& path, wxBitmapType type = wxBITMAP_TYPE_ANY) {
  // Holds back wxWidgets' log messages until the function returns. The caller has to test IsOk,
  // since a failed load shows only there.
  wxLogNull quiet;
  wxImage img;
  img.LoadFile(path, type);
  return img;
}

// An image that failed to load leaves the frame's present icon in place.
void set_icon_from(wxFrame* frame, const wxImage& img) {
  if (!img.IsOk()) return;
  wxIcon icon;
  icon.CopyFromBitmap(wxBitmap(img));
  frame->SetIcon(icon);
}

// The start-up of the program itself: the login dialog, the first-run
// dialog, the settings file and the domain list, all on frame (used only
// once it is built).
ward::shell::startup_steps program_steps(ward_coreFrame* frame) {
  // The steps keep only the frame pointer and build their dialogs when called, so this can run
  // before the frame has been created.
  ward::shell::startup_steps steps;
  steps.login = [frame] {
    mylogin dlg(frame, -1);
    return dlg.ShowModal();
  };
  steps.first_run = [frame] { return run_first_run(frame); };
  steps.settings = [] { read_settings_file(); };
  steps.domain_list = [frame] { load_domain_list(frame); };
  return steps;
}

// A GnuPG dialog on frame; its modal result.
template <class Dialog>
int gpg_modal(wxWindow* frame) {
  // Works for dialogs that take parent, id, position and size; a fresh instance is built for each
  // call and destroyed on return.
  Dialog dlg(frame, -1, wxDefaultPosition, wxDefaultSize);
  return dlg.ShowModal();
}

}  // namespace

// program_steps is evaluated before the other constructor has set up any member, so this may be
// stored there but not used.
ward_coreFrame::ward_coreFrame(wxWindow* parent, wxWindowID id)
    : ward_coreFrame(parent, id, program_steps(this)) {}

// items_() sets all entries to null, which set_gpg_items tests for. build must come before start,
// because the start-up may open dialogs on this frame and may close it.
ward_coreFrame::ward_coreFrame(wxWindow* parent, wxWindowID id,
                               const ward::shell::startup_steps& steps)
    : StaticBitmap2(nullptr),
      StatusBar1(nullptr),
      MenuBar1(nullptr),
      items_(),
      started_(false),
      settings_read_(false) {
  build(parent, id);
  start(steps);
}

// Window, picture, menus, status bar, handlers, the GUI-ready flag, the XPM
// icon and the GnuPG items.
void ward_coreFrame::build(wxWindow* parent, wxWindowID id) {
  Create(parent, id, tr("Crypto_vorta_Full"), wxDefaultPosition, wxDefaultSize,
         wxDEFAULT_FRAME_STYLE, wxT("id"));
  SetClientSize(wxSize(532, 323));
  SetBackgroundColour(wxColour(209, 187, 245));
  SetFont(wxFont(9, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                 wxT("Sans")));

  // The first of two icons: when wardl_icon.xpm exists and loads further down, it replaces this
  // one, otherwise this one stays.
  set_icon_from(this, load_picture(wxT("./wardl_icon.png")));

  wxImage background = load_picture(wxT("./elliptic_m5_p4_360e_a.png"));
  wxBitmap background_bmp;
  // Scale needs a valid image, so after a failed load the control gets an empty bitmap. The
  // picture is 4 pixels wider and 5 higher than the client area set above and covers it fully from
  // (0, 0).
  if (background.IsOk())
    background_bmp = wxBitmap(background.Scale(536, 328, wxIMAGE_QUALITY_NORMAL));
  StaticBitmap2 = new wxStaticBitmap(this, ID_STATICBITMAP2, background_bmp, wxPoint(0, 0),
                                     wxSize(536, 328), wxSIMPLE_BORDER, wxT("ID_STATICBITMAP2"));

  build_menus();

  StatusBar1 = new wxStatusBar(this, ID_STATUSBAR1, 0, wxT("ID_STATUSBAR1"));
  const int widths[1] = {-1};
  const int styles[1] = {wxSB_NORMAL};
  StatusBar1->SetFieldsCount(1, widths);
  StatusBar1->SetStatusStyles(1, styles);
  SetStatusBar(StatusBar1);

  // Rows that are not ready are bound as well; their items are disabled and send no event.
  for (const menu_row& row : kRows)
    Bind(wxEVT_MENU, row.on_select, this, ID_MENUITEMS[row.which]);
  Bind(wxEVT_CLOSE_WINDOW, &ward_coreFrame::OnClose, this);

  // Set once window, menus and handlers exist, and before start runs the first step.
  gui_ready = 1;

  if (wxFileExists(wxT("wardl_icon.xpm")))
    set_icon_from(this, load_picture(wxT("wardl_icon.xpm"), wxBITMAP_TYPE_XPM));

  // The six begin disabled and need a "Select Version" result of 1 or 2. This needs the items
  // build_menus has stored in items_.
  set_gpg_items(false);
}

void ward_coreFrame::build_menus() {
  // Creates the items of one group, stores each in items_ under its enum value and returns the
  // menu, so that the call can stand inside Append. The menu owns the items and the menu bar owns
  // the menus; items_ only points to them and is valid as long as the window's menu bar is.
  auto fill = [this](wxMenu* menu, const menu_group& g) {
    for (int i = g.first; i < g.first + g.count; ++i) {
      const menu_row& row = kRows[i];
      items_[row.which] = new wxMenuItem(menu, ID_MENUITEMS[row.which], tr(row.label),
                                         tr(row.help), wxITEM_NORMAL);
      menu->Append(items_[row.which]);
    }
    return menu;
  };
  MenuBar1 = new wxMenuBar();
  MenuBar1->Append(fill(new wxMenu(), kFile), tr(kFile.title));
  wxMenu* ecc = new wxMenu();
  for (int s = 0; s < 3; ++s)
    ecc->Append(ID_SUBMENUS[s], tr(kSubmenus[s].title), fill(new wxMenu(), kSubmenus[s]),
                wxEmptyString);
  MenuBar1->Append(ecc, tr(kEcc.title));
  MenuBar1->Append(fill(new wxMenu(), kGnupg), tr(kGnupg.title));
  MenuBar1->Append(fill(new wxMenu(), kAccessories), tr(kAccessories.title));
  MenuBar1->Append(fill(new wxMenu(), kHelp), tr(kHelp.title));
  SetMenuBar(MenuBar1);
  for (const menu_row& row : kRows)
    if (!row.ready) items_[row.which]->Enable(false);
}

// Installs the hooks that the start-up may need, then runs the steps. They have to be in place
// before run_startup, which covers the login and the conversion of the legacy stores.
void ward_coreFrame::start(const ward::shell::startup_steps& given) {
  ward::shell::startup_steps steps = given;
  // Wraps the settings step so that the flag is set only after the reading has returned. An empty
  // step stays empty: wrapped, it would look callable and then throw std::bad_function_call. In
  // that case the flag stays false and OnClose writes nothing.
  if (given.settings)
    steps.settings = [this, read = given.settings] {
      read();
      settings_read_ = true;
    };
  ward::session::install_login_dialog();
  ward::install_dom_mac();
  ward::gnupg::install_pw_request();
  // The check file of the new key is committed with the recoded stores.
  ward::session::set_legacy_recoder([](const longnumber& fresh, const longnumber& old) {
    return recode_secret_files(fresh, old, ward::session::session_files_for(fresh, nullptr, 0));
  });
  started_ = ward::shell::run_startup(steps);
  // Close only asks for the end here: the frame is destroyed later, in idle time, so the
  // constructor can finish and the caller can still ask started().
  if (!started_) Close(false);
}

ward_coreFrame::~ward_coreFrame() {
  // A pool that was not loaded is not written, so a start-up that ended early leaves the pool file
  // alone.
  if (!global_pool.not_loaded) global_pool.save(secrets_dir + wxT("/randpool.rnpl"));
}

// ---------------------------------------------------------------------------
// Menu actions

int ward_coreFrame::run_action(bool guarded, const std::function<int()>& dialog, bool closes) {
  // On a refusal the dialog is never built. The -1 lets callers tell this case from a dialog's own
  // result, so a dialog opened here should not end with -1 if its caller tests for it.
  if (guarded && !check_activity()) {
    Close(false);
    return -1;
  }
  // An empty function counts as a dialog that ended with 0.
  const int result = dialog ? dialog() : 0;
  // Read after the dialog, because the flag can change while it is open. The frame is destroyed
  // only in idle time, so callers may still use its members after this Close.
  if (closes && close_after_dialog) Close(false);
  return result;
}

void ward_coreFrame::run_reopening(const std::function<int()>& dialog, int again,
                                   bool test_each) {
  // The guard is asked once, before the first run, and not again between runs.
  if (!check_activity()) {
    Close(false);
    return;
  }
  int result;
  do {
    // With again = 1, results 1, 1, 0 mean three runs. When test_each is set and
    // close_after_dialog turns up after the second run, the loop stops there although the result
    // was 1.
    result = dialog();
    if (test_each && close_after_dialog) break;
  } while (result == again);
  // Reached from both ways out of the loop, so a flag set in a run without test_each still closes
  // the window once the loop is over.
  if (close_after_dialog) Close(false);
}

bool ward_coreFrame::has_action(item i) { return kRows[i].ready; }

void ward_coreFrame::set_gpg_items(bool enabled) {
  // Null entries and rows that are not ready are passed over, so enabling the group never enables
  // an item whose action is not ready.
  for (item i : kGpgSix)
    if (items_[i] && kRows[i].ready) items_[i]->Enable(enabled);
}

// Other results, among them the -1 of a refused guard, leave the items as they are.
void ward_coreFrame::after_gpg_select(int result) {
  if (result == 10) set_gpg_items(false);
  if (result == 1 || result == 2) set_gpg_items(true);
}

// The prefix is a command piece, never translated.
void ward_coreFrame::after_gpg_dialog() {
  if (gpg_prefix == wxT("none")) set_gpg_items(false);
}

// Goes by the dialog's result alone and does not look at gpg_prefix, unlike after_gpg_dialog.
void ward_coreFrame::after_gpg_sign(int result) {
  if (result == 0) set_gpg_items(false);
}

// Every end of a session whose settings were read keeps them: "Logout and
// Quit", the close box, a close after a dialog's idle end or a refused
// renewed login.  A start that ended before reading them writes nothing.
void ward_coreFrame::OnClose(wxCloseEvent& event) {
  // Runs for the failed start-up's Close too, which is why the flag is needed: writing settings
  // that were never read would replace the stored ones.
  if (settings_read_) write_settings_file();
  event.Skip();  // the toolkit's close: destroyed at the next idle time
}

// Writes settings.txt on the way out (OnClose) and closes.
void ward_coreFrame::OnQuit(wxCommandEvent&) { Close(false); }

// A refused guard gives -1, so the success message appears for 1 only.
void ward_coreFrame::OnChangePassphrase(wxCommandEvent&) {
  // changPasphr: result 1 is announced; close_after_dialog is not tested.
  if (run_action(true, [this] {
        changPasphr dlg(this);
        return dlg.ShowModal();
      }, false) == 1)
    show_message(tr("Passphrase change successful!"), 2);
}

void ward_coreFrame::OnSettings(wxCommandEvent&) {
  // The leading :: is needed, because inside this class Settings names the menu item of the enum
  // and hides the dialog class.
  run_action(true, [this] {
    ::Settings dlg(this);
    return dlg.ShowModal();
  }, true);
}

void ward_coreFrame::OnSeedRng(wxCommandEvent&) {
  // Not guarded, so check_activity is not asked, and close_after_dialog is not looked at
  // afterwards.
  run_action(false, [this] {
    Seedial dlg(this, -1);
    return dlg.ShowModal();
  }, false);
}

// A refusal by the guard gives -1 and has already closed the window in run_action, so the test for
// 0 does not close it a second time.
void ward_coreFrame::OnEllipSign(wxCommandEvent&) {
  // sign_ellip ends with 0 after disarming on its idle timer or a refusal of
  // the guard inside it: the program ends.
  if (run_action(true, [this] {
        sign_ellip dlg(this, -1);
        return dlg.ShowModal();
      }, false) == 0)
    Close(false);
}

void ward_coreFrame::OnEllipVerify(wxCommandEvent&) {
  // The usual form of an action: guard, fresh dialog on the stack, and a close afterwards when
  // close_after_dialog is set. The result is not used.
  run_action(true, [this] {
    elliptic_verify dlg(this, -1);
    return dlg.ShowModal();
  }, true);
}
void ward_coreFrame::OnEllipEncrypt(wxCommandEvent&) {
  run_action(true, [this] {
    elliptic_encipher dlg(this);
    return dlg.ShowModal();
  }, true);
}
void ward_coreFrame::OnEllipDecrypt(wxCommandEvent&) {
  run_action(true, [this] {
    deciph_dialog dlg(this, -1, wxDefaultPosition, wxDefaultSize);
    return dlg.ShowModal();
  }, true);
}
void ward_coreFrame::OnSignEncrypt(wxCommandEvent&) {
  run_action(true, [this] {
    enciph_n_authent dlg(this);
    return dlg.ShowModal();
  }, true);
}
void ward_coreFrame::OnMakeTimestamp(wxCommandEvent&) {
  run_action(true, [this] {
    timstamp dlg(this, -1);
    return dlg.ShowModal();
  }, true);
}
void ward_coreFrame::OnCheckTimestamp(wxCommandEvent&) {
  run_action(true, [this] {
    time_verify dlg(this, -1);
    return dlg.ShowModal();
  }, true);
}

// ellip_ky_sav; close_after_dialog is not tested.
void ward_coreFrame::OnCreatePrivkey(wxCommandEvent&) {
  run_action(true, [this] {
    ellip_ky_sav dlg(this, -1);
    return dlg.ShowModal();
  }, false);
}

// The list dialogs reopen as a fresh instance after each change (result 1)
// and stop as soon as a renewed login has failed.
void ward_coreFrame::OnEditPubkeyList(wxCommandEvent&) {
  run_reopening([this] {
    DeletePubEllky dlg(this, -1);
    return dlg.ShowModal();
  }, 1, true);
}
void ward_coreFrame::OnEditPrivkeyList(wxCommandEvent&) {
  run_reopening([this] {
    Del_imp_priv dlg(this, -1);
    return dlg.ShowModal();
  }, 1, true);
}

void ward_coreFrame::OnLoadSavePublic(wxCommandEvent&) {
  run_action(true, [this] {
    LoadSave_ell_pub dlg(this, -1);
    return dlg.ShowModal();
  }, true);
}

// DomainSelector reopens while it ends with -2; close_after_dialog is tested
// once after the loop.
void ward_coreFrame::OnDomainDialog(wxCommandEvent&) {
  run_reopening([this] {
    DomainSelector dlg(this, -1);
    return dlg.ShowModal();
  }, -2, false);
}

// Unguarded: they work on the default domain also while disarmed.
void ward_coreFrame::OnCheckDomain(wxCommandEvent&) {
  // The check's result is converted only to fit run_action's signature and is then dropped.
  run_action(false, [] { return static_cast<int>(check_default_domain(current_domain)); }, false);
}
void ward_coreFrame::OnViewDomain(wxCommandEvent&) {
  run_action(false, [] {
    show_domain_parameters(current_domain);
    return 0;
  }, false);
}

void ward_coreFrame::OnGpgSelectVersion(wxCommandEvent&) {
  // The result needs no test for -1, because after_gpg_select reacts only to 10, 1 and 2.
  after_gpg_select(run_action(true, [this] { return gpg_modal<gnupg_select>(this); }, true));
}

void ward_coreFrame::OnGpgManagePubkeys(wxCommandEvent&) {
  // After a refused guard no dialog has run, so gpg_prefix is not consulted and the items keep
  // their state. The same holds for the verify, encrypt, decrypt and private key actions.
  if (run_action(true, [this] { return gpg_modal<gpg_add_pub>(this); }, true) != -1)
    after_gpg_dialog();
}
void ward_coreFrame::OnGpgManagePrivkeys(wxCommandEvent&) {
  if (run_action(true, [this] { return gpg_modal<gpg_manag_priv>(this); }, true) != -1)
    after_gpg_dialog();
}
void ward_coreFrame::OnGpgSign(wxCommandEvent&) {
  const int r = run_action(true, [this] { return gpg_modal<gnupg_sign>(this); }, true);
  // The -1 is kept out here as well; 0 is the value that disables the items.
  if (r != -1) after_gpg_sign(r);
}
void ward_coreFrame::OnGpgVerify(wxCommandEvent&) {
  if (run_action(true, [this] { return gpg_modal<gpg_verify>(this); }, true) != -1)
    after_gpg_dialog();
}
void ward_coreFrame::OnGpgEncrypt(wxCommandEvent&) {
  if (run_action(true, [this] { return gpg_modal<gpg_enc_dialog>(this); }, true) != -1)
    after_gpg_dialog();
}
void ward_coreFrame::OnGpgDecrypt(wxCommandEvent&) {
  if (run_action(true, [this] { return gpg_modal<gpg_dec_dialog>(this); }, true) != -1)
    after_gpg_dialog();
}

void ward_coreFrame::OnHardenedPasswordEncrypt(wxCommandEvent&) {
  run_action(true, [this] {
    advancd_symm dlg(this, -1);
    return dlg.ShowModal();
  }, true);
}
void ward_coreFrame::OnCreateHash(wxCommandEvent&) {
  run_action(true, [this] {
    makehash dlg(this, -1);
    return dlg.ShowModal();
  }, true);
}
void ward_coreFrame::OnMakePrime(wxCommandEvent&) {
  run_action(true, [this] {
    get_prime dlg(this, -1);
    return dlg.ShowModal();
  }, true);
}

wxString ward_coreFrame::about_text() {
  return wxbuildinfo(1) +
         tr("\nWardlight b55 \nsigner and verifier\n and pubkey-enciphering\n version "
           "\"Halde\" including Timestamping\n build_16_05_17, b55");
}

void ward_coreFrame::OnAbout(wxCommandEvent&) {
  // Goes straight to the responder, without the guard and without run_action, so it leaves the
  // session's state alone.
  ward::current_responder().message_box(about_text(), tr("Welcome to..."), wxOK | wxCENTRE);
}
