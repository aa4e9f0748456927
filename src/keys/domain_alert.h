// The domain-list alert as engines raise it.  The alert only returns the
// user's choice; each caller acts on it.  The GUI installs the dialog
// (install_dom_mac in session/ui/dom_mac.h); tests install a scripted answer.
#pragma once

#include <functional>

#include <wx/string.h>

#include "common/seam_scope.h"

class wxWindow;

namespace ward {

// Results of the alert.  Any other value (the close box gives the toolkit's
// cancel result) is a choice of its own, never an error.
enum : int {
  dom_mac_minilist = 0,   // "Ignore domain portfolio ..."
  dom_mac_check_all = 1,  // "Check all domains thoroughly ..."
  dom_mac_accept = 2,     // "Just accept changes ..."
};

// Shows the alert (parent may be null) and returns its result.  With no
// alert installed the answer is -1, which callers treat as the close box.
int raise_domain_alert(wxWindow* parent);
// Installs the alert; an empty function restores the default.  Returns the
// alert installed before.
std::function<int(wxWindow*)> set_domain_alert(std::function<int(wxWindow*)> alert);
using domain_alert_scope = seam_scope<std::function<int(wxWindow*)>, set_domain_alert>;

// The maintainer-signature check of a domain list file (its path + ".ecsm"),
// as the application shell provides it; silent.  With none installed every
// list counts as unsigned.
bool domain_list_signature_ok(const wxString& list_path);
std::function<bool(const wxString&)> set_domain_signature_check(
    std::function<bool(const wxString&)> check);
using domain_signature_check_scope =
    seam_scope<std::function<bool(const wxString&)>, set_domain_signature_check>;

}  // namespace ward
