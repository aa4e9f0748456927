// The common face of the two key selection dialogs: a two-column grid of
// the cancel button beside the heading, the notice under the heading and the
// load button beside the key list.
#pragma once

#include <wx/button.h>
#include <wx/colour.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/stattext.h>

namespace ward::keys {

struct selection_look {
  wxColour text, background;
  const wxChar* cancel_label;
  int cancel_points;
  wxColour cancel_background;
  const wxChar* heading_label;
  int heading_points;
  wxColour heading_text, heading_background;  // heading_background may be unset
  const wxChar* notice_label;
  const wxChar* load_label;
  int load_points;
  wxColour load_background;
  wxColour list_text;
};

struct selection_ids {
  long cancel, heading, notice, load, list;
};

struct selection_controls {
  wxButton* cancel;
  wxStaticText* heading;
  wxStaticText* notice;
  wxButton* load;
  wxListBox* list;
};

// Builds the controls (named after their identifiers, "ID_BUTTON1" ...) and
// sizes the dialog to them.
selection_controls build_selection_dialog(wxDialog* d, const selection_look& look,
                                          const selection_ids& ids);

}  // namespace ward::keys
