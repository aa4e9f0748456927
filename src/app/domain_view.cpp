/*
 * Shows a domain's parameters in a message box, or runs two tests on the domain and reports the
 * verdict by message and return value.
 */
#include "app/domain_view.h"

#include "common/messages.h"
#include "common/responder.h"
#include "elliptic/elliptic.h"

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
  // Reached only after check_domain has succeeded, so weak implies a sound domain.
  if (!mov_condition_test(d)) {
    info_box(tr("Domain seems sound\nbut failed crypto-strength test"));
    return domain_verdict::weak;
  }
  info_box(tr("Domain passed all Tests"));
  return domain_verdict::passed;
}
