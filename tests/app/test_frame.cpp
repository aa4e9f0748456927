// The main window as the start-up builds it, in a working folder with and
// without its pictures.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/filefn.h>
#include <wx/statbmp.h>
#include <wx/statusbr.h>

#include "app/ward_coreFrame.h"
#include "common/messages.h"
#include "support/gui_driver.h"
#include "support/test_util.h"

namespace {

using ward::test::temp_dir;

// Reads a screen rectangle back through GDK, which the toolkit has loaded
// (the toolkit's own screen DC cannot be read under GTK 3).
wxImage grab_screen(const wxRect& r) {
  using root_fn = void* (*)();
  using grab_fn = void* (*)(void*, int, int, int, int);
  using pixels_fn = unsigned char* (*)(void*);
  using int_fn = int (*)(void*);
  using unref_fn = void (*)(void*);
  auto root = reinterpret_cast<root_fn>(dlsym(RTLD_DEFAULT, "gdk_get_default_root_window"));
  auto grab = reinterpret_cast<grab_fn>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_from_window"));
  auto pixels = reinterpret_cast<pixels_fn>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_pixels"));
  auto stride = reinterpret_cast<int_fn>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_rowstride"));
  auto channels = reinterpret_cast<int_fn>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_n_channels"));
  auto unref = reinterpret_cast<unref_fn>(dlsym(RTLD_DEFAULT, "g_object_unref"));
  if (!root || !grab || !pixels || !stride || !channels || !unref) return wxImage();
  void* pb = grab(root(), r.x, r.y, r.width, r.height);
  if (!pb) return wxImage();
  wxImage img(r.width, r.height);
  const unsigned char* p = pixels(pb);
  const int rs = stride(pb), nc = channels(pb);
  for (int y = 0; y < r.height; ++y)
    for (int x = 0; x < r.width; ++x) {
      const unsigned char* q = p + y * rs + x * nc;
      img.SetRGB(x, y, q[0], q[1], q[2]);
    }
  unref(pb);
  return img;
}

// Runs the test inside a working folder, with the pictures when asked.
class Frame : public testing::Test {
 protected:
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
  void TearDown() override {
    ASSERT_EQ(::chdir(WARD_SOURCE_DIR), 0);
  }
  static wxImage icon_image(wxFrame* f) {
    wxIcon icon = f->GetIcon();
    if (!icon.IsOk()) return wxImage();
    wxBitmap b;
    b.CopyFromIcon(icon);
    return b.ConvertToImage();
  }
  // True when some pixel is neither fully clear nor fully opaque.
  static bool has_soft_edges(const wxImage& img) {
    if (!img.HasAlpha()) return false;
    const unsigned char* a = img.GetAlpha();
    for (int i = 0; i < img.GetWidth() * img.GetHeight(); ++i)
      if (a[i] != 0 && a[i] != 255) return true;
    return false;
  }
  temp_dir dir;
};

TEST_F(Frame, BuildsWindowPictureAndStatusBar) {
  enter(true, false);
  gui_ready = 0;
  ward_coreFrame* f = new ward_coreFrame(nullptr, -1);
  EXPECT_EQ(gui_ready, 1);
  EXPECT_EQ(f->GetTitle(), wxT("Crypto_vorta_Full"));
  EXPECT_EQ(f->GetName(), wxT("id"));
  EXPECT_EQ(f->GetClientSize().GetWidth(), 532);
  EXPECT_EQ(f->GetBackgroundColour(), wxColour(209, 187, 245));
  EXPECT_EQ(f->GetFont().GetPointSize(), 9);
  auto* pic = dynamic_cast<wxStaticBitmap*>(wxWindow::FindWindowByName(wxT("ID_STATICBITMAP2"), f));
  ASSERT_NE(pic, nullptr);
  EXPECT_TRUE(pic->GetBitmap().IsOk());
  EXPECT_EQ(pic->GetBitmap().GetSize(), wxSize(536, 328));
  EXPECT_EQ(pic->GetPosition(), wxPoint(0, 0));
  wxStatusBar* bar = f->GetStatusBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetName(), wxT("ID_STATUSBAR1"));
  EXPECT_EQ(bar->GetFieldsCount(), 1);
  wxImage icon = icon_image(f);
  ASSERT_TRUE(icon.IsOk());
  EXPECT_TRUE(has_soft_edges(icon));  // the PNG icon
  f->Destroy();
  wxTheApp->ProcessIdle();
}

