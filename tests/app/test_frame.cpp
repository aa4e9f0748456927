// The main window as the start-up builds it: its parts with and without the
// pictures, the menu table, the start-up with a prepared secrets folder and
// the login dialog driven, refusals of the guard, and a screen test.
#include <gtest/gtest.h>

#include <unistd.h>

#include <wx/app.h>
#include <wx/filefn.h>
#include <wx/statbmp.h>
#include <wx/statusbr.h>

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "app/ui/ward_coreFrame.h"
#include "gnupg/gpg_program.h"
#include "gnupg/ui/gnupg_select.h"
#include "gnupg/ui/gnupg_sign.h"
#include "gnupg/ui/gpg_add_pub.h"
#include "gnupg/ui/gpg_dec_dialog.h"
#include "gnupg/ui/gpg_enc_dialog.h"
#include "gnupg/ui/gpg_manag_priv.h"
#include "gnupg/ui/gpg_verify.h"
#include "keys/ui/DeletePubEllky.h"
#include "keys/ui/Del_imp_priv.h"
#include "keys/ui/DomainSelector.h"
#include "keys/ui/LoadSave_ell_pub.h"
#include "keys/ui/ellip_ky_sav.h"
#include "common/builtin.h"
#include "common/clock.h"
#include "common/files.h"
#include "common/messages.h"
#include "ellkeys/kyprep.h"
#include "ellcipher/ui/deciph_dialog.h"
#include "ellcipher/ui/elliptic_encipher.h"
#include "ellcipher/ui/enciph_n_authent.h"
#include "app/ui/settings_dialog.h"
#include "randpool/randpool.h"
#include "randpool/ui/Seedial.h"
#include "session/process_state.h"
#include "session/session_files.h"
#include "session/session_guard.h"
#include "session/session_state.h"
#include "session/ui/changPasphr.h"
#include "session/ui/mylogin.h"
#include "signing/ui/elliptic_verify.h"
#include "signing/ui/sign_ellip.h"
#include "signing/ui/time_verify.h"
#include "signing/ui/timstamp.h"
#include "support/gui_driver.h"
#include "support/scripted_responder.h"
#include "support/test_util.h"
#include "tools/ui/advancd_symm.h"
#include "tools/ui/get_prime.h"
#include "tools/ui/makehash.h"

namespace {

using ward::test::grab_screen;
using ward::test::temp_dir;

// Runs the test inside a working folder, with the pictures when asked.
class Frame : public testing::Test {
 protected:
  // Call this first in a test: it makes dir the working directory, where the window looks for its
  // pictures. With xpm false only the two PNG files are copied. A failed ASSERT here is reported
  // but leaves only this helper, so the test itself goes on.
  void enter(bool pictures, bool xpm = true) {
    if (pictures) {
      for (const char* name : {"wardl_icon.png", "elliptic_m5_p4_360e_a.png"})
        ASSERT_TRUE(wxCopyFile(wxString(WARD_SOURCE_DIR "/resources/") + name, dir.wxfile(name)));
      if (xpm) {
        ASSERT_TRUE(wxCopyFile(wxT(WARD_SOURCE_DIR "/resources/wardl_icon.xpm"),
                               dir.wxfile("wardl_icon.xpm")));
      }
    }
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  }
  // HOME is turned to an empty temporary folder before anything starts, so that no test reads or
  // changes the configuration of the user who runs it.
  void SetUp() override {
    const char* h = std::getenv("HOME");
    if (h) saved_home = h;
    ::setenv("HOME", home.path().c_str(), 1);
    new_process();
  }
  // The process-wide state a new start finds.
  void new_process() {
    // Short relative names, which the start-up replaces by full paths under HOME. A test that
    // builds several windows calls this again, because the previous start has left its full paths
    // in these globals.
    secrets_dir = wxT("x_secrets");
    key_tray_dir = wxT("key_tray/");
    local_secrets = 1;
    close_after_dialog = 0;
    disarm();
  }
  // Leaves dir first, since the temporary folder is a member and is destroyed after this.
  void TearDown() override {
    ASSERT_EQ(::chdir(WARD_SOURCE_DIR), 0);
    ::setenv("HOME", saved_home.c_str(), 1);
    secrets_dir = wxT("x_secrets");
    key_tray_dir = wxT("key_tray/");
  }
  // A window whose start-up stops at the secrets folder (the user says no).
  ward_coreFrame* closing_frame() {
    // The answer has to be in place before the constructor is called, because the whole start-up,
    // questions included, runs inside it.
    said.answer_ask(0);
    return new ward_coreFrame(nullptr, -1);
  }
  // HOME/.config/wardl/x_secrets with salt.txt, paphr_hash.vort for
  // passphrase and a pool file, and the key tray beside it.
  void prepare_secrets(const wxString& passphrase) {
    const std::string base = home.path() + "/.config/wardl";
    // Parents stand before their children, as mkdir makes one level only. Its result is ignored: a
    // second call in the same test finds the folders already there.
    for (const std::string& d : {home.path() + "/.config", base, base + "/x_secrets", base + "/key_tray"})
      ::mkdir(d.c_str(), 0700);
    secrets = wxString::FromUTF8((base + "/x_secrets").c_str());
    // Needed only while the writers below run. It goes back to the short name at the end, so that
    // the start-up has to find the folder by itself.
    secrets_dir = secrets;
    stretch_domain.set_stretchdom_253();
    longnumber salt(8);
    salt.from_hex(L"31415926535897932384626433832795");
    ASSERT_TRUE(ward::session::write_salt_file(salt, 1));
    // Derives the key that the login must arrive at with the same passphrase, salt and stretch
    // domain. It stays in the member key, against which the tests compare secret_file_key.
    ASSERT_TRUE(kyprep(key, passphrase, &salt, &stretch_domain, 1, 64, 0));
    ASSERT_TRUE(ward::session::write_check_file(key));
    randpool pool;
    // Seeded from a fixed text and saved, so that the start-up finds a pool file and a later
    // change of that file can be noticed.
    pool.reseed(wxT("fixture"));
    ASSERT_TRUE(pool.save(secrets + wxT("/randpool.rnpl")));
    secrets_dir = wxT("x_secrets");
    // Drops anything said during the preparation, so that a test sees only the messages of the
    // start-up.
    said.clear();
  }
  // Steps that type into the login dialog and press "Login", once per text.
  static std::vector<ward::test::step> type_logins(const std::vector<wxString>& texts) {
    std::vector<ward::test::step> steps;
    // One step per attempt, as a wrong passphrase leaves the dialog open for the next. t is
    // captured by value because the steps run after this function has returned.
    for (const wxString& t : texts)
      steps.push_back(ward::test::on<mylogin>([t](mylogin* d) {
        dynamic_cast<wxTextCtrl*>(ward::test::child(d, wxT("ID_TEXTCTRL1")))->SetValue(t);
        ward::test::click(d, wxT("ID_BUTTON1"));
      }));
    return steps;
  }
  // The constructor does not return while the login dialog is open, so it is called inside
  // run_with, whose steps do the typing. The window comes back even when the start-up failed;
  // callers check started().
  ward_coreFrame* logged_in_frame(const wxString& passphrase) {
    prepare_secrets(passphrase);
    ward_coreFrame* f = nullptr;
    ward::test::run_with([&] { f = new ward_coreFrame(nullptr, -1); }, type_logins({passphrase}));
    return f;
  }
  std::vector<unsigned char> secrets_file(const char* name) const {
    return ward::test::read_bytes((secrets + wxT("/") + name).utf8_string());
  }
  // A top-level window asked to go is first put on wxPendingDelete and deleted at idle time. Until
  // then its pointer can still be used.
  static bool closing(wxWindow* f) { return wxPendingDelete.Member(f); }
  // Ends the window for good: the idle processing deletes what is pending. A window already on the
  // list needs no second Destroy, and f must not be used afterwards.
  static void gone(ward_coreFrame* f) {
    if (!closing(f)) f->Destroy();
    wxTheApp->ProcessIdle();
  }
  // Without an icon the result is an image that is not Ok, which the callers test before looking
  // at pixels.
  static wxImage icon_image(wxFrame* f) {
    wxIcon icon = f->GetIcon();
    if (!icon.IsOk()) return wxImage();
    wxBitmap b;
    b.CopyFromIcon(icon);
    return b.ConvertToImage();
  }
  // True when some pixel is neither fully clear nor fully opaque.
  static bool has_soft_edges(const wxImage& img) {
    // An image without an alpha channel has no partly clear pixels.
    if (!img.HasAlpha()) return false;
    const unsigned char* a = img.GetAlpha();
    // The alpha data is one byte per pixel, so width times height covers it. With the values 0,
    // 255, 128 the third pixel gives true.
    for (int i = 0; i < img.GetWidth() * img.GetHeight(); ++i)
      if (a[i] != 0 && a[i] != 255) return true;
    return false;
  }
  temp_dir dir, home;
  // Empty until prepare_secrets fills in the full path; secrets_file and the tests that remove
  // single files depend on it.
  wxString secrets;
  longnumber key{8};
  std::string saved_home;
  ward::test::scripted_responder said;
};

TEST_F(Frame, BuildsWindowPictureAndStatusBar) {
  enter(true, false);
  // Cleared so that the 1 found below was set by this window and not by an earlier test.
  gui_ready = 0;
  // The start-up is refused, yet the parts of the window are already built by then, so the layout
  // can be checked without a login.
  ward_coreFrame* f = closing_frame();
  EXPECT_EQ(gui_ready, 1);
  EXPECT_EQ(f->GetTitle(), wxT("Crypto_vorta_Full"));
  EXPECT_EQ(f->GetName(), wxT("id"));
  EXPECT_EQ(f->GetClientSize().GetWidth(), 532);
  EXPECT_EQ(f->GetBackgroundColour(), wxColour(209, 187, 245));
  EXPECT_EQ(f->GetFont().GetPointSize(), 9);
  auto* pic = dynamic_cast<wxStaticBitmap*>(wxWindow::FindWindowByName(wxT("ID_STATICBITMAP2"), f));
  ASSERT_NE(pic, nullptr);
  EXPECT_TRUE(pic->GetBitmap().IsOk());
  // The picture is 536 pixels wide and the client area 532, so from the corner (0, 0) it covers
  // the full width.
  EXPECT_EQ(pic->GetBitmap().GetSize(), wxSize(536, 328));
  EXPECT_EQ(pic->GetPosition(), wxPoint(0, 0));
  wxStatusBar* bar = f->GetStatusBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetName(), wxT("ID_STATUSBAR1"));
  EXPECT_EQ(bar->GetFieldsCount(), 1);
  wxImage icon = icon_image(f);
  ASSERT_TRUE(icon.IsOk());
  EXPECT_TRUE(has_soft_edges(icon));  // the PNG icon
  gone(f);
}

