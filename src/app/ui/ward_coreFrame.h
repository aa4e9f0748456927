// The main window: title "Crypto_vorta_Full", the background picture, five
// menus of 29 items and the status bar.  Its constructor runs the whole
// start-up sequence; a failed step closes the window before it is shown.
// Every close of a window whose start-up read the settings writes
// settings.txt; its destructor saves the random pool when it was loaded.
#pragma once

#include <functional>

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/statbmp.h>
#include <wx/statusbr.h>

#include "app/startup.h"

class ward_coreFrame : public wxFrame {
 public:
  // The menu items in menu order.
  enum item : int {
    Quit, ChangePassphrase, Settings, SeedRng,
    EllipSign, EllipVerify, EllipEncrypt, EllipDecrypt, SignEncrypt, MakeTimestamp,
    CheckTimestamp,
    CreatePrivkey, EditPubkeyList, EditPrivkeyList, LoadSavePublic,
    DomainDialog, CheckDomain, ViewDomain,
    GpgSelectVersion, GpgManagePubkeys, GpgManagePrivkeys, GpgSign, GpgVerify, GpgEncrypt,
    GpgDecrypt,
    HardenedPasswordEncrypt, CreateHash, MakePrime,
    About,
    item_count
  };

  explicit ward_coreFrame(wxWindow* parent, wxWindowID id = -1);
  // The same window with the start-up's dialogs and steps given (tests).
  ward_coreFrame(wxWindow* parent, wxWindowID id, const ward::shell::startup_steps& steps);
  ~ward_coreFrame() override;

  wxMenuItem* menu_item(item i) const { return items_[i]; }
  // True when the item's action is part of the program; the others stand in
  // the menu disabled.
  static bool has_action(item i);
  // False when the start-up sequence failed (the window is then closing).
  bool started() const { return started_; }

  // One menu action: the guard first when guarded (a refusal closes the
  // window and opens nothing), then the dialog; afterwards, when closes is
  // set and a renewed login failed meanwhile, the window closes.  Returns the
  // dialog's result, or -1 when the guard refused.
  int run_action(bool guarded, const std::function<int()>& dialog, bool closes);

  // The six GnuPG items besides "Select Version", switched together.
  void set_gpg_items(bool enabled);
  // After "Select Version": 10 disables the six, 1 and 2 enable them.
  void after_gpg_select(int result);
  // After the other GnuPG dialogs: the prefix "none" (no blank, a failed
  // GnuPG run) disables the six.
  void after_gpg_dialog();
  // After "GPG Sign": 0 (GnuPG failed) disables the six.
  void after_gpg_sign(int result);

  // The About box text.
  static wxString about_text();

  static const long ID_STATICBITMAP2;
  static const long ID_STATUSBAR1;
  static const long ID_MENUITEMS[item_count];
  static const long ID_SUBMENUS[3];

  void OnQuit(wxCommandEvent& event);
  void OnChangePassphrase(wxCommandEvent& event);
  void OnSettings(wxCommandEvent& event);
  void OnSeedRng(wxCommandEvent& event);
  void OnEllipSign(wxCommandEvent& event);
  void OnEllipVerify(wxCommandEvent& event);
  void OnEllipEncrypt(wxCommandEvent& event);
  void OnEllipDecrypt(wxCommandEvent& event);
  void OnSignEncrypt(wxCommandEvent& event);
  void OnMakeTimestamp(wxCommandEvent& event);
  void OnCheckTimestamp(wxCommandEvent& event);
  void OnCreatePrivkey(wxCommandEvent& event);
  void OnEditPubkeyList(wxCommandEvent& event);
  void OnEditPrivkeyList(wxCommandEvent& event);
  void OnLoadSavePublic(wxCommandEvent& event);
  void OnDomainDialog(wxCommandEvent& event);
  void OnCheckDomain(wxCommandEvent& event);
  void OnViewDomain(wxCommandEvent& event);
  void OnGpgSelectVersion(wxCommandEvent& event);
  void OnGpgManagePubkeys(wxCommandEvent& event);
  void OnGpgManagePrivkeys(wxCommandEvent& event);
  void OnGpgSign(wxCommandEvent& event);
  void OnGpgVerify(wxCommandEvent& event);
  void OnGpgEncrypt(wxCommandEvent& event);
  void OnGpgDecrypt(wxCommandEvent& event);
  void OnHardenedPasswordEncrypt(wxCommandEvent& event);
  void OnCreateHash(wxCommandEvent& event);
  void OnMakePrime(wxCommandEvent& event);
  void OnAbout(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);

 private:
  void build(wxWindow* parent, wxWindowID id);
  void build_menus();
  void start(const ward::shell::startup_steps& steps);
  // The guard, then the dialog as a fresh instance for as long as it ends
  // with `again`; test_each: stop after any run once a renewed login has
  // failed.  The window closes when one has.
  void run_reopening(const std::function<int()>& dialog, int again, bool test_each);

  wxStaticBitmap* StaticBitmap2;
  wxStatusBar* StatusBar1;
  wxMenuBar* MenuBar1;
  wxMenuItem* items_[item_count];
  bool started_;
  bool settings_read_;  // the start-up's settings step has run

  wxDECLARE_EVENT_TABLE();
};

// "wxWidgets" and the toolkit's version; with format 1 also "-Linux" and
// "-Unicode build".
wxString wxbuildinfo(int format);
