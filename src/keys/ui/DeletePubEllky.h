// The public key list: one row per stored key (ID, two blanks, holder) in
// store order, with deletion, export to a .pell file, import from one and
// four moves of the selected key.  It ends with 1 after every change of the
// store (its opener then shows a fresh list), with 0 after "Exit" and after
// 21 idle ticks of its 6 s timer, which also disarm the session.  A refused
// inactivity guard closes it, also before anything is read.
#pragma once

#include <functional>

#include <wx/arrstr.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/stattext.h>

#include "common/clock.h"

class DeletePubEllky : public wxDialog {
 public:
  DeletePubEllky(wxWindow* parent, wxWindowID id = -1, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize);
  ~DeletePubEllky() override;

  // The toolkit's cancel code at once when the guard refused the opening.
  int ShowModal() override;

  static const long ID_LISTBOX1, ID_BUTTON4, ID_BUTTON1, ID_BUTTON2, ID_BUTTON3, ID_STATICTEXT1,
      ID_TIMER1, ID_STATICTEXT3, ID_EXP_BUTTON, ID_BUTTON5, ID_BUTTON7, ID_BUTTON6;

  // The ID of each row, in row order.
  wxArrayString key_ids;
  // Timer ticks since the opening or the last button action.
  int idle_ticks = 0;
  // Set while a handler runs: the timer does not close the dialog then.
  bool nostop = false;

 private:
  void OnExit(wxCommandEvent& event);
  void OnDeleteKey(wxCommandEvent& event);
  void OnExportKey(wxCommandEvent& event);
  void OnImportKey(wxCommandEvent& event);
  void OnMoveUp(wxCommandEvent& event);
  void OnMoveDown(wxCommandEvent& event);
  void OnMoveTop(wxCommandEvent& event);
  void OnMoveBottom(wxCommandEvent& event);
  void OnTimer();

  // A button action: the idle count restarts, nostop is set for the work,
  // and a refused guard closes the dialog before anything is touched.
  // changes_store: the dialog ends with 1 when the work says it changed it.
  void act(const std::function<bool()>& work, bool changes_store);
  // The same on the selected row's ID ("Nothing selected!" without one).
  void act_on_selection(const std::function<bool(const wxString&)>& work, bool changes_store);

  wxListBox* ListBox1 = nullptr;
  ward::timer Timer1;
  bool refused_ = false;
};