TEST_F(Frame, XpmIconReplacesThePngOne) {
  // Both icon files are in place here; their edges are what tells which of them the window ended
  // up with.
  enter(true, true);
  ward_coreFrame* f = closing_frame();
  wxImage icon = icon_image(f);
  ASSERT_TRUE(icon.IsOk());
  EXPECT_FALSE(has_soft_edges(icon));  // the XPM has hard edges only
  gone(f);
}

TEST_F(Frame, MissingPicturesLeaveThemOut) {
  enter(false);
  // wxWidgets can report a picture that fails to load in a window of its own. Comparing the count
  // before and after shows that none appeared.
  int before = ward::test::shown_windows();
  ward_coreFrame* f = closing_frame();
  EXPECT_FALSE(f->GetIcon().IsOk());
  auto* pic = dynamic_cast<wxStaticBitmap*>(wxWindow::FindWindowByName(wxT("ID_STATICBITMAP2"), f));
  ASSERT_NE(pic, nullptr);
  // The control stays in the window, only without a bitmap, so code that looks it up by name still
  // finds it.
  EXPECT_FALSE(pic->GetBitmap().IsOk());
  EXPECT_EQ(ward::test::shown_windows(), before);  // no error window
  gone(f);
}

// Shows the window after a scripted login and reads the screen back: the
// lilac picture fills the client area, the menu bar above it carries its
// labels, the status bar sits below it.
TEST_F(Frame, DrawsBackgroundMenusAndStatusBar) {
  enter(true);
  ward_coreFrame* f = logged_in_frame(wxT("screen test"));
  ASSERT_TRUE(f->started());
  f->Move(0, 0);
  wxImage shot;
  // Only provides the modal loop in which the main window can be shown and painted. It is placed
  // away from the corner where that window stands, so as not to cover the pixels read.
  wxDialog host(nullptr, wxID_ANY, wxT("host"), wxPoint(900, 700), wxSize(50, 50));
  ward::test::run_modal(host, {[&] { f->Show(); },
                               [&]() -> bool {
                                 if (!f->IsShownOnScreen()) return false;
                                 f->Update();
                                 wxRect r = f->GetScreenRect();
                                 shot = grab_screen(r);
                                 // A screen that cannot be read will not become readable by
                                 // waiting: the step ends, and the ASSERT after the loop reports
                                 // it.
                                 if (!shot.IsOk()) return true;
                                 // The corner of the client area within the screenshot, which also
                                 // holds the title and menu bars. With the frame at (0, 0) and the
                                 // client area starting at screen row 50, c.y is 50 and the pixel
                                 // tested lies in row 190.
                                 wxPoint c = f->ClientToScreen(wxPoint(0, 0)) - r.GetPosition();
                                 // wait until the picture has been drawn
                                 return c.y + r.height / 2 < shot.GetHeight() &&
                                        (shot.GetRed(20, c.y + 140) != 0 ||
                                         shot.GetBlue(20, c.y + 140) != 0);
                               },
                               [&] { host.EndModal(0); }});
  ASSERT_TRUE(shot.IsOk());
  // Set to a file name, WARD_SCREENSHOT keeps the picture for a person to look at. The checks do
  // not depend on it.
  if (const char* out = std::getenv("WARD_SCREENSHOT")) shot.SaveFile(out, wxBITMAP_TYPE_PNG);
  // a pixel of the picture's lilac ground at the left edge
  wxPoint pic = f->ClientToScreen(wxPoint(0, 0)) - f->GetScreenPosition();
  // The same pixel that the waiting step watched, so it is known to have been drawn.
  int px = pic.x + 20, py = pic.y + 140;
  ASSERT_LT(py, shot.GetHeight());
  // 209, 187, 245 is the window's own background colour. The picture is not one flat colour, hence
  // the margin: red may lie between 169 and 249.
  EXPECT_NEAR(shot.GetRed(px, py), 209, 40);
  EXPECT_NEAR(shot.GetGreen(px, py), 187, 40);
  EXPECT_NEAR(shot.GetBlue(px, py), 245, 30);
  // the status bar: not lilac
  wxRect bar = f->GetStatusBar()->GetScreenRect();
  // The middle of the status bar, turned from screen coordinates into those of the screenshot by
  // subtracting the frame's corner.
  int bx = bar.x - f->GetScreenPosition().x + bar.width / 2;
  int by = bar.y - f->GetScreenPosition().y + bar.height / 2;
  ASSERT_LT(by, shot.GetHeight());
  // Lilac means that all three channels are close. A grey of 240, 240, 240 is 31 away in red alone
  // and so passes as another colour.
  EXPECT_FALSE(std::abs(shot.GetRed(bx, by) - 209) < 12 && std::abs(shot.GetGreen(bx, by) - 187) < 12 &&
               std::abs(shot.GetBlue(bx, by) - 245) < 12);
  // the menu bar: a strip above the client area with dark label pixels
  ASSERT_GE(pic.y, 12);
  int dark = 0;
  // Searches the strip just above the client area: with pic.y at 30 these are rows 6 to 27. A
  // pixel is dark when its channels add up to less than 250, as 80, 80, 80 do with 240. At the
  // smallest pic.y allowed, 12, ten rows remain.
  for (int y = std::max(0, pic.y - 24); y < pic.y - 2; ++y)
    for (int x = 0; x < 300 && x < shot.GetWidth(); ++x)
      if (shot.GetRed(x, y) + shot.GetGreen(x, y) + shot.GetBlue(x, y) < 250) ++dark;
  EXPECT_GT(dark, 20);
  gone(f);
}


// ---------------------------------------------------------------------------
// Menu table

