/*
 * Carries out the domain list editor's commands on the session's shared domain list and default
 * domain. Commands on one entry take its index and check it with valid_selection before they touch
 * the list. The stored list is paired with a MAC file, which make_list_permanent writes and
 * discard_session_changes checks before it reads the list back. Negative return codes tell the
 * editor to redisplay or to go on without a choice.
 */
#include "keys/domain_editor.h"

#include <vector>

#include <wx/defs.h>

#include "common/files.h"
#include "common/messages.h"
#include "common/responder.h"
#include "elliptic/elliptic.h"
#include "filecipher/lockfile.h"
#include "keys/domain_text.h"
#include "keys/domain_alert.h"
#include "session/process_state.h"
#include "session/session_state.h"

namespace ward::keys {

namespace {

// An import path may hold this many characters.
constexpr size_t max_import_path = 600;

ellipse_list& list() { return session::domain_list(); }

bool write_list_mac(const wxString& path) {
  return write_mac_file(session::secret_file_key(), path, wxT("sha4"), wxT("Qespi_y7"));
}

// Clears first, so the file's entries replace those of the session instead of joining them.
void reread(const wxString& path) {
  list().clear();
  list().read_file(path, 0);
}

// Replaces the whole list with two entries, or three when with_1024 is set. The first is a copy of
// the current default, so the default must not be reset before this call.
void add_minilist(bool with_1024) {
  list().clear();
  list().add(session::current_domain(), 0);
  list().add(::stretch_domain, 0);
  if (with_1024) {
    ell_domain big;
    big.set_stretchdom_1024();
    list().add(big, 0);
  }
}

}  // namespace

wxString stored_list_path() { return secrets_dir + wxT("/ellipse_list.els"); }

wxString domain_line(const ell_domain& d) {
  return d.name + wxString::Format(tr("      %ld bit group order"), static_cast<long>(d.bits()));
}

wxArrayString domain_lines(const ellipse_list& l) {
  wxArrayString lines;
  for (int i = 0; i < l.size(); ++i) lines.Add(domain_line(l.at(i)));
  return lines;
}

// An empty list needs no test of its own: with size 0 no index passes.
bool valid_selection(const ellipse_list& l, int sel) { return sel >= 0 && sel < l.size(); }

bool delete_domain(int sel) {
  if (!valid_selection(list(), sel)) return false;
  return list().remove_at(sel) == sel;
}

bool set_default_domain(int sel) {
  if (!valid_selection(list(), sel)) return false;
  ell_domain& def = session::current_domain();
  def.assign(list().at(sel));
  // Has to follow assign(), because the tables belong to the p just copied in.
  def.p.make_lean_tables();
  show_message(tr("Domain ") + wxT("\"") + def.name + wxT("\"") +
                   tr("\nset as new default domain "),
               3);
  return true;
}

void sort_domains(ellipse_list& l, bool ascending) {
  if (l.size() < 2) return;
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (int i = 0; i + 1 < l.size(); ++i) {
      const int left = l.at(i).bits(), right = l.at(i + 1).bits();
      // The comparison is strict, so equal sizes are not swapped; otherwise two equal neighbours
      // would trade places in every pass and the loop would not end. Ascending, 521, 256, 384
      // becomes 256, 384, 521 in the first pass, and the second pass swaps nothing and ends the
      // sort.
      if (ascending ? left > right : left < right) {
        l.swap(i, i + 1);
        swapped = true;
      }
    }
  }
}

int move_domain_to_top(int sel) {
  if (valid_selection(list(), sel)) list().move_to_front(sel);
  return editor_redisplay;
}

int move_domain_to_bottom(int sel) {
  if (valid_selection(list(), sel)) list().move_to_back(sel);
  return editor_redisplay;
}

bool make_list_permanent() {
  const wxString path = stored_list_path();
  // The order matters: the MAC is made over the list file just written, and a failed list write
  // skips it.
  if (!list().write_file(path) || !write_list_mac(path)) return false;
  show_message(tr("Wrote new domains-file\nand secured it with MAC."), 2);
  return true;
}

