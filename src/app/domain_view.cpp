#include "app/domain_view.h"

#include "common/messages.h"
#include "common/responder.h"
#include "elliptic/elliptic.h"

wxString domain_parameters_text(const ell_domain& d) {
  const wxString nl = tr("\n");
  return tr("Domain Name:   ") + d.name + nl + tr("CurvePar A: ") +
         hex_of(d.a) + nl + tr("CurvePar B: ") + hex_of(d.b) + nl +
         tr("Prime Module p: ") + hex_of(d.p) + nl +
         tr("Galois Group order q: ") + hex_of(d.q) + nl +
         tr("Start with primitive Point X0: ") + hex_of(d.g.x) + nl +
         tr("and Y0: ") + hex_of(d.g.y) + nl;
}

void show_domain_parameters(const ell_domain& d) {
  ward::current_responder().message_box(
      domain_parameters_text(d), tr("The current default Domain Parameters are :"),
      wxOK | wxCENTRE);
}

domain_verdict check_default_domain(const ell_domain& d) {
  if (!check_domain(d)) {
    show_message(tr("Domain is not even sound!"), 10);
    return domain_verdict::not_sound;
  }
  if (!mov_condition_test(d)) {
    info_box(tr("Domain seems sound\nbut failed crypto-strength test"));
    return domain_verdict::weak;
  }
  info_box(tr("Domain passed all Tests"));
  return domain_verdict::passed;
}