TEST_F(Frame, FiveMenusAndTwentyNineItems) {
  enter(false);
  ward_coreFrame* f = closing_frame();
  wxMenuBar* bar = f->GetMenuBar();
  ASSERT_NE(bar, nullptr);
  const wxString menus[5] = {wxT("&File"), wxT("ECC-crypto"), wxT("Invoke GnuPG"),
                             wxT("Accessories"), wxT("Help")};
  ASSERT_EQ(bar->GetMenuCount(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(bar->GetMenuLabel(i), menus[i]);
  struct row {
    const char* label;
    const char* help;
    bool enabled;  // enabled from the start
  };
  // The order is that of ward_coreFrame::item, because the row number is cast to an item below. A
  // new menu item needs its row at the same place.
  const row rows[] = {
      {"Logout and Quit\tAlt-F4", "Quit the application", true},
      {"Change Passphrase", "change to a new Passphrase and/or new Salt", false},
      {"Settings", "Change default signing and enciphering Directory", false},
      {"Seed/Rejuvenate RNG",
       "Manually Remix the Pseudo Randum Number Generator(should be done at least once per "
       "century ;-)",
       true},
      {"ellip_Sign", "", false}, {"ellip_Verify", "", false}, {"ellip_encrypt", "", true},
      {"ellip_decrypt", "", true}, {"sign+encrypt", "", true}, {"Make&Timestamp", "", false},
      {"Check&Timestamp", "", false},
      {"Create Privkey", "mostly used for creating new ECC-Keys ", false},
      {"Edit Pubkey List", "", false}, {"Edit Privkey List", "", false},
      {"Load/Save_public", "Edit  and select Public ECC-Keys", false},
      {"DomainDialog", "Advanced Domain Editing", true},
      {"Check default domain safety", "Perform Safety Checks on the default Domain", false},
      {"View default domain parameters", "Show the Parameters of the Elliptic Curve", false},
      {"Select Version", "", false}, {"Manage PubKeys", "", false},
      {"Manage Privkeys", "", false}, {"GPG Sign", "", false}, {"GPG Verify", "", false},
      {"GPG Encrypt", "", false}, {"GPG Decrypt", "", false},
      {"Hardened Password Encrypt", "Safest symmetric encryption available anywhere!", true},
      {"Create Hash from File", "Creates a the Hash Value and writes it to a File", true},
      {"Make Prime", "In case you need large Primes you can use this one :-)", true},
      {"About\tF1", "Show info about this application", true},
  };
  // The items in menu order, submenus opened in place.
  std::vector<wxMenuItem*> items;
  std::vector<wxString> submenus;
  // A std::function, since the lambda calls itself. A submenu is walked before the items that
  // follow it, so "ellip_Sign", first in its submenu, gets number 4, right after the four items of
  // the File menu.
  std::function<void(wxMenu*)> walk = [&](wxMenu* m) {
    for (wxMenuItem* it : m->GetMenuItems()) {
      if (it->IsSubMenu()) {
        submenus.push_back(it->GetItemLabel());
        EXPECT_EQ(it->GetHelp(), wxString());
        walk(it->GetSubMenu());
      } else {
        items.push_back(it);
      }
    }
  };
  for (int i = 0; i < 5; ++i) walk(bar->GetMenu(i));
  EXPECT_EQ(submenus, (std::vector<wxString>{wxT("crypto_operations"), wxT("ellip_keys"),
                                             wxT("ellip_domain")}));
  // Has to hold before the loop, which would otherwise read past the end of rows. Separators would
  // be collected as items too, so the number also shows that there are none.
  ASSERT_EQ(items.size(), 29u);
  for (size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(rows[i].label);
    // the toolkit writes accelerators its own way ("Alt+F4")
    wxString label = items[i]->GetItemLabel();
    label.Replace(wxT("Alt+"), wxT("Alt-"));
    EXPECT_EQ(label, wxString::FromUTF8(rows[i].label));
    EXPECT_EQ(items[i]->GetHelp(), wxString::FromUTF8(rows[i].help));
    // Enabled exactly when its action is built, the six GnuPG items never
    // right after start-up; quitting, reseeding and About always.
    const auto which = static_cast<ward_coreFrame::item>(i);
    // Works only while the six stand next to each other in the enumeration, at 19 to 24, with
    // "Select Version" just before them at 18.
    const bool gpg_six = which >= ward_coreFrame::GpgManagePubkeys && which <= ward_coreFrame::GpgDecrypt;
    EXPECT_EQ(items[i]->IsEnabled(), ward_coreFrame::has_action(which) && !gpg_six);
    // Checks in one direction only: true demands an enabled item, while false demands nothing,
    // since has_action has already decided the state above.
    if (rows[i].enabled) {
      EXPECT_TRUE(items[i]->IsEnabled());
    }
    EXPECT_EQ(items[i], f->menu_item(static_cast<ward_coreFrame::item>(i)));
  }
  gone(f);
}

TEST_F(Frame, AboutBoxText) {
  enter(false);
  ward_coreFrame* f = closing_frame();
  // The refused start-up has already left messages; without this the counts below would include
  // them.
  said.clear();
  said.answer_box(wxOK);
  // The event goes straight to the frame's handler, with no menu opened, and the action has
  // finished when ProcessEvent returns.
  wxCommandEvent ev(wxEVT_MENU, ward_coreFrame::ID_MENUITEMS[ward_coreFrame::About]);
  f->GetEventHandler()->ProcessEvent(ev);
  ASSERT_EQ(said.texts("box").size(), 1u);
  EXPECT_EQ(said.texts("box")[0],
            wxString(wxVERSION_STRING) +
                wxT("-Linux-Unicode build\nWardlight b55 \nsigner and verifier\n and "
                    "pubkey-enciphering\n version \"Halde\" including Timestamping\n "
                    "build_16_05_17, b55"));
  // For a box, the log entry holds the style flags in the field named seconds.
  EXPECT_EQ(said.log().back().seconds, wxOK | wxCENTRE);
  EXPECT_TRUE(said.texts("message").empty());  // no guard, also while disarmed
  gone(f);
}

// ---------------------------------------------------------------------------
// Start-up with the login

TEST_F(Frame, FailedStartUpStepClosesTheWindow) {
  enter(false);
  // A weak reference turns null when the window is deleted, so it can be tested after the idle
  // processing, where a plain pointer would dangle.
  wxWeakRef<ward_coreFrame> f(closing_frame());
  EXPECT_FALSE(f->started());
  EXPECT_TRUE(closing(f));  // asked to close, goes at the next idle time
  EXPECT_FALSE(f->IsShown());
  EXPECT_TRUE(said.saw(wxT("Well then \nI'll have to give up....")));
  wxTheApp->ProcessIdle();
  EXPECT_FALSE(f);
}

TEST_F(Frame, LoginOpensTheMainWindowArmed) {
  enter(false);
  ward_coreFrame* f = logged_in_frame(wxT("Richtig und gut"));
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->started());
  EXPECT_FALSE(closing(f));
  EXPECT_EQ(armed, 1);
  // compare gives 0 for equal numbers: the login has derived the same key as prepare_secrets.
  EXPECT_EQ(secret_file_key.compare(key), 0);
  EXPECT_EQ(secret_file_key.mem_locked, 1);
  EXPECT_EQ(secrets_dir, secrets);
  // key_tray_dir ends with a slash and secrets_dir does not, so file names are joined to the two
  // in different ways.
  EXPECT_EQ(key_tray_dir, home.wx() + wxT("/.config/wardl/key_tray/"));
  EXPECT_EQ(stretch_domain.name, wxT("stretchdom_253"));
  // The pool file written by prepare_secrets was found and taken.
  EXPECT_EQ(global_pool.not_loaded, 0);
  EXPECT_FALSE(said.saw(wxT("No container found")));  // nothing legacy was converted
  gone(f);
}

TEST_F(Frame, ThreeWrongPassphrasesEndTheProgramAndSaveThePool) {
  enter(false);
  prepare_secrets(wxT("the right one"));
  // Kept to show at the end that three misses change neither the salt nor the check file.
  const auto salt = secrets_file("salt.txt"), check = secrets_file("paphr_hash.vort");
  const auto pool_before = secrets_file("randpool.rnpl");
  // The built-in key word is what secret_file_key holds before a login, and what it must hold
  // again after a failed one.
  longnumber word(8);
  word.set_from_wxstring(wxString::FromUTF8(ward::builtin::key_word));
  wxWeakRef<ward_coreFrame> f;
  ward::test::run_with([&] { f = new ward_coreFrame(nullptr, -1); },
                       type_logins({wxT("wrong 1"), wxT("wrong 2"), wxT("wrong 3")}));
  ASSERT_TRUE(f);
  EXPECT_FALSE(f->started());
  EXPECT_TRUE(closing(f));
  EXPECT_EQ(armed, 0);
  EXPECT_EQ(secret_file_key.compare(word), 0);  // no mistyped key left in it
  EXPECT_EQ(said.texts("message")[0], wxT("Wrong Passphrase!"));
  EXPECT_TRUE(said.saw(wxT("you may try to select legacy passphr treatment")));
  EXPECT_TRUE(said.saw(wxT("you may manually remove or empty the (sub-)directory:\n\n") + secrets));
  wxTheApp->ProcessIdle();
  EXPECT_FALSE(f);
  EXPECT_EQ(secrets_file("salt.txt"), salt);
  EXPECT_EQ(secrets_file("paphr_hash.vort"), check);
  // Read once the window is gone, so a save at any point of the way out counts.
  const auto pool_after = secrets_file("randpool.rnpl");
  EXPECT_EQ(pool_after.size(), static_cast<size_t>(randpool::file_size));
  EXPECT_NE(pool_after, pool_before);  // saved on the way out
  randpool back;
  EXPECT_TRUE(back.load(secrets + wxT("/randpool.rnpl")));  // under the pool's own key
  // The whole folder is compared, so a temporary file left behind fails the test. Only the lock
  // has joined the three prepared files.
  EXPECT_EQ(ward::test::list_dir(secrets.utf8_string()),
            (std::vector<std::string>{"paphr_hash.vort", "randpool.rnpl", "salt.txt",
                                      "wardlight.lock"}));
}

// Keys go where the keyboard focus is.  A wrong passphrase sent with a
// click (the button takes the focus, as under the mouse), then the right one
// typed and Enter, with no click between: the login goes through.
TEST_F(Frame, AfterAMissTheNextPassphraseIsTypedStraightIn) {
  enter(false);
  prepare_secrets(wxT("the right one"));
  // Writes to whatever has the focus and does nothing if that is not a text field. A focus left on
  // the button therefore loses the passphrase, and the login below fails.
  auto type_keys = [](const wxString& keys) {
    if (auto* t = dynamic_cast<wxTextCtrl*>(wxWindow::FindFocus())) t->WriteText(keys);
  };
  // Pressing Enter gives a different event by control: wxEVT_TEXT_ENTER from a text field,
  // wxEVT_BUTTON from a button. The one that fits the focused control is built here.
  auto press_enter_key = [] {
    wxWindow* w = wxWindow::FindFocus();
    if (!w) return;
    wxCommandEvent ev(dynamic_cast<wxTextCtrl*>(w) ? wxEVT_TEXT_ENTER : wxEVT_BUTTON, w->GetId());
    ev.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(ev);
  };
  // Found in the first step and used again in the second, which works because a miss keeps the
  // same dialog open.
  wxWindow* field = nullptr;
  // A start value that differs from the expected empty text, so the check fails if the second step
  // never runs.
  wxString after_miss = wxT("unread");
  wxWeakRef<ward_coreFrame> f;
  ward::test::run_with(
      [&] { f = new ward_coreFrame(nullptr, -1); },
      {ward::test::on<mylogin>([&](mylogin* d) {
         field = ward::test::child(d, wxT("ID_TEXTCTRL1"));
         EXPECT_EQ(wxWindow::FindFocus(), field);
         type_keys(wxT("a wrong one"));
         ward::test::child(d, wxT("ID_BUTTON1"))->SetFocus();
         ward::test::click(d, wxT("ID_BUTTON1"));
       }),
       ward::test::on<mylogin>([&](mylogin* d) {
         after_miss = dynamic_cast<wxTextCtrl*>(field)->GetValue();
         EXPECT_EQ(wxWindow::FindFocus(), field);
         type_keys(wxT("the right one"));
         press_enter_key();
         // If Enter did not end the login, the box is closed, so that the test fails instead of
         // waiting for ever.
         if (d->IsModal()) ward::test::close_box(d);
       })});
  const auto messages = said.texts("message");
  // Exactly one miss: the second attempt must not have sent an empty field or the old text again.
  EXPECT_EQ(std::count(messages.begin(), messages.end(), wxString(wxT("Wrong Passphrase!"))), 1);
  EXPECT_EQ(after_miss, wxString());
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->started());
  EXPECT_EQ(armed, 1);
  EXPECT_EQ(secret_file_key.compare(key), 0);
  gone(f);
}

