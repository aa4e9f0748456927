/*
 * Builds the text that shows a domain's parameters, pairing translated labels with the name and
 * the hex numbers, and ends the last line with a newline too.
 */
#include "keys/domain_text.h"

#include "common/messages.h"
#include "elliptic/elliptic.h"

wxString domain_parameters_text(const ell_domain& d) {
  const wxString nl = wxT("\n");
  return tr("Domain Name:   ") + d.name + nl + tr("CurvePar A: ") +
         hex_of(d.a) + nl + tr("CurvePar B: ") + hex_of(d.b) + nl +
         tr("Prime Module p: ") + hex_of(d.p) + nl +
         tr("Galois Group order q: ") + hex_of(d.q) + nl +
         tr("Start with primitive Point X0: ") + hex_of(d.g.x) + nl +
         tr("and Y0: ") + hex_of(d.g.y) + nl;
}
