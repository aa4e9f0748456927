#include "app/domain_view.h"

#include <wx/intl.h>

#include "common/messages.h"
#include "common/responder.h"
#include "elliptic/elliptic.h"

namespace {

wxString hex_of(const longnumber& v) {
  longnumber t;
  t.copy_plain(v);
  std::wstring w;
  t.to_hex(w, 0);
  return wxString(w);
}

}  // namespace

wxString domain_parameters_text(const ell_domain& d) {
  const wxString nl = wxGetTranslation("\n");
  return wxGetTranslation("Domain Name:   ") + d.name + nl + wxGetTranslation("CurvePar A: ") +
         hex_of(d.a) + nl + wxGetTranslation("CurvePar B: ") + hex_of(d.b) + nl +
         wxGetTranslation("Prime Module p: ") + hex_of(d.p) + nl +
         wxGetTranslation("Galois Group order q: ") + hex_of(d.q) + nl +
         wxGetTranslation("Start with primitive Point X0: ") + hex_of(d.g.x) + nl +
         wxGetTranslation("and Y0: ") + hex_of(d.g.y) + nl;
}

void show_domain_parameters(const ell_domain& d) {
  ward::current_responder().message_box(
      domain_parameters_text(d), wxGetTranslation("The current default Domain Parameters are :"),
      wxOK | wxCENTRE);
}

domain_verdict check_default_domain(const ell_domain& d) {
  if (!check_domain(d)) {
    show_message(wxGetTranslation("Domain is not even sound!"), 10);
    return domain_verdict::not_sound;
  }
  if (!mov_condition_test(d)) {
    info_box(wxGetTranslation("Domain seems sound\nbut failed crypto-strength test"));
    return domain_verdict::weak;
  }
  info_box(wxGetTranslation("Domain passed all Tests"));
  return domain_verdict::passed;
}