TEST_F(Frame, MissingSaltEndsTheLoginAtOnce) {
  enter(false);
  prepare_secrets(wxT("pw"));
  // The check file stays, so the missing salt is the one reason for the login to end.
  ASSERT_TRUE(ward::remove_file(secrets + wxT("/salt.txt")));
  ward_coreFrame* f = new ward_coreFrame(nullptr, -1);  // the login ends on its timer
  EXPECT_FALSE(f->started());
  EXPECT_TRUE(said.saw(wxT("Fatal Error NO SALT found in Login 8-O")));
  gone(f);
}

// ---------------------------------------------------------------------------
// The guard in front of the menu actions

TEST_F(Frame, GuardRefusalClosesWithoutTheDialog) {
  enter(false);
  ward::manual_clock clock;
  // In force before the window is built, so that the login and the later guard read the same
  // clock.
  ward::clock_scope clock_in_force(&clock);
  ward_coreFrame* f = logged_in_frame(wxT("pw"));
  ASSERT_TRUE(f->started());
  ASSERT_TRUE(ward::remove_file(secrets + wxT("/paphr_hash.vort")));  // no renewed login
  // One second past the limit: in the next test 900 idle seconds still pass.
  clock.advance(901);
  bool opened = false;
  // -1 says that the action was not run; had it run, its own result 1 would have come back.
  EXPECT_EQ(f->run_action(true, [&] { opened = true; return 1; }, true), -1);
  EXPECT_FALSE(opened);
  EXPECT_TRUE(closing(f));
  EXPECT_EQ(close_after_dialog, 1);
  EXPECT_TRUE(said.saw(wxT("unarmed because of long inactivity")));
  gone(f);
}

TEST_F(Frame, FailedRenewedLoginInsideADialogClosesAfterIt) {
  enter(false);
  ward::manual_clock clock;
  ward::clock_scope clock_in_force(&clock);
  ward_coreFrame* f = logged_in_frame(wxT("pw"));
  ASSERT_TRUE(f->started());
  // 900 idle seconds still pass the guard, so the action runs without a login. The three wrong
  // passphrases are left for the login that check_activity opens inside it.
  clock.advance(900);
  bool open_during = false;
  std::vector<ward::test::step> steps = type_logins({wxT("x"), wxT("y"), wxT("z")});
  ward::test::run_with(
      [&] {
        f->run_action(true,
                      [&] {
                        // a handler of the dialog, 901 s later
                        clock.advance(901);
                        EXPECT_FALSE(check_activity());
                        // Read while the action is still running: the window may not be closing
                        // yet, since an open dialog would lose its parent.
                        open_during = !closing(f);
                        return 0;
                      },
                      true);
      },
      steps);
  EXPECT_TRUE(open_during);
  EXPECT_TRUE(closing(f));
  EXPECT_EQ(close_after_dialog, 1);
  gone(f);
}

TEST_F(Frame, RenewedLoginAfterTimeOutKeepsTheWindow) {
  enter(false);
  ward::manual_clock clock;
  ward::clock_scope clock_in_force(&clock);
  ward_coreFrame* f = logged_in_frame(wxT("pw"));
  ASSERT_TRUE(f->started());
  clock.advance(901);
  // With the right passphrase the guard does not merely renew the session, it goes on to run the
  // action that was asked for.
  bool opened = false;
  ward::test::run_with(
      [&] { f->run_action(true, [&] { opened = true; return 1; }, true); },
      type_logins({wxT("pw")}));
  EXPECT_TRUE(opened);
  EXPECT_FALSE(closing(f));
  EXPECT_EQ(armed, 1);
  EXPECT_EQ(secret_file_key.compare(key), 0);
  gone(f);
}

TEST_F(Frame, LogoutAndQuitCloses) {
  enter(false);
  ward_coreFrame* f = logged_in_frame(wxT("pw"));
  ASSERT_TRUE(f->started());
  wxCommandEvent ev(wxEVT_MENU, ward_coreFrame::ID_MENUITEMS[ward_coreFrame::Quit]);
  f->GetEventHandler()->ProcessEvent(ev);
  EXPECT_TRUE(closing(f));
  gone(f);
}

