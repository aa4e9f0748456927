// The main window: title "Crypto_vorta_Full", the background picture, the
// status bar and (later) the menus; its constructor runs the start-up sequence.
#pragma once

#include <wx/frame.h>
#include <wx/statbmp.h>
#include <wx/statusbr.h>

class ward_coreFrame : public wxFrame {
 public:
  explicit ward_coreFrame(wxWindow* parent, wxWindowID id = -1);
  ~ward_coreFrame() override;

  static const long ID_STATICBITMAP2;
  static const long ID_STATUSBAR1;

 private:
  wxStaticBitmap* StaticBitmap2;
  wxStatusBar* StatusBar1;

  wxDECLARE_EVENT_TABLE();
};
