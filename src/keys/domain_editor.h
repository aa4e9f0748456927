// The work of the domain list editor on the session's domain list and
// default domain (ward::session::domain_list() and current_domain()): the
// list lines, deleting, the default, sorting and moving, storing the list
// under its MAC, throwing the session's changes away, and the analysis,
// parameter view, export and import of domains.  Messages, choosers and the
// domain-list alert go through their seams.
//
// A selection is a line index as the list box reports it (-1: none); it is
// valid when 0 <= sel < size of a non-empty list.  Handlers that need a valid
// selection do nothing without one unless said otherwise.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

class ell_domain;
class ellipse_list;
class wxWindow;

namespace ward::keys {

// Results the editor ends with besides a line index.
enum : int {
  editor_no_choice = -1,
  editor_redisplay = -2,
};

// secrets_dir + "/ellipse_list.els".
wxString stored_list_path();

// The list box line of d: its name, six blanks, the bit length of q and
// " bit group order".
wxString domain_line(const ell_domain& d);
wxArrayString domain_lines(const ellipse_list& list);
bool valid_selection(const ellipse_list& list, int sel);

// Removes entry sel; the default domain is a copy and stays.  True when
// removed.
bool delete_domain(int sel);
// current_domain := a copy of entry sel (lean tables built again), with the
// message.  True when set.
bool set_default_domain(int sel);

// Stable bubble sort by ell_domain::bits, small first or large first;
// domains of equal size keep their order.
void sort_domains(ellipse_list& list, bool ascending);
// The moves of entry sel to index 0 or to the last index.  Both return
// editor_redisplay, also without a valid selection.
int move_domain_to_top(int sel);
int move_domain_to_bottom(int sel);

// Writes the list file and its MAC file ("sha4", "Qespi_y7" under the
// secret-file key); the confirmation only when both were written.
bool make_list_permanent();

// Reads the stored list again in place of the session's list when its MAC
// holds, or its maintainer signature does (then re-MACed); otherwise acts on
// the domain-list alert (raised with parent).  Always resets the default to
// "p256r1" and returns editor_no_choice.
int discard_session_changes(wxWindow* parent);

// Soundness test of entry sel itself; a broken base point is searched anew
// and the entry tested again; a sound domain goes on to the MOV test.
void analyze_domain(int sel);
// The parameters of entry sel in the toolkit's message box.
void show_selected_parameters(int sel);
// Writes entry sel as key_tray_dir + name + ".els" (one record of the list
// format); a name holding a path separator writes nothing.  True when
// written.
bool export_domain(int sel);
// Asks for a domain file and adds its domains whose names are new and which
// pass the quiet soundness test; the refused ones are named in one message.
// editor_redisplay when the list size changed, else 0 (the editor stays).
int import_domains();

}  // namespace ward::keys
