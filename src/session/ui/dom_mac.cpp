/*
 * Asks the user how to go on with an altered domain list and turns the answer into a number. Each
 * button handler ends the modal run with one of the ward::dom_mac_ constants. install_dom_mac()
 * registers a callback that shows the dialog and returns this number to the code that raised the
 * alert; the dialog lives only for that call, so the number is all that comes back.
 */
#include "session/ui/dom_mac.h"

#include <wx/sizer.h>

#include "common/messages.h"

const long dom_mac::ID_STATICTEXT2 = wxNewId();
const long dom_mac::ID_STATICTEXT1 = wxNewId();
const long dom_mac::ID_STATICTEXT3 = wxNewId();
const long dom_mac::ID_BUTTON1 = wxNewId();
const long dom_mac::ID_BUTTON2 = wxNewId();
const long dom_mac::ID_BUTTON3 = wxNewId();

namespace {
// Keeps face, style and weight the same throughout the dialog; the callers vary only the size,
// with 16, 11 and 8 points.
wxFont sans(int points) {
  return wxFont(points, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                wxT("Sans"));
}
}  // namespace

dom_mac::dom_mac(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size) {
  Create(parent, id, wxEmptyString, pos, size, wxDEFAULT_DIALOG_STYLE, wxT("id"));
  // Three columns: the texts fill the first row and the buttons the second, so each text stands
  // above one button.
  wxFlexGridSizer* grid = new wxFlexGridSizer(0, 3, 0, 0);
  const int flags = wxALL | wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL;

  StaticText2 = new wxStaticText(this, ID_STATICTEXT2, tr("ALERT!!  "), wxDefaultPosition,
                                 wxDefaultSize, 0, wxT("ID_STATICTEXT2"));
  StaticText2->SetForegroundColour(wxColour(241, 92, 92));
  StaticText2->SetFont(sans(16));
  grid->Add(StaticText2, 1, flags, 5);
  StaticText1 = new wxStaticText(this, ID_STATICTEXT1, tr("External agent altered the domain list!  "),
                                 wxDefaultPosition, wxDefaultSize, 0, wxT("ID_STATICTEXT1"));
  StaticText1->SetFont(sans(11));
  grid->Add(StaticText1, 1, flags, 5);
  StaticText3 = new wxStaticText(this, ID_STATICTEXT3, tr("How should we proceed?"),
                                 wxDefaultPosition, wxDefaultSize, 0, wxT("ID_STATICTEXT3"));
  StaticText3->SetFont(sans(8));
  grid->Add(StaticText3, 1, flags, 5);

  Button1 = new wxButton(this, ID_BUTTON1, tr("Just accept changes\nreckless unless you edited the file."),
                         wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, wxT("ID_BUTTON1"));
  Button2 = new wxButton(this, ID_BUTTON2, tr("Check all domains thoroughly\nrecommended"),
                         wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, wxT("ID_BUTTON2"));
  Button3 = new wxButton(this, ID_BUTTON3,
                         tr("Ignore domain portfolio \nand start on minilist.\ntemporary defense."),
                         wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, wxT("ID_BUTTON3"));
  for (wxButton* b : {Button1, Button2, Button3}) {
    b->SetFont(sans(8));
    grid->Add(b, 1, flags, 5);
  }
  // The preselected choice is the one that does not take over the changed file.
  Button3->SetDefault();
  SetSizer(grid);
  grid->Fit(this);
  grid->SetSizeHints(this);

  Bind(wxEVT_BUTTON, &dom_mac::OnAcceptChanges, this, ID_BUTTON1);
  Bind(wxEVT_BUTTON, &dom_mac::OnCheckAll, this, ID_BUTTON2);
  Bind(wxEVT_BUTTON, &dom_mac::OnMinilist, this, ID_BUTTON3);
}

dom_mac::~dom_mac() = default;

void dom_mac::OnAcceptChanges(wxCommandEvent&) { EndModal(ward::dom_mac_accept); }
void dom_mac::OnCheckAll(wxCommandEvent&) { EndModal(ward::dom_mac_check_all); }
void dom_mac::OnMinilist(wxCommandEvent&) { EndModal(ward::dom_mac_minilist); }

namespace ward {

void install_dom_mac() {
  // A new dialog is built for each alert and destroyed when the callback returns. The receiver
  // must also expect wxID_CANCEL, which is none of the three button values.
  set_domain_alert([](wxWindow* parent) {
    dom_mac alert(parent);
    return alert.ShowModal();
  });
}

}  // namespace ward