// However a session ends, settings.txt holds the values it ended with (a
// folder picked with "Select Directory" lives in memory until then).
TEST_F(Frame, EveryEndOfASessionKeepsItsSettings) {
  ward::manual_clock clock;
  ward::clock_scope clock_in_force(&clock);
  auto menu = [](ward_coreFrame* f, ward_coreFrame::item i) {
    wxCommandEvent ev(wxEVT_MENU, ward_coreFrame::ID_MENUITEMS[i]);
    ev.SetEventObject(f->GetMenuBar());
    f->GetEventHandler()->ProcessEvent(ev);
  };
  const struct {
    const char* how;
    std::function<void(ward_coreFrame*)> end;
  } ends[] = {
      {"Logout and Quit", [&](ward_coreFrame* f) { menu(f, ward_coreFrame::Quit); }},
      {"the close box", [](ward_coreFrame* f) { ward::test::close_box(f); }},
      {"the signing dialog left idle",
       [&](ward_coreFrame* f) {
         // The step presses no button. It only moves the clock by 186 seconds, so the dialog has
         // to end by itself for run_with to return.
         ward::test::run_with([&] { menu(f, ward_coreFrame::EllipSign); },
                              {ward::test::on<sign_ellip>([&](sign_ellip*) { clock.advance(186); })});
       }},
  };
  enter(false);
  for (const auto& e : ends) {
    SCOPED_TRACE(e.how);
    // The window before has left its full paths and perhaps close_after_dialog in the globals.
    new_process();
    ward_coreFrame* f = logged_in_frame(wxT("pw"));
    ASSERT_TRUE(f->started());
    // Any file present is removed before the end, so what is read later was written by the end
    // itself and not during the start-up.
    const std::string file = (secrets + wxT("/settings.txt")).utf8_string();
    ::unlink(file.c_str());
    docpath = wxT("/session/docs");
    cryptpath = wxT("/session/ciphers");
    e.end(f);
    EXPECT_TRUE(closing(f));
    // Read before gone(f): the settings have to be on disk as soon as the window is asked to
    // close, not only when it is deleted.
    const std::string written = ward::test::read_text(file);
    EXPECT_NE(written.find(" docpath: /session/docs \n"), std::string::npos) << written;
    EXPECT_NE(written.find(" cryptpath: /session/ciphers \n"), std::string::npos) << written;
    gone(f);
  }
}

TEST_F(Frame, HardenedPasswordEncryptOpensThePasswordCipherDialog) {
  enter(false);
  ward_coreFrame* f = logged_in_frame(wxT("pw"));
  ASSERT_TRUE(f->started());
  EXPECT_TRUE(f->menu_item(ward_coreFrame::HardenedPasswordEncrypt)->IsEnabled());
  // Taken inside the step, as the dialog no longer exists when run_with returns.
  wxWindow* parent = nullptr;
  ward::test::run_with(
      [&] {
        wxCommandEvent ev(wxEVT_MENU,
                          ward_coreFrame::ID_MENUITEMS[ward_coreFrame::HardenedPasswordEncrypt]);
        f->GetEventHandler()->ProcessEvent(ev);
      },
      {ward::test::on<advancd_symm>([&](advancd_symm* d) {
        parent = d->GetParent();
        ward::test::click(d, wxT("ID_BUTTON1"));
      })});
  EXPECT_EQ(parent, f);
  EXPECT_FALSE(closing(f));
  gone(f);
}

// "Edit Pubkey List" opens the list afresh while it ends with 1;
// "Load/Save_public" opens the partner key dialog.
TEST_F(Frame, PublicKeyItemsOpenTheirDialogs) {
  enter(false);
  ward_coreFrame* f = logged_in_frame(wxT("pw"));
  ASSERT_TRUE(f->started());
  auto menu = [&](ward_coreFrame::item i, std::vector<ward::test::step> steps) {
    // The event below reaches the handler whatever the state of the item, so the state needs a
    // check of its own.
    EXPECT_TRUE(f->menu_item(i)->IsEnabled());
    ward::test::run_with(
        [&] {
          wxCommandEvent ev(wxEVT_MENU, ward_coreFrame::ID_MENUITEMS[i]);
          f->GetEventHandler()->ProcessEvent(ev);
        },
        std::move(steps));
  };
  int lists = 0;
  wxWindow* parent = nullptr;
  menu(ward_coreFrame::EditPubkeyList,
       {ward::test::on<DeletePubEllky>([&](DeletePubEllky* d) {
          ++lists;
          d->EndModal(1);  // as after a change of the store
        }),
        ward::test::on<DeletePubEllky>([&](DeletePubEllky* d) {
          ++lists;
          parent = d->GetParent();
          ward::test::click(d, wxT("ID_BUTTON2"));
        })});
  // The first list ended with 1 and was opened again; the second ended through its button and was
  // not.
  EXPECT_EQ(lists, 2);
  EXPECT_EQ(parent, f);
  parent = nullptr;
  menu(ward_coreFrame::LoadSavePublic, {ward::test::on<LoadSave_ell_pub>([&](LoadSave_ell_pub* d) {
         parent = d->GetParent();
         ward::test::click(d, wxT("ID_BUTTON4"));
       })});
  EXPECT_EQ(parent, f);
  EXPECT_FALSE(closing(f));
  gone(f);
}

// "Create Hash from File" and "Make Prime" open the hash tool and the prime
// finder on the main window; "Exit/Cancel" and "Exit" leave it open.
template <class D>
void exits_on_button2(ward_coreFrame* f, ward_coreFrame::item which) {
  // D has to be named by the caller. The helper fits both dialogs because their exit buttons share
  // the name ID_BUTTON2.
  EXPECT_TRUE(f->menu_item(which)->IsEnabled());
  wxWindow* parent = nullptr;
  ward::test::run_with(
      [&] {
        wxCommandEvent ev(wxEVT_MENU, ward_coreFrame::ID_MENUITEMS[which]);
        f->GetEventHandler()->ProcessEvent(ev);
      },
      {ward::test::on<D>([&](D* d) {
        parent = d->GetParent();
        ward::test::click(d, wxT("ID_BUTTON2"));
      })});
  EXPECT_EQ(parent, f);
}

TEST_F(Frame, AccessoriesOpenTheHashToolAndThePrimeFinder) {
  enter(false);
  ward_coreFrame* f = logged_in_frame(wxT("pw"));
  ASSERT_TRUE(f->started());
  exits_on_button2<makehash>(f, ward_coreFrame::CreateHash);
  exits_on_button2<get_prime>(f, ward_coreFrame::MakePrime);
  EXPECT_FALSE(closing(f));
  gone(f);
}

// "Select Version" opens the program choice; a program enables the six
// GnuPG task items, switching GnuPG off disables them again.
TEST_F(Frame, SelectVersionOpensTheProgramChoice) {
  enter(false);
  // What is known about the programs is process-wide, so it is dropped at the start and again at
  // the end.
  ward::gnupg::forget_programs();
  // The space matters: "none " means that GnuPG is not in use, while "none" without it is the mark
  // of a failure, which the next test needs.
  gpg_prefix = wxT("none ");
  ward_coreFrame* f = logged_in_frame(wxT("pw"));
  ASSERT_TRUE(f->started());
  EXPECT_TRUE(f->menu_item(ward_coreFrame::GpgSelectVersion)->IsEnabled());
  // Switching on comes first, so that the second round shows the items going off again and not
  // merely staying off.
  const struct {
    int entry;
    const char* prefix;
  } choices[] = {{1, "gpg "}, {0, "none "}};
  for (const auto& c : choices) {
    ward::test::run_with(
        [&] {
          wxCommandEvent ev(wxEVT_MENU, ward_coreFrame::ID_MENUITEMS[ward_coreFrame::GpgSelectVersion]);
          f->GetEventHandler()->ProcessEvent(ev);
        },
        {ward::test::on<gnupg_select>([&](gnupg_select* d) {
          dynamic_cast<wxChoice*>(ward::test::child(d, wxT("ID_CHOICE1")))->SetSelection(c.entry);
          ward::test::click(d, wxT("ID_BUTTON1"));
        })});
    EXPECT_EQ(gpg_prefix, wxString::FromUTF8(c.prefix));
    for (ward_coreFrame::item i : {ward_coreFrame::GpgManagePubkeys,
                                   ward_coreFrame::GpgManagePrivkeys, ward_coreFrame::GpgSign,
                                   ward_coreFrame::GpgVerify, ward_coreFrame::GpgEncrypt,
                                   ward_coreFrame::GpgDecrypt}) {
      // The action exists with or without a program; only the enabled state follows the choice.
      EXPECT_TRUE(ward_coreFrame::has_action(i));
      EXPECT_EQ(f->menu_item(i)->IsEnabled(), c.entry == 1);
    }
  }
  EXPECT_FALSE(closing(f));
  gone(f);
  ward::gnupg::forget_programs();
}

