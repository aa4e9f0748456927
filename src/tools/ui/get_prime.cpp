/*
 * Shows a number as hex and as decimal text and turns button presses into calls of the prime
 * search functions. Apart from Exit, the buttons share one path: fields() copies the controls into
 * a record, a tools function works on it, and show() writes the two number texts back. Nothing is
 * kept between presses except what the controls hold, so an edit in one field leaves the other as
 * it was until a button is used.
 */
#include "tools/ui/get_prime.h"

#include <wx/sizer.h>

#include "common/messages.h"
#include "common/ui/control_grid.h"
#include "common/ui/thrower.h"

const long get_prime::ID_BUTTON2 = wxNewId();
const long get_prime::ID_STATICTEXT1 = wxNewId();
const long get_prime::ID_STATICTEXT2 = wxNewId();
const long get_prime::ID_TEXTCTRL1 = wxNewId();
const long get_prime::ID_STATICTEXT3 = wxNewId();
const long get_prime::ID_TEXTCTRL2 = wxNewId();
const long get_prime::ID_BUTTON5 = wxNewId();
const long get_prime::ID_BUTTON6 = wxNewId();
const long get_prime::ID_BUTTON1 = wxNewId();
const long get_prime::ID_TEXTCTRL3 = wxNewId();
const long get_prime::ID_BUTTON3 = wxNewId();
const long get_prime::ID_BUTTON4 = wxNewId();
const long get_prime::ID_CHECKBOX1 = wxNewId();

get_prime::get_prime(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size) {
  Create(parent, id, wxEmptyString, pos, size, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, wxT("id"));
  // Two columns, filled in order of creation; moving a call moves its control.
  ward::control_grid g(this, 2);
  const wxSize number(480, 110);
  Button2 = g.button(ID_BUTTON2, "ID_BUTTON2", tr("Exit"));
  StaticText1 = g.text(ID_STATICTEXT1, "ID_STATICTEXT1", tr("Produce a large Prime"));
  StaticText1->SetFont(StaticText1->GetFont().Scaled(1.4f));
  StaticText2 = g.text(ID_STATICTEXT2, "ID_STATICTEXT2", tr("in Hex:"));
  TextCtrl1 = g.field(ID_TEXTCTRL1, "ID_TEXTCTRL1", wxT("-"), wxTE_MULTILINE | wxVSCROLL, number);
  StaticText3 = g.text(ID_STATICTEXT3, "ID_STATICTEXT3", tr("Decimal:"));
  TextCtrl2 = g.field(ID_TEXTCTRL2, "ID_TEXTCTRL2", wxT("-"), wxTE_MULTILINE | wxVSCROLL, number);
  Button5 = g.button(ID_BUTTON5, "ID_BUTTON5", tr("Hex to Dec"));
  Button6 = g.button(ID_BUTTON6, "ID_BUTTON6", tr("Dec to Hex"));
  Button1 = g.button(ID_BUTTON1, "ID_BUTTON1", tr("Random\nstarter\n->byteno"));
  TextCtrl3 = g.field(ID_TEXTCTRL3, "ID_TEXTCTRL3", wxT("10"), 0, wxSize(120, -1));
  Button3 = g.button(ID_BUTTON3, "ID_BUTTON3", tr("Next from\nHex"));
  Button4 = g.button(ID_BUTTON4, "ID_BUTTON4", tr("Next from\nDecimal"));
  // Fills the left cell so that the check box lands in the right column.
  g.gap();
  CheckBox1 = new wxCheckBox(this, ID_CHECKBOX1, tr("only 3 mod 4"), wxDefaultPosition,
                             wxDefaultSize, 0, wxDefaultValidator, wxT("ID_CHECKBOX1"));
  CheckBox1->SetValue(false);
  g.sizer()->Add(CheckBox1, 1, wxALL | wxALIGN_CENTER_VERTICAL, 4);
  g.finish();

  Bind(wxEVT_BUTTON, &get_prime::OnExit, this, ID_BUTTON2);
  ward::escape_presses(this, ID_BUTTON2);
  Bind(wxEVT_BUTTON, &get_prime::OnHexToDec, this, ID_BUTTON5);
  Bind(wxEVT_BUTTON, &get_prime::OnDecToHex, this, ID_BUTTON6);
  Bind(wxEVT_BUTTON, &get_prime::OnRandomStarter, this, ID_BUTTON1);
  Bind(wxEVT_BUTTON, &get_prime::OnNextFromHex, this, ID_BUTTON3);
  Bind(wxEVT_BUTTON, &get_prime::OnNextFromDecimal, this, ID_BUTTON4);
}

get_prime::~get_prime() = default;

// The byte count is handed on as typed; nothing is parsed or checked here.
ward::tools::prime_fields get_prime::fields() const {
  ward::tools::prime_fields f;
  f.hex = TextCtrl1->GetValue();
  f.decimal = TextCtrl2->GetValue();
  f.byte_count = TextCtrl3->GetValue();
  f.only_3_mod_4 = CheckBox1->GetValue();
  return f;
}

// A field is written only when its text differs, which spares an unchanged one the loss of its
// caret and scroll position. ChangeValue sends no text event. The byte count and the check box are
// never written back.
void get_prime::show(const ward::tools::prime_fields& f) {
  if (TextCtrl1->GetValue() != f.hex) TextCtrl1->ChangeValue(f.hex);
  if (TextCtrl2->GetValue() != f.decimal) TextCtrl2->ChangeValue(f.decimal);
}

void get_prime::OnExit(wxCommandEvent&) { EndModal(0); }

void get_prime::OnHexToDec(wxCommandEvent&) {
  ward::tools::prime_fields f = fields();
  ward::tools::hex_to_dec(f);
  show(f);
}

void get_prime::OnDecToHex(wxCommandEvent&) {
  ward::tools::prime_fields f = fields();
  ward::tools::dec_to_hex(f);
  show(f);
}

void get_prime::OnRandomStarter(wxCommandEvent&) {
  ward::tools::prime_fields f = fields();
  // On a false return both number fields keep their text.
  if (ward::tools::random_starter(f)) show(f);
}

// Runs the search from the chosen field. The callback shows the start value first, and Update()
// paints it at once, since an ordinary repaint could wait until this handler returns. The last
// show() puts up whatever the record holds after the search.
void get_prime::search(ward::tools::prime_from from) {
  ward::tools::prime_fields f = fields();
  ward::tools::next_prime_from(f, from, [this](const ward::tools::prime_fields& start) {
    show(start);
    Update();
  });
  show(f);
}

// The field chosen matters even for equal text: "10" means 16 in hex and 10 in decimal. From 16
// the next prime is 17, or 19 when only 3 mod 4 is wanted (19 = 4*4 + 3); from 10 it is 11 either
// way.
void get_prime::OnNextFromHex(wxCommandEvent&) { search(ward::tools::prime_from::hex); }
void get_prime::OnNextFromDecimal(wxCommandEvent&) { search(ward::tools::prime_from::decimal); }
