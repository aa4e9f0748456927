// The two default-domain entries of the main window's domain menu: showing
// the domain's parameters and checking its safety.  Neither calls the
// inactivity guard; both only read the domain.
#pragma once

#include <wx/string.h>

#include "keys/domain_text.h"

class ell_domain;

// The parameters in the toolkit's message box, caption
// "The current default Domain Parameters are :".
void show_domain_parameters(const ell_domain& d);

enum class domain_verdict { not_sound, weak, passed };
// check_domain, then (when sound) mov_condition_test, then the verdict
// message; returns the verdict.
domain_verdict check_default_domain(const ell_domain& d);
