#include "app/ward_coreFrame.h"

#include <wx/bitmap.h>
#include <wx/filefn.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>

#include "common/messages.h"

const long ward_coreFrame::ID_STATICBITMAP2 = wxNewId();
const long ward_coreFrame::ID_STATUSBAR1 = wxNewId();

wxBEGIN_EVENT_TABLE(ward_coreFrame, wxFrame)
wxEND_EVENT_TABLE()

namespace {

// The pictures lie in the working directory.  A missing or unreadable one
// leaves the window without it (no error window).
wxImage load_picture(const wxString& path, wxBitmapType type = wxBITMAP_TYPE_ANY) {
  wxLogNull quiet;
  wxImage img;
  img.LoadFile(path, type);
  return img;
}

void set_icon_from(wxFrame* frame, const wxImage& img) {
  if (!img.IsOk()) return;
  wxIcon icon;
  icon.CopyFromBitmap(wxBitmap(img));
  frame->SetIcon(icon);
}

}  // namespace

ward_coreFrame::ward_coreFrame(wxWindow* parent, wxWindowID id)
    : StaticBitmap2(nullptr), StatusBar1(nullptr) {
  // Window, font and colours.
  Create(parent, id, _("Crypto_vorta_Full"), wxDefaultPosition, wxDefaultSize,
         wxDEFAULT_FRAME_STYLE, wxT("id"));
  SetClientSize(wxSize(532, 323));
  SetBackgroundColour(wxColour(209, 187, 245));
  SetFont(wxFont(9, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                 wxT("Sans")));

  // Window icon.
  set_icon_from(this, load_picture(wxT("./wardl_icon.png")));

  // Background picture.
  wxImage background = load_picture(wxT("./elliptic_m5_p4_360e_a.png"));
  wxBitmap background_bmp;
  if (background.IsOk())
    background_bmp = wxBitmap(background.Scale(536, 328, wxIMAGE_QUALITY_NORMAL));
  StaticBitmap2 = new wxStaticBitmap(this, ID_STATICBITMAP2, background_bmp, wxPoint(0, 0),
                                     wxSize(536, 328), wxSIMPLE_BORDER, wxT("ID_STATICBITMAP2"));

  // The menu bar is built and installed here, before the status bar.

  StatusBar1 = new wxStatusBar(this, ID_STATUSBAR1, 0, wxT("ID_STATUSBAR1"));
  const int widths[1] = {-1};
  const int styles[1] = {wxSB_NORMAL};
  StatusBar1->SetFieldsCount(1, widths);
  StatusBar1->SetStatusStyles(1, styles);
  SetStatusBar(StatusBar1);

  // The menu handlers are connected here.

  gui_ready = 1;

  // An XPM icon beside the program replaces the PNG one.
  if (wxFileExists(wxT("wardl_icon.xpm")))
    set_icon_from(this, load_picture(wxT("wardl_icon.xpm"), wxBITMAP_TYPE_XPM));

  // The rest of the start-up sequence follows here: GnuPG items, secrets and
  // key tray folders, built-in key and domains, random pool, login or first
  // run, settings, domain list.
}

ward_coreFrame::~ward_coreFrame() = default;
