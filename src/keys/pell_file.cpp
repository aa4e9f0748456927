#include "keys/pell_file.h"

#include <sys/stat.h>

#include "common/files.h"
#include "common/messages.h"
#include "common/responder.h"
#include "ellkeys/ell_keys.h"
#include "session/session_state.h"

namespace ward::keys {

const char* const pell_extension = ".pell";

namespace {

// The first cut characters (all for 0), then no more than the reader takes:
// pell_text_bytes, ending on a whole character.
std::string utf8_cut(const wxString& s, size_t cut) {
  // The buffer may point into the string: keep the cut copy alive.
  const wxString v = cut > 0 && s.length() > cut ? s.Left(cut) : s;
  const wxScopedCharBuffer u = v.utf8_str();
  std::string bytes(u.data(), u.length());
  if (bytes.size() > pell_text_bytes) {
    size_t end = pell_text_bytes;
    while (end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80) --end;
    bytes.resize(end);
  }
  return bytes;
}

}  // namespace

std::string pell_text(const ell_pubkey& key, size_t cut) {
  return "ID_of_key: " + utf8_cut(key.id, cut) + " \nName_of_Keyholder: " +
         utf8_cut(key.holder, cut) + " \nEllipCurve_Domain_Name: " +
         utf8_cut(key.domain_name, cut) + " \nAx: " + hex_of(key.q.x) + " \nAy: " +
         hex_of(key.q.y) + " \n";
}

pell_export export_pubkey_file(const ell_pubkey& key, const wxString& chooser_message,
                               const wxString& default_name, size_t cut) {
  const wxString path = ward::current_responder().choose_file(
      chooser_message, ward::session::key_tray_dir(), default_name,
      wxString(wxT("*")) + pell_extension, ward::fd_save | ward::fd_overwrite_prompt);
  if (path.empty()) {
    show_message(tr("cancelled\naborting."), 3);
    return pell_export::cancelled;
  }
  if (path.length() > max_pell_name_chars) {
    show_message(tr("more than 800 byte Filename! Are you nuts?\naborting."), 5);
    return pell_export::failed;
  }
  // Written beside and renamed: a failed write leaves no file and an older
  // one as it was.  A key file is for handing on, so others may read it.
  ward::atomic_file out(path);
  const std::string text = pell_text(key, cut);
  bool ok = out.ok() && out.write(text);
  if (ok) (void)::fchmod(fileno(out.stream()), 0644);
  ok = ok && out.commit();
  if (!ok) {
    info_box(tr("Error!\nCannot open file in selected directory\nPlease check if directory "
                "exists!\nexpected: ") +
             path + tr("\naborting!"));
    return pell_export::failed;
  }
  show_message(tr("Public key exported to \n\n") + path, 5);
  return pell_export::written;
}

}  // namespace ward::keys
