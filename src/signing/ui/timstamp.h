// The time-stamp maker: the file to stamp, client, zone and comment, the
// stamper's private key and the hash; "Do Stamping" writes the file's
// ".ects" stamp.  A repeating 30 s timer closes the dialog at its 11th tick
// (330 s after opening) once no handler is busy, disarming the session.
#pragma once

#include <ctime>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/clock.h"

// What the maker and the checker share: the idle timer's
// period and limit and the busy flag of a handler.
namespace ward::stamp {

inline constexpr int tick_ms = 30000;
// The dialog closes at the first idle tick after this many.
inline constexpr unsigned last_tick = 10;

// A flag set for the run of one handler, cleared on every way out.
struct busy_scope {
  explicit busy_scope(bool& f) : flag(f) { flag = true; }
  ~busy_scope() { flag = false; }
  busy_scope(const busy_scope&) = delete;
  busy_scope& operator=(const busy_scope&) = delete;
  bool& flag;
};

}  // namespace ward::stamp

class timstamp : public wxDialog {
 public:
  timstamp(wxWindow* parent, wxWindowID id = -1, const wxPoint& pos = wxDefaultPosition,
           const wxSize& size = wxDefaultSize);
  ~timstamp() override;

  // 0 at once when the inactivity guard refused the opening.
  int ShowModal() override;

  static const long ID_BUTTON1, ID_STATICTEXT1, ID_STATICTEXT2, ID_STAMPEE_CTRL, ID_BUTTON3,
      ID_STATICTEXT5, ID_TIM_SIG_FIL_CTRL, ID_STATICTEXT3, ID_TIM_INF_CTRL, ID_BUTTON4,
      ID_STATICTEXT10, ID_CLI_NAM, ID_STATICTEXT4, ID_STATICTEXT11, ID_COMM_CTRL, ID_TEXTCTRL3,
      ID_STATICTEXT6, ID_BUTTON5, ID_STATICTEXT9, ID_KYID_CTRL, ID_KYFULLNAM_CTRL, ID_CHOICE1,
      ID_STATICTEXT7, ID_BUTTON2, ID_STATICTEXT8, ID_TEXTCTRL1, ID_TEXTCTRL2;

  const wxString& timing_text() const { return timing_text_; }

 private:
  void OnCancel(wxCommandEvent& event);
  void OnSelectFile(wxCommandEvent& event);
  void OnRefresh(wxCommandEvent& event);
  void OnTextChanged(wxCommandEvent& event);
  void OnSelectKey(wxCommandEvent& event);
  void OnDoStamping(wxCommandEvent& event);
  void OnDropFile(const wxArrayString& files);
  void OnTimer();

  // Builds the timing text from the fields and the clock into the timing field.
  void rebuild_timing();
  void show_key();
  void take_file(const wxString& path);
  void stamping();
  void finish(int code);

  wxButton *Button1, *Button2, *Button3, *Button4, *Button5;
  wxStaticText *StaticText1, *StaticText2, *StaticText3, *StaticText4, *StaticText5,
      *StaticText6, *StaticText7, *StaticText8, *StaticText9, *StaticText10, *StaticText11;
  wxTextCtrl *StampeeCtrl, *TimSigFilCtrl, *TimInfCtrl, *CliNam, *CommCtrl, *ZoneCtrl, *KyIdCtrl,
      *KyFullNamCtrl, *KeyDomainCtrl, *CurrentDomainCtrl;
  wxChoice* Choice1;
  ward::timer Timer1;

  unsigned tick_count = 0;
  bool busy = false;
  bool refused_ = false;
  wxString stampee_path, timing_text_, client_name, hash_id;
  std::time_t stamp_time = 0;
};
