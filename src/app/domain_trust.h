// Trust in the domain list at start-up.  The list (secrets_dir +
// "/ellipse_list.els") is loaded when its ".mac" file holds under the
// secret-file key, or when its ".ecsm" maintainer signature verifies with the
// built-in maintainer key on the stretch domain; otherwise the domain-list
// alert decides.  The program never writes an ".ecsm" file.
#pragma once

#include <wx/string.h>

class wxWindow;

// maintainer_pubkey := the built-in maintainer key, on stretch_domain's name.
void install_maintainer_key();

// True only when list_path + ".ecsm" holds a valid maintainer signature over
// the file at list_path (hash one of the nine accepted); silent.
bool check_domain_list_signature(const wxString& list_path);

// Fills the (empty) domain_list: from the file when its MAC or maintainer
// signature holds, else by the alert's answer (parent: the alert's parent):
//  2 accept: new MAC, the file is read;
//  1 check all: every domain of the file is checked; all sound: new MAC and
//    the file's domains, otherwise as 0;
//  0 minilist: current_domain, stretch_domain, "stretchdom_1024";
//  other (closed): current_domain, stretch_domain.
// The file and its MAC stay as they were except for a new MAC.
void load_domain_list(wxWindow* parent = nullptr);
