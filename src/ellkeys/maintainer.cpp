// Built-in key records: the maintainer key, the start-up placeholder key, and
// the test that tells placeholder and dummy keys from real ones.
#include <cstring>
#include <string>

#include "common/builtin.h"
#include "ellkeys/ell_keys.h"
#include "ellkeys/maintainer.h"

namespace {

// Widens the text char by char, which is enough for ASCII hex digits; h must end in a zero byte.
longnumber from_builtin_hex(const char* h) {
  longnumber v;
  v.from_hex(std::wstring(h, h + std::strlen(h)));
  return v;
}

}  // namespace

void install_maintainer_key(ell_pubkey& key, const ell_domain& stretch_domain) {
  ell_point pt = ell_point::ell_point_xy(from_builtin_hex(ward::builtin::maintainer_x),
                                         from_builtin_hex(ward::builtin::maintainer_y));
  key.set(pt, stretch_domain, wxString::FromUTF8(ward::builtin::maintainer_id),
          wxString::FromUTF8(ward::builtin::maintainer_holder));
}

// The same number serves as secret d and, in decimal, as both id and holder, so
// is_placeholder_privkey can recognise the record by either.
ell_privkey make_placeholder_privkey(const ell_domain& dom) {
  const wxString text = wxString::Format(wxT("%u"), ward::builtin::placeholder_key_number);
  return ell_privkey::ell_privkey_from_int(ward::builtin::placeholder_key_number, dom, text, text);
}

// The id is tested first and the value of d second, so a placeholder saved under another id is
// still recognised.
bool is_placeholder_privkey(const ell_privkey& key) {
  const wxString number = wxString::Format(wxT("%u"), ward::builtin::placeholder_key_number);
  if (key.id == number || key.id == wxString::FromUTF8(ward::builtin::dummy_privkey_id))
    return true;
  // The count must be current before used and data[0] are read; used == 0 means d = 0, and one
  // used byte below 2 means d is 0 or 1.
  key.d.recount_always();
  if (key.d.used == 0 || (key.d.used == 1 && key.d.data[0] < 2)) return true;
  longnumber small;
  small.set_uint(ward::builtin::placeholder_key_number);
  const bool is_small = equal_value(key.d, small);
  const bool is_disarm =
      equal_value(key.d, from_builtin_hex(ward::builtin::disarm_placeholder_hex));
  return is_small || is_disarm;
}

// Goes by the id alone; the point is not looked at.
bool is_trivial_pubkey(const ell_pubkey& key) {
  return key.id == wxString::FromUTF8(ward::builtin::trivial_pubkey_id);
}