// The task items open their dialogs on the main window.  After deciphering
// the six go off only when a failure has switched GnuPG off ("none"); after
// signing they go off when the dialog ends with 0.
TEST_F(Frame, GnupgTaskItemsOpenTheirDialogs) {
  enter(false);
  ward::gnupg::forget_programs();
  gpg_prefix = wxT("none ");
  ward_coreFrame* f = logged_in_frame(wxT("pw"));
  ASSERT_TRUE(f->started());
  auto menu = [&](ward_coreFrame::item i, ward::test::step s) {
    ward::test::run_with(
        [&] {
          wxCommandEvent ev(wxEVT_MENU, ward_coreFrame::ID_MENUITEMS[i]);
          f->GetEventHandler()->ProcessEvent(ev);
        },
        {s});
  };
  // A count instead of a yes or no, so that a group switched only in part shows as a number
  // between 0 and 6.
  auto six_enabled = [&] {
    int n = 0;
    for (ward_coreFrame::item i : {ward_coreFrame::GpgManagePubkeys,
                                   ward_coreFrame::GpgManagePrivkeys, ward_coreFrame::GpgSign,
                                   ward_coreFrame::GpgVerify, ward_coreFrame::GpgEncrypt,
                                   ward_coreFrame::GpgDecrypt})
      n += f->menu_item(i)->IsEnabled() ? 1 : 0;
    return n;
  };
  // Brings the six items to the enabled state that each part below starts from. A failed ASSERT
  // here leaves only this lambda.
  auto select_gpg = [&] {
    menu(ward_coreFrame::GpgSelectVersion, ward::test::on<gnupg_select>([&](gnupg_select* d) {
           dynamic_cast<wxChoice*>(ward::test::child(d, wxT("ID_CHOICE1")))->SetSelection(1);
           ward::test::click(d, wxT("ID_BUTTON1"));
         }));
    ASSERT_EQ(six_enabled(), 6);
  };
  select_gpg();
  // The prefix is set by hand before the dialog opens, which plays the failure without needing
  // one. The row that keeps the items on comes first, as the other one switches them off.
  const struct {
    const char* prefix;
    int enabled;
  } decipherings[] = {{"gpg ", 6}, {"none", 0}};
  for (const auto& c : decipherings) {
    gpg_prefix = wxString::FromUTF8(c.prefix);
    wxWindow* parent = nullptr;
    menu(ward_coreFrame::GpgDecrypt, ward::test::on<gpg_dec_dialog>([&](gpg_dec_dialog* d) {
           parent = d->GetParent();
           ward::test::click(d, wxT("ID_BUTTON3"));
         }));
    EXPECT_EQ(parent, f);
    EXPECT_EQ(six_enabled(), c.enabled);
  }
  // GnuPG off without the failure mark: the signing dialog finds no key and
  // ends with 0
  select_gpg();
  // Set after the items were enabled and with the space, so that it is the dialog's result 0 that
  // switches them off.
  gpg_prefix = wxT("none ");
  said.clear();
  said.message_result(0);
  menu(ward_coreFrame::GpgSign, ward::test::on<gnupg_sign>([&](gnupg_sign* d) {
         ward::test::click(d, wxT("ID_BUTTON3"));
       }));
  EXPECT_TRUE(said.saw(wxT("Error, got empty keylist!\ncannot sign, aborting")));
  EXPECT_EQ(six_enabled(), 0);
  EXPECT_FALSE(closing(f));
  gone(f);
  ward::gnupg::forget_programs();
  // Put back for the tests that follow, as the global outlives the fixture.
  gpg_prefix = wxT("none ");
}

// "DomainDialog" builds the editor anew while it ends with -2 (here moves
// without a selection, which change nothing) and stops on any other result.
TEST_F(Frame, DomainDialogReopensWhileItEndsForRedisplay) {
  enter(false);
  ward_coreFrame* f = logged_in_frame(wxT("pw"));
  ASSERT_TRUE(f->started());
  ASSERT_TRUE(f->menu_item(ward_coreFrame::DomainDialog)->IsEnabled());
  const struct {
    const char* what;
    const char* last;  // ends the loop; "close": the close box
  } endings[] = {{"close box", "close"}, {"Ok without selection", "ID_BUTTON1"}};
  for (const auto& e : endings) {
    SCOPED_TRACE(e.what);
    // One entry per editor, so its size also tells how often the dialog was built.
    std::vector<wxWindow*> opened;  // the parent of each editor
    auto press = [&](const char* button) {
      // button is captured by value: the step runs after press has returned, when a reference to
      // its parameter would dangle.
      return ward::test::on<DomainSelector>([&opened, button](DomainSelector* d) {
        opened.push_back(d->GetParent());
        // An editor starts without a selection, which is why the two move buttons have nothing to
        // move.
        EXPECT_EQ(dynamic_cast<wxListBox*>(ward::test::child(d, wxT("ID_LISTBOX1")))->GetSelection(),
                  wxNOT_FOUND);
        if (std::string(button) == "close")
          ward::test::close_box(d);
        else
          ward::test::click(d, wxString::FromUTF8(button));
      });
    };
    // The fourth step only closes an editor that should not have come back.
    ward::test::driver steps({press("ID_BUTTON6"), press("ID_BUTTON8"), press(e.last),
                              press("ID_BUTTON1")});
    wxCommandEvent ev(wxEVT_MENU, ward_coreFrame::ID_MENUITEMS[ward_coreFrame::DomainDialog]);
    f->GetEventHandler()->ProcessEvent(ev);
    // Two ends for redisplay and one final end make three. The fourth step is still waiting, so no
    // further editor was opened.
    EXPECT_EQ(steps.ran(), 3);
    EXPECT_EQ(opened.size(), 3u);
    for (wxWindow* parent : opened) EXPECT_EQ(parent, f);
    EXPECT_EQ(ward::test::find_top<DomainSelector>(), nullptr);
  }
  EXPECT_FALSE(closing(f));
  gone(f);
}

// Before: with no settings.txt yet, "ellip_encrypt" preselected no cipher
// ("No algorithm specified!") while Settings showed "V_cnt_lc".
TEST_F(Frame, BeforeSettingsExistTheDialogsPresetWhatSettingsShows) {
  using F = ward_coreFrame;
  // The same default cipher or hash is worded differently in each dialog, so the texts are
  // compared exactly as that dialog shows them.
  const struct {
    F::item item;
    const char* choice;
    const char* shown;  // the entry selected
  } rows[] = {
      {F::Settings, "ID_CHOICE1", "V_cnt_lc"},
      {F::Settings, "ID_CHOICE2", "Vorta_c"},
      {F::EllipEncrypt, "ID_CHOICE1", "V_cnt_lc (CTR, 2kb, 3 pth)"},
      {F::SignEncrypt, "ID_CHOICE1", "V_cnt_1c   (Blsiz 4k, 3_paths)"},
      {F::SignEncrypt, "ID_CHOICE2", "Vorta_c  (512 byte, 3-pth)"},
      {F::HardenedPasswordEncrypt, "ID_CHOICE1", "V_cnt_1c"},
      {F::EllipSign, "ID_CHOICE1", "Vorta_c(4096 bit,3 paths)"},
      {F::MakeTimestamp, "ID_CHOICE1", "Vorta_c(4096 bit, 3 path)"},
  };
  enter(false);
  ward_coreFrame* f = logged_in_frame(wxT("pw"));
  ASSERT_TRUE(f->started());
  // The case under test exists only while the login has not written a settings file of its own.
  ASSERT_FALSE(ward::file_exists(secrets + wxT("/settings.txt")));
  def_cip_index = -1;  // as no settings.txt leaves them (another test may have set them)
  def_hash_index = -1;
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << "menu item " << r.item << " " << r.choice);
    // Stays in place when the choice is not found, and so shows up in the failure text.
    wxString shown = wxT("(no dialog)");
    ward::test::modal_watch watch;
    ward::test::run_with(
        [&] {
          wxCommandEvent ev(wxEVT_MENU, F::ID_MENUITEMS[r.item]);
          f->GetEventHandler()->ProcessEvent(ev);
        },
        {[&]() -> bool {
          // Takes whatever dialog is on top, since the rows open different classes. Returning
          // false makes the step wait until there is one.
          wxDialog* d = watch.innermost<wxDialog>();
          if (!d) return false;
          if (auto* c = dynamic_cast<wxChoice*>(ward::test::child(d, wxString::FromUTF8(r.choice))))
            shown = c->GetStringSelection();
          d->EndModal(1);  // an end that keeps the main window
          return true;
        }});
    EXPECT_EQ(shown, wxString::FromUTF8(r.shown));
  }
  EXPECT_EQ(def_cip_index, -1);  // presetting sets nothing
  EXPECT_EQ(def_hash_index, -1);
  EXPECT_FALSE(closing(f));
  gone(f);
}

// The modal results of the dialogs that ended while it lives.
class modal_results : public wxModalDialogHook {
 public:
  // Registered for its whole life. wxWidgets keeps a plain pointer to the hook, so it has to be
  // unregistered before the object is gone.
  modal_results() { Register(); }
  ~modal_results() override { Unregister(); }
  std::vector<int> results;
  // The dialog being followed. Others opened from inside it are ignored until it ends.
  wxDialog* open = nullptr;