int discard_session_changes(wxWindow* parent) {
  const wxString path = stored_list_path();
  // The checks run from the session's own MAC to the maintainer signature, and the user is asked
  // only when both fail.
  if (check_mac_file(session::secret_file_key(), path, path + wxT(".mac"), 0)) {
    reread(path);
  } else if (domain_list_signature_ok(path)) {
    // With a MAC of its own the list can pass the first check next time, without the signature.
    write_list_mac(path);
    reread(path);
  } else {
    const int answer = raise_domain_alert(parent);
    if (answer == dom_mac_accept) {
      write_list_mac(path);
      reread(path);
    } else if (answer == dom_mac_check_all) {
      show_message(tr("not implemented yet"), 2);
    } else {
      // Choosing the minilist gives three entries; the close box or -1 gives two, without the 1024
      // domain.
      add_minilist(answer == dom_mac_minilist);
    }
  }
  // Comes last because add_minilist() still needs the old default.
  session::current_domain().assign(ell_domain());
  return editor_no_choice;
}

void analyze_domain(int sel) {
  if (!valid_selection(list(), sel)) return;
  // A reference, not a copy: a base point found below stays in the session's list, while the
  // stored file keeps the old one until the list is made permanent.
  ell_domain& d = list().at(sel);
  if (!check_domain(d)) {
    show_message(tr("Domain is not even sound!\nrecommended to delete domain!\ntry temporary fix!"),
                 10);
    if (!find_primitive_point(d.g, d)) {
      show_message(tr("cannot fix!"), 4);
      return;
    }
    // Only the base point was replaced, so the other parameters can still make the domain fail.
    if (!check_domain(d)) {
      show_message(tr("Could not fix!"), 4);
      return;
    }
  }
  if (mov_condition_test(d))
    info_box(tr("Domain passed all Tests"));
  else
    info_box(tr("Domain seems sound\nbut failed crypto-strength test"));
}

void show_selected_parameters(int sel) {
  if (!valid_selection(list(), sel)) {
    show_message(tr("No domain selected!\nAborting"), 3);
    return;
  }
  current_responder().message_box(domain_parameters_text(list().at(sel)),
                                  tr("The Parameters of the selected Domain are:"),
                                  wxOK | wxCENTRE);
}

bool export_domain(int sel) {
  if (!valid_selection(list(), sel)) return false;
  const ell_domain& d = list().at(sel);
  // The file lies directly in the key tray folder.
  const bool bare = !d.name.empty() && d.name.find(wxT('/')) == wxString::npos &&
                    d.name.find(wxT('\0')) == wxString::npos;
  bool written = false;
  if (bare) {
    atomic_file f(session::key_tray_dir() + d.name + wxT(".els"));
    // The chain stops at the first failure, so commit() is reached only after a complete write.
    written = f.ok() && f.write(domain_list_text({&d})) && f.commit();
  }
  // A name that is not bare and a failed write end in the same message.
  if (!written) {
    info_box(tr("could not open domain file for writing"));
    return false;
  }
  show_message(tr("wrote domain file named: ") + d.name + wxT(".els") +
                   tr("\n to keytray directory"),
               4);
  return true;
}

int import_domains() {
  const wxString path = current_responder().choose_file(
      tr("Choose a domain-file to load"), session::key_tray_dir(), wxString(),
      wxT("dom_files(*.els)|*.els|all_files(*.*)|*"), fd_open);
  if (path.empty()) return 0;
  if (path.length() > max_import_path) {
    show_message(tr("malformed filename too long\naborting!"), 3);
    return 0;
  }
  if (!file_exists(path)) {
    show_message(tr("Error, File does not exist!\n do nothing"), 4);
    return 0;
  }
  const int old = list().size();
  // The file is read into a list of its own, so a domain that fails the test does not enter the
  // session's list.
  ellipse_list offered;
  offered.read_file(path, 1);
  wxString refused;
  for (int i = 0; i < offered.size(); ++i) {
    const ell_domain& d = offered.at(i);
    // A known name gets the list's own refusal.
    if (!list().contains(d.name) && !check_domain(d, true)) {
      refused += wxT("\n\"") + d.name + wxT("\"");
      continue;
    }
    list().add(d, 1);
  }
  if (!refused.empty())
    show_message(tr("These domains failed the soundness test\nand were not imported:") + refused,
                 5);
  // Sizes are compared because add() may refuse an entry: 5 entries and one accepted domain make 6
  // and a redisplay, while a file with nothing acceptable gives 0.
  return list().size() != old ? editor_redisplay : 0;
}

}  // namespace ward::keys
