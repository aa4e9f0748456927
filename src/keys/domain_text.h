// The parameters of a domain as the domain dialogs show them.
#pragma once

#include <wx/string.h>

class ell_domain;

// Seven lines "label value\n": name, a, b, p, q, x and y of the base point
// (lowercase hex, most significant byte first).
wxString domain_parameters_text(const ell_domain& d);