TEST_F(Frame, XpmIconReplacesThePngOne) {
  enter(true, true);
  ward_coreFrame* f = new ward_coreFrame(nullptr, -1);
  wxImage icon = icon_image(f);
  ASSERT_TRUE(icon.IsOk());
  EXPECT_FALSE(has_soft_edges(icon));  // the XPM has hard edges only
  f->Destroy();
  wxTheApp->ProcessIdle();
}

TEST_F(Frame, MissingPicturesLeaveThemOut) {
  enter(false);
  int before = ward::test::shown_windows();
  ward_coreFrame* f = new ward_coreFrame(nullptr, -1);
  EXPECT_FALSE(f->GetIcon().IsOk());
  auto* pic = dynamic_cast<wxStaticBitmap*>(wxWindow::FindWindowByName(wxT("ID_STATICBITMAP2"), f));
  ASSERT_NE(pic, nullptr);
  EXPECT_FALSE(pic->GetBitmap().IsOk());
  EXPECT_EQ(ward::test::shown_windows(), before);  // no error window
  f->Destroy();
  wxTheApp->ProcessIdle();
}

// Shows the window and reads the screen back: the lilac picture fills the
// top, the status bar sits below it.
TEST_F(Frame, DrawsBackgroundAndStatusBar) {
  enter(true);
  ward_coreFrame* f = new ward_coreFrame(nullptr, -1);
  f->Move(0, 0);
  wxImage shot;
  wxDialog host(nullptr, wxID_ANY, wxT("host"), wxPoint(900, 700), wxSize(50, 50));
  ward::test::run_modal(host, {[&] { f->Show(); },
                               [&]() -> bool {
                                 if (!f->IsShownOnScreen()) return false;
                                 f->Update();
                                 wxRect r = f->GetScreenRect();
                                 shot = grab_screen(r);
                                 if (!shot.IsOk()) return true;
                                 // wait until the picture has been drawn
                                 return shot.GetRed(20, r.height / 2) != 0 ||
                                        shot.GetBlue(20, r.height / 2) != 0;
                               },
                               [&] { host.EndModal(0); }});
  ASSERT_TRUE(shot.IsOk());
  if (const char* out = std::getenv("WARD_SCREENSHOT")) shot.SaveFile(out, wxBITMAP_TYPE_PNG);
  // a pixel of the picture's lilac ground at the left edge
  wxPoint pic = f->ClientToScreen(wxPoint(0, 0)) - f->GetScreenPosition();
  int px = pic.x + 20, py = pic.y + 140;
  ASSERT_LT(py, shot.GetHeight());
  EXPECT_NEAR(shot.GetRed(px, py), 209, 40);
  EXPECT_NEAR(shot.GetGreen(px, py), 187, 40);
  EXPECT_NEAR(shot.GetBlue(px, py), 245, 30);
  // the status bar: not lilac
  wxRect bar = f->GetStatusBar()->GetScreenRect();
  int bx = bar.x - f->GetScreenPosition().x + bar.width / 2;
  int by = bar.y - f->GetScreenPosition().y + bar.height / 2;
  ASSERT_LT(by, shot.GetHeight());
  EXPECT_FALSE(std::abs(shot.GetRed(bx, by) - 209) < 12 && std::abs(shot.GetGreen(bx, by) - 187) < 12 &&
               std::abs(shot.GetBlue(bx, by) - 245) < 12);
  f->Destroy();
  wxTheApp->ProcessIdle();
}

}  // namespace
