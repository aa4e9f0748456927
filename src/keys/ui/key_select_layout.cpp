/*
 * Gives the key selection dialogs their shared controls and state. A derived dialog calls Create
 * first, then build(), and on success starts Timer1 and calls list_names(). The list rows and
 * key_ids are filled together and must stay in step, because the derived class turns the selected
 * row into a key ID.
 */
#include "keys/ui/key_select_layout.h"

#include <utility>

#include <wx/sizer.h>

#include "common/messages.h"
#include "common/ui/thrower.h"
#include "keys/key_select.h"
#include "session/session_state.h"

namespace ward::keys {

// The grid fills row by row, so the order of the Add calls fixes the places. The controls become
// children of d, which destroys them; the returned pointers are not owned.
selection_controls build_selection_dialog(wxDialog* d, const selection_look& look,
                                          const selection_ids& ids) {
  selection_controls c{};
  d->SetForegroundColour(look.text);
  d->SetBackgroundColour(look.background);
  wxFlexGridSizer* grid = new wxFlexGridSizer(0, 2, 0, 0);

  c.cancel = new wxButton(d, ids.cancel, tr(look.cancel_label), wxDefaultPosition,
                          wxDefaultSize, 0, wxDefaultValidator, wxT("ID_BUTTON1"));
  c.cancel->SetFont(ward::sans_font(look.cancel_points));
  c.cancel->SetBackgroundColour(look.cancel_background);
  grid->Add(c.cancel, 1, wxALL | wxALIGN_CENTER, 5);
  c.heading = new wxStaticText(d, ids.heading, tr(look.heading_label),
                               wxDefaultPosition, wxDefaultSize, 0, wxT("ID_STATICTEXT1"));
  c.heading->SetFont(ward::sans_font(look.heading_points));
  c.heading->SetForegroundColour(look.heading_text);
  // An unset colour is skipped, so the heading keeps its default background.
  if (look.heading_background.IsOk()) c.heading->SetBackgroundColour(look.heading_background);
  grid->Add(c.heading, 1, wxALL | wxALIGN_CENTER, 5);

  // Takes up the left cell of the second row; without it the notice would land under the cancel
  // button.
  grid->AddSpacer(0);
  c.notice = new wxStaticText(d, ids.notice, tr(look.notice_label),
                              wxDefaultPosition, wxDefaultSize, 0, wxT("ID_STATICTEXT2"));
  c.notice->SetFont(ward::sans_font(8));
  grid->Add(c.notice, 1, wxALL | wxALIGN_CENTER, 5);

  c.load = new wxButton(d, ids.load, tr(look.load_label), wxDefaultPosition,
                        wxDefaultSize, 0, wxDefaultValidator, wxT("ID_BUTTON2"));
  c.load->SetFont(ward::sans_font(look.load_points));
  c.load->SetBackgroundColour(look.load_background);
  grid->Add(c.load, 1, wxALL | wxALIGN_CENTER, 5);
  c.list = new wxListBox(d, ids.list, wxDefaultPosition, wxSize(260, 160), 0, nullptr,
                         wxLB_SINGLE, wxDefaultValidator, wxT("ID_LISTBOX1"));
  c.list->SetFont(ward::sans_font(8));
  c.list->SetForegroundColour(look.list_text);
  grid->Add(c.list, 1, wxALL | wxEXPAND, 5);
  d->SetSizer(grid);
  // Runs after all controls are added, since Fit takes the size from them.
  grid->Fit(d);
  grid->SetSizeHints(d);
  return c;
}

const long selection_dialog::ID_BUTTON1 = wxNewId();
const long selection_dialog::ID_STATICTEXT1 = wxNewId();
const long selection_dialog::ID_STATICTEXT2 = wxNewId();
const long selection_dialog::ID_BUTTON2 = wxNewId();
const long selection_dialog::ID_LISTBOX1 = wxNewId();

// The callback may refer to a derived object still under construction, so Timer1 is started later,
// by the derived class.
selection_dialog::selection_dialog(std::function<void()> on_timer) : Timer1(std::move(on_timer)) {}

// The callback reaches into the dialog, so ticks must end before the members go.
selection_dialog::~selection_dialog() { Timer1.stop(); }

bool selection_dialog::build(const selection_look& look) {
  // The braces follow the member order of selection_ids: cancel, heading, notice, load, list. All
  // are of type long, so a swap would compile unnoticed.
  const selection_controls c = build_selection_dialog(
      this, look, {ID_BUTTON1, ID_STATICTEXT1, ID_STATICTEXT2, ID_BUTTON2, ID_LISTBOX1});
  Button1 = c.cancel;
  ward::escape_presses(this, ID_BUTTON1);
  StaticText1 = c.heading;
  StaticText2 = c.notice;
  Button2 = c.load;
  ListBox1 = c.list;
  // The guard is asked after the controls are built, so the pointers are set even on a refusal.
  refused_ = !check_activity();
  return !refused_;
}

void selection_dialog::list_names(const store_file& names, std::size_t width) {
  wxArrayString lines;
  list_key_names(names, width, lines, key_ids);
  // Set replaces all earlier rows.
  ListBox1->Set(lines);
}

}  // namespace ward::keys