 protected:
  int Enter(wxDialog* d) override {
    if (!open) open = d;
    // wxID_NONE lets the dialog open as usual; any other value would be taken as its result
    // without showing it.
    return wxID_NONE;
  }
  void Exit(wxDialog* d) override {
    // Records only the end of the dialog being followed, not that of a box or dialog above it, and
    // then makes room for the next one.
    if (d == open) results.push_back(d->GetReturnCode()), open = nullptr;
  }
};

// Before: no dialog set an escape id, so Escape left every function dialog
// open.  (The domain editor's Exit raises the domain-list alert here, where
// no list is stored: it stands out of the table.)
TEST_F(Frame, EscapeInEveryFunctionDialogDoesWhatItsCancelButtonDoes) {
  using F = ward_coreFrame;
  const struct {
    F::item item;
    const char* cancel;  // the Cancel/Exit button
  } rows[] = {
      {F::ChangePassphrase, "ID_BUTTON1"},     {F::Settings, "ID_BUTTON3"},
      {F::SeedRng, "ID_BUTTON1"},              {F::EllipSign, "ID_BUTTON4"},
      {F::EllipVerify, "ID_BUTTON5"},          {F::EllipEncrypt, "ID_BUTTON4"},
      {F::EllipDecrypt, "ID_BUTTON3"},         {F::SignEncrypt, "ID_BUTTON1"},
      {F::MakeTimestamp, "ID_BUTTON1"},        {F::CheckTimestamp, "ID_BUTTON1"},
      {F::CreatePrivkey, "ID_BUTTON1"},        {F::EditPubkeyList, "ID_BUTTON2"},
      {F::EditPrivkeyList, "ID_BUTTON2"},      {F::LoadSavePublic, "ID_BUTTON4"},
      {F::GpgSelectVersion, "ID_BUTTON2"},
      {F::HardenedPasswordEncrypt, "ID_BUTTON1"}, {F::CreateHash, "ID_BUTTON2"},
      {F::MakePrime, "ID_BUTTON2"},
  };
  enter(false);
  // The first dialog's result and whether the main window is closing, the
  // dialog ended by Escape or by its button.
  auto end_by = [&](F::item item, const char* cancel, bool escape, int& result, bool& closes) {
    new_process();
    gpg_prefix = wxT("none ");
    ward_coreFrame* f = logged_in_frame(wxT("pw"));
    ASSERT_TRUE(f->started());
    // Created after the login, so that the login dialog is not taken for the first result.
    modal_results seen;
    ward::test::driver steps({[&]() -> bool {
      wxDialog* d = seen.open;
      if (!d || !d->IsModal()) return false;
      if (escape) {
        ward::test::press_escape(d);
        if (!d->IsModal()) return true;
        // Goes on to the button after noting the failure, since the handler would otherwise not
        // return.
        ADD_FAILURE() << "Escape left the dialog open";
      }
      ward::test::click(d, wxString::FromUTF8(cancel));
      // A forced end for a dialog that its own button did not close; the last check of each row
      // recognises the -99 after an Escape.
      if (d->IsModal()) d->EndModal(-99);
      return true;
    }});
    wxCommandEvent ev(wxEVT_MENU, F::ID_MENUITEMS[item]);
    f->GetEventHandler()->ProcessEvent(ev);
    ASSERT_FALSE(seen.results.empty());
    result = seen.results.front();
    closes = closing(f);
    gone(f);
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << "menu item " << r.item << " " << r.cancel);
    // The start values differ within each pair. A run cut short by an ASSERT, which leaves only
    // the lambda, thus cannot pass as equal.
    int by_button = -100, by_escape = -101;
    bool closes_by_button = false, closes_by_escape = true;
    end_by(r.item, r.cancel, false, by_button, closes_by_button);
    end_by(r.item, r.cancel, true, by_escape, closes_by_escape);
    EXPECT_EQ(by_escape, by_button);
    EXPECT_EQ(closes_by_escape, closes_by_button);
    EXPECT_NE(by_escape, -99);
  }
  gpg_prefix = wxT("none ");
}

// ---------------------------------------------------------------------------
// Every menu item by its rules

template <class T>
bool is_a(wxWindow* w) {
  // Turns a dialog class into a plain function pointer that the table can hold. A null pointer
  // gives false.
  return dynamic_cast<T*>(w) != nullptr;
}

// How one opened dialog ends: its result, and whether a renewed login failed
// inside it (close_after_dialog).
struct dialog_end {
  int result;
  bool login_failed;
};

// One run of a menu item, through its menu event, in a fresh logged-in
// window.  enabled: the item's state right after the login (the six GnuPG
// items are off until a program is chosen).  guarded: after 901 idle seconds
// with no renewed login possible the item closes the window and opens
// nothing.  dialog: the dialog it opens (none: nullptr), ended as ends says,
// one entry per opened instance.  closes: the window is asked to close
// afterwards.  prefix: gpg_prefix before the run; six: the six GnuPG items
// before (on) and after (1 on, 0 off, -1 as before).  says: a message after.
// boxes: message boxes shown (answered "OK").
struct menu_case {
  ward_coreFrame::item item;
  // enabled is checked right after the login; guarded is tested in a second window for the same
  // item, after the idle time.
  bool enabled, guarded;
  bool (*dialog)(wxWindow*);
  std::vector<dialog_end> ends;
  bool closes;
  const char* prefix = "none ";
  int six = -1;
  const char* says = nullptr;
  int boxes = 0;
};

