// Whether a proposed key ID is taken in the private or the public store.
#include "common/messages.h"
#include "keys/key_store.h"

using namespace ward::keys;

namespace {

// Records " id: %400s Name: %400s \n" until one does not give both tokens;
// an ID token is compared even when its name is missing.  False when the
// file cannot be read.
bool id_in_file(const store_file& f, const std::string& want, bool& found) {
  found = false;
  std::string text;
  if (f.read(text) != read_result::ok) return false;
  record_reader rr(text, {record_form::name, {400, 400}, ward::overlong::leave_standing});
  std::string id, name;
  for (;;) {
    if (!rr.value(0, id)) break;
    if (id == want) {
      found = true;
      break;
    }
    if (!rr.value(1, name)) break;
  }
  return true;
}

wxString checked_id(const wxString& id) {
  if (id.length() <= 400) return id;
  info_box(tr("Alert! suggested Key-ID excessively long\n truncating!"));
  return id.Left(400);
}

std::string utf8(const wxString& s) {
  const wxScopedCharBuffer u = s.utf8_str();
  return std::string(u.data(), u.length());
}

const char* const kPrivTaken = "\nname already in use for private key id!";
const char* const kPubTaken = "\nname already in use for public key id!\navoid conflict and try other name!";
const char* const kPrivMissing = "Could not find private key name file\naborting!";
const char* const kPubMissing = "Could not find public key name file\naborting!";

// -1: unreadable; else whether the ID is taken there.
int one_file(const store_file& f, const wxString& id, int verbose, const char* taken,
             const char* missing) {
  bool found = false;
  if (!id_in_file(f, utf8(id), found)) {
    info_box(tr(missing));
    return -1;
  }
  if (found && verbose) show_message(id + tr(taken), 2);
  return found ? 1 : 0;
}

}  // namespace

int key_id_in_use(const wxString& id, int verbose) {
  const wxString s = checked_id(id);
  const int priv = one_file(priv_name_store(), s, verbose, kPrivTaken, kPrivMissing);
  if (priv < 0) return -1;
  const int pub = one_file(pub_name_store(), s, verbose, kPubTaken, kPubMissing);
  if (pub < 0) return -1;
  return priv | (pub << 1);
}

bool pub_key_id_in_use(const wxString& id, int verbose) {
  return one_file(pub_name_store(), checked_id(id), verbose, kPubTaken, kPubMissing) == 0;
}

bool priv_key_id_in_use(const wxString& id, int verbose) {
  return one_file(priv_name_store(), checked_id(id), verbose, kPrivTaken, kPrivMissing) == 0;
}
