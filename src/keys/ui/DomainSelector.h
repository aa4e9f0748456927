// The domain list editor: the session's domains with the size of their group
// order.  Ends with the selected line's index (Ok or a double click; -1
// without a selection), -1 after exit-and-discard, -2 after a sort, a move
// or an import that changed the list (the opener builds a new editor), and
// wxID_CANCEL from the close box.  A caller takes the result as a choice only
// when it is a valid index of the domain list.
#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

class DomainSelector : public wxDialog {
 public:
  DomainSelector(wxWindow* parent, wxWindowID id = -1, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize);
  ~DomainSelector() override;

  static const long ID_BUTTON1;
  static const long ID_TEXTCTRL1;
  static const long ID_BUTTON2;
  static const long ID_STATICTEXT1;
  static const long ID_LISTBOX1;
  static const long ID_BUTTON9;
  static const long ID_BUTTON3;
  static const long ID_BUTTON4;
  static const long ID_BUTTON5;
  static const long ID_BUTTON7;
  static const long ID_BUTTON6;
  static const long ID_BUTTON8;
  static const long ID_BUTTON10;
  static const long ID_BUTTON11;
  static const long ID_BUTTON12;
  static const long ID_BUTTON13;

 private:
  void OnOk(wxCommandEvent& event);
  void OnExitDiscard(wxCommandEvent& event);
  void OnSetDefault(wxCommandEvent& event);
  void OnDeleteDomain(wxCommandEvent& event);
  void OnSortAsc(wxCommandEvent& event);
  void OnSortDesc(wxCommandEvent& event);
  void OnImportDomains(wxCommandEvent& event);
  void OnMoveTop(wxCommandEvent& event);
  void OnMoveBottom(wxCommandEvent& event);
  void OnExportDomain(wxCommandEvent& event);
  void OnAnalyze(wxCommandEvent& event);
  void OnMakePermanent(wxCommandEvent& event);
  void OnShowParams(wxCommandEvent& event);
  int Selection() const;

  wxButton* Button1;
  wxTextCtrl* TextCtrl1;
  wxButton* Button2;
  wxStaticText* StaticText1;
  wxListBox* ListBox1;
  wxButton* Button9;
  wxButton* Button3;
  wxButton* Button4;
  wxButton* Button5;
  wxButton* Button7;
  wxButton* Button6;
  wxButton* Button8;
  wxButton* Button10;
  wxButton* Button11;
  wxButton* Button12;
  wxButton* Button13;
};
