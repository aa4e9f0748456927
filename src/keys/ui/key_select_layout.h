// The common face of the two key selection dialogs: a two-column grid of
// the cancel button beside the heading, the notice under the heading and the
// load button beside the key list.
#pragma once

#include <cstddef>
#include <functional>

#include <wx/arrstr.h>
#include <wx/button.h>
#include <wx/colour.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/stattext.h>

#include "common/clock.h"

namespace ward::keys {

class store_file;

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

// What both selection dialogs hold: the controls, the ids of the listed
// keys, the dialog's own timer and the state of a load in progress.
class selection_dialog : public wxDialog {
 public:
  static const long ID_BUTTON1;
  static const long ID_STATICTEXT1;
  static const long ID_STATICTEXT2;
  static const long ID_BUTTON2;
  static const long ID_LISTBOX1;

 protected:
  // on_timer runs on every tick of Timer1.
  explicit selection_dialog(std::function<void()> on_timer);
  ~selection_dialog() override;

  // Builds the controls into the created dialog; false (refused_ set) when
  // the inactivity guard refuses the opening.
  bool build(const selection_look& look);
  // The names of a store (tokens up to width characters) in the list.
  void list_names(const store_file& names, std::size_t width);

  wxButton* Button1 = nullptr;
  wxStaticText* StaticText1 = nullptr;
  wxStaticText* StaticText2 = nullptr;
  wxButton* Button2 = nullptr;
  wxListBox* ListBox1 = nullptr;
  wxArrayString key_ids;
  ward::timer Timer1;
  bool refused_ = false;    // the inactivity guard refused the opening
  bool busy_ = false;       // a load is running
  bool timed_out_ = false;  // the timer fired during that load
};

}  // namespace ward::keys