TEST_F(Frame, EveryMenuItemByItsRules) {
  using F = ward_coreFrame;
  // Which result closes the window depends on the item. sign_ellip closes it with zero although no
  // login failed, and not with ok_failed; Settings closes it with zero_failed but not with zero.
  const dialog_end ok{1, false}, ok_failed{1, true}, zero{0, false}, zero_failed{0, true};
  // Where an item has several rows, they show the sides of its rule, so a change in the frame
  // should be followed in each of them. DeletePubEllky, for example, opens three times with ok,
  // ok, zero, and once with ok_failed.
  const menu_case cases[] = {
      // &File
      {F::Quit, true, false, nullptr, {}, true},
      {F::ChangePassphrase, true, true, is_a<changPasphr>, {ok_failed}, false, "none ", -1,
       "Passphrase change successful!"},
      {F::ChangePassphrase, true, true, is_a<changPasphr>, {zero}, false},
      {F::Settings, true, true, is_a<::Settings>, {zero_failed}, true},
      {F::Settings, true, true, is_a<::Settings>, {zero}, false},
      {F::SeedRng, true, false, is_a<Seedial>, {zero_failed}, false},
      // ECC-crypto / crypto_operations
      {F::EllipSign, true, true, is_a<sign_ellip>, {zero}, true},
      {F::EllipSign, true, true, is_a<sign_ellip>, {ok_failed}, false},
      {F::EllipVerify, true, true, is_a<elliptic_verify>, {zero_failed}, true},
      {F::EllipVerify, true, true, is_a<elliptic_verify>, {ok}, false},
      {F::EllipEncrypt, true, true, is_a<elliptic_encipher>, {zero_failed}, true},
      {F::EllipEncrypt, true, true, is_a<elliptic_encipher>, {ok}, false},
      {F::EllipDecrypt, true, true, is_a<deciph_dialog>, {ok_failed}, true},
      {F::EllipDecrypt, true, true, is_a<deciph_dialog>, {zero}, false},
      {F::SignEncrypt, true, true, is_a<enciph_n_authent>, {ok_failed}, true},
      {F::SignEncrypt, true, true, is_a<enciph_n_authent>, {zero}, false},
      {F::MakeTimestamp, true, true, is_a<timstamp>, {zero_failed}, true},
      {F::MakeTimestamp, true, true, is_a<timstamp>, {ok}, false},
      {F::CheckTimestamp, true, true, is_a<time_verify>, {zero_failed}, true},
      {F::CheckTimestamp, true, true, is_a<time_verify>, {ok}, false},
      // ECC-crypto / ellip_keys
      {F::CreatePrivkey, true, true, is_a<ellip_ky_sav>, {zero_failed}, false},
      {F::CreatePrivkey, true, true, is_a<ellip_ky_sav>, {ok}, false},
      {F::EditPubkeyList, true, true, is_a<DeletePubEllky>, {ok, ok, zero}, false},
      {F::EditPubkeyList, true, true, is_a<DeletePubEllky>, {ok_failed}, true},
      {F::EditPrivkeyList, true, true, is_a<Del_imp_priv>, {ok, ok, zero}, false},
      {F::EditPrivkeyList, true, true, is_a<Del_imp_priv>, {ok_failed}, true},
      {F::LoadSavePublic, true, true, is_a<LoadSave_ell_pub>, {zero_failed}, true},
      {F::LoadSavePublic, true, true, is_a<LoadSave_ell_pub>, {zero}, false},
      // ECC-crypto / ellip_domain
      {F::DomainDialog, true, true, is_a<DomainSelector>, {{-2, false}, {-2, false}, {-1, false}},
       false},
      {F::DomainDialog, true, true, is_a<DomainSelector>, {{-2, true}, {wxID_CANCEL, true}}, true},
      {F::CheckDomain, true, false, nullptr, {}, false},
      {F::ViewDomain, true, false, nullptr, {}, false, "none ", -1, nullptr, 1},
      // Invoke GnuPG
      {F::GpgSelectVersion, true, true, is_a<gnupg_select>, {{10, false}}, false, "none ", 0},
      {F::GpgSelectVersion, true, true, is_a<gnupg_select>, {{2, true}}, true, "none ", 1},
      {F::GpgSelectVersion, true, true, is_a<gnupg_select>, {zero}, false, "none ", -1},
      {F::GpgManagePubkeys, false, true, is_a<gpg_add_pub>, {zero}, false, "none", 0},
      {F::GpgManagePubkeys, false, true, is_a<gpg_add_pub>, {ok_failed}, true, "none ", -1},
      {F::GpgManagePrivkeys, false, true, is_a<gpg_manag_priv>, {zero}, false, "none", 0},
      {F::GpgManagePrivkeys, false, true, is_a<gpg_manag_priv>, {ok_failed}, true, "none ", -1},
      {F::GpgSign, false, true, is_a<gnupg_sign>, {zero}, false, "gpg ", 0},
      {F::GpgSign, false, true, is_a<gnupg_sign>, {ok_failed}, true, "none", -1},
      {F::GpgVerify, false, true, is_a<gpg_verify>, {ok}, false, "none", 0},
      {F::GpgVerify, false, true, is_a<gpg_verify>, {zero_failed}, true, "gpg ", -1},
      {F::GpgEncrypt, false, true, is_a<gpg_enc_dialog>, {ok}, false, "none", 0},
      {F::GpgEncrypt, false, true, is_a<gpg_enc_dialog>, {zero_failed}, true, "gpg ", -1},
      {F::GpgDecrypt, false, true, is_a<gpg_dec_dialog>, {ok}, false, "none", 0},
      {F::GpgDecrypt, false, true, is_a<gpg_dec_dialog>, {zero_failed}, true, "gpg ", -1},
      // Accessories
      {F::HardenedPasswordEncrypt, true, true, is_a<advancd_symm>, {zero_failed}, true},
      {F::HardenedPasswordEncrypt, true, true, is_a<advancd_symm>, {zero}, false},
      {F::CreateHash, true, true, is_a<makehash>, {zero_failed}, true},
      {F::CreateHash, true, true, is_a<makehash>, {zero}, false},
      {F::MakePrime, true, true, is_a<get_prime>, {zero_failed}, true},
      {F::MakePrime, true, true, is_a<get_prime>, {zero}, false},
      // Help
      {F::About, true, false, nullptr, {}, false, "none ", -1, nullptr, 1},
  };
  enter(false);
  ward::manual_clock clock;
  ward::clock_scope clock_in_force(&clock);
  const F::item six[] = {F::GpgManagePubkeys, F::GpgManagePrivkeys, F::GpgSign,
                         F::GpgVerify, F::GpgEncrypt, F::GpgDecrypt};
  // Counts the enabled ones, so the check after a run can tell none, all and anything between
  // apart.
  auto six_on = [&](ward_coreFrame* f) {
    int n = 0;
    for (F::item i : six) n += f->menu_item(i)->IsEnabled() ? 1 : 0;
    return n;
  };
  // Sends the item's menu event; ends the dialogs as told.  The number of
  // modal windows opened, and whether each was of the row's kind.
  auto choose = [&](ward_coreFrame* f, const menu_case& c, int& opened, bool& right_kind) {
    ward::test::modal_watch watch;
    std::vector<ward::test::step> steps;
    right_kind = true;
    for (size_t i = 0; i < c.ends.size(); ++i)
      steps.push_back([&, i]() -> bool {
        // i is captured by value, so each step keeps its own number; by reference all would read a
        // loop variable that is gone.
        wxDialog* d = watch.innermost<wxDialog>();
        // entered counts the modal windows opened so far. Step i waits for number i + 1, so the
        // second step cannot end the first instance again.
        if (watch.entered < static_cast<int>(i) + 1 || !d) return false;
        // One dialog of the wrong kind or with another parent keeps this false for the whole run.
        // c.dialog is tested first because rows without a dialog hold a null pointer.
        right_kind = right_kind && c.dialog && c.dialog(d) && d->GetParent() == f;
        // Set before EndModal, because the frame looks at it once the dialog has returned.
        close_after_dialog = c.ends[i].login_failed ? 1 : 0;
        d->EndModal(c.ends[i].result);
        return true;
      });
    // Queued before the event is sent, as the box opens and returns inside the handler.
    for (int i = 0; i < c.boxes; ++i) said.answer_box(wxOK);
    ward::test::run_with(
        [&] {
          wxCommandEvent ev(wxEVT_MENU, F::ID_MENUITEMS[c.item]);
          ev.SetEventObject(f->GetMenuBar());
          f->GetEventHandler()->ProcessEvent(ev);
        },
        steps);
    // Boxes answered by the responder are not modal windows and do not count: "About" shows one
    // box and still gives 0 here.
    opened = watch.entered;
  };
  std::vector<F::item> guard_seen;
  for (const menu_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "menu item " << c.item << " ("
                                    << F::ID_MENUITEMS[c.item] << ")");
    ward::gnupg::forget_programs();
    gpg_prefix = wxT("none ");
    new_process();
    ward_coreFrame* f = logged_in_frame(wxT("pw"));
    ASSERT_TRUE(f->started());
    // Checked before set_gpg_items below, which would change the answer for the GnuPG items.
    EXPECT_EQ(f->menu_item(c.item)->IsEnabled(), c.enabled);
    // Such rows start with all six on, so that a 0 afterwards shows that they were really switched
    // off.
    if (c.six != -1) f->set_gpg_items(true);
    const int six_before = six_on(f);
    // Set only after the login, so that the handler finds the row's prefix while the window itself
    // started with GnuPG off.
    gpg_prefix = wxString::FromUTF8(c.prefix);
    said.clear();
    int opened = 0;
    bool right_kind = false;
    choose(f, c, opened, right_kind);
    EXPECT_EQ(opened, static_cast<int>(c.ends.size()));
    EXPECT_TRUE(right_kind || !opened);
    EXPECT_EQ(closing(f), c.closes);
    // With -1 the number must be the same as before the run; otherwise 0 * 6 asks for none and 1 *
    // 6 for all.
    EXPECT_EQ(six_on(f), c.six == -1 ? six_before : c.six * 6);
    EXPECT_TRUE(!c.says || said.saw(wxString::FromUTF8(c.says)));
    gone(f);

    // Once per item: the guard in front of it, the session 901 s idle and no
    // renewed login possible.
    if (std::find(guard_seen.begin(), guard_seen.end(), c.item) != guard_seen.end()) continue;
    guard_seen.push_back(c.item);
    gpg_prefix = wxT("none ");
    new_process();
    f = logged_in_frame(wxT("pw"));
    ASSERT_TRUE(f->started());
    // Without the check file a renewed login cannot succeed, so the guard has to refuse, and no
    // steps are needed to type passphrases.
    ASSERT_TRUE(ward::remove_file(secrets + wxT("/paphr_hash.vort")));
    clock.advance(901);
    close_after_dialog = 0;
    menu_case as_idle = c;
    // Guarded items get no steps, because nothing may open. The others keep theirs: the size does
    // not change, so zero is never inserted.
    as_idle.ends.resize(c.guarded ? 0 : c.ends.size(), zero);
    choose(f, as_idle, opened, right_kind);
    if (c.guarded) {
      EXPECT_EQ(opened, 0) << "guarded";
      EXPECT_TRUE(closing(f)) << "guarded";
    } else {
      EXPECT_EQ(opened, static_cast<int>(c.ends.size())) << "unguarded";
      // Of the items without a guard only "Logout and Quit" closes the window; being idle for 901
      // seconds does not make the others do so.
      EXPECT_EQ(closing(f), c.item == F::Quit) << "unguarded";
    }
    gone(f);
  }
  // Leaves the process-wide GnuPG state as other tests expect it, whatever the last row had set.
  ward::gnupg::forget_programs();
  gpg_prefix = wxT("none ");
}

}  // namespace
