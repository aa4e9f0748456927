#include "app/ui/ward_coreApp.h"

#include <wx/image.h>

#include "app/ui/ward_coreFrame.h"

wxIMPLEMENT_APP(ward_coreApp);

ward_coreApp::ward_coreApp() = default;

ward_coreApp::~ward_coreApp() {
  ward::set_responder(nullptr);
}

bool ward_coreApp::OnInit() {
  wxInitAllImageHandlers();
  responder_ = std::make_unique<ward::gui_responder>();
  ward::set_responder(responder_.get());
  ward_coreFrame* frame = new ward_coreFrame(nullptr, -1);
  // A failed start-up has asked the window to close: it goes away at the
  // next idle time without being shown, and the program ends.
  if (frame->started()) frame->Show();
  SetTopWindow(frame);
  return true;
}
