// The application object: registers the picture handlers, installs the
// responder that shows windows and opens the main window.
#pragma once

#include <memory>

#include <wx/app.h>

#include "common/ui/gui_responder.h"

class ward_coreApp : public wxApp {
 public:
  ward_coreApp();
  ~ward_coreApp() override;
  bool OnInit() override;

 private:
  std::unique_ptr<ward::gui_responder> responder_;
};

wxDECLARE_APP(ward_coreApp);
