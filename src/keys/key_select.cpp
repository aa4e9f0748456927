/*
 * Lists the keys of a name file and loads a chosen one from the private or public store. A load
 * needs the session's armed key: the store text is read, a record reader finds the ID, and its
 * fields are taken by position. The key's domain is then looked up, first against the session's
 * current domain and then in the session's domain list. The private path fills its target only at
 * the end, while the public path fills it as it reads and restores a copy on failure.
 */
#include "keys/key_select.h"

#include "common/messages.h"
#include "common/responder.h"
#include "common/secure.h"
#include "ellkeys/ell_keys.h"
#include "ellkeys/key_session.h"
#include "session/session_state.h"

namespace ward::keys {

namespace {

// Built on the first call and kept until the program ends, so references to it may be held.
const ell_domain& default_domain() {
  static const ell_domain d;  // "p256r1"
  return d;
}

// Falls back to the default domain while the session has no current one, so callers need no null
// test.
const ell_domain& session_domain() {
  const ell_domain* d = ward::get_key_session().current_domain;
  return d ? *d : default_domain();
}

// The domain of that name: the current domain when the names are equal,
// else the list's entry.
bool resolve_domain(const wxString& name, ell_domain& out) {
  // Comparing with the current domain first lets its keys resolve even when the session has no
  // domain list.
  const ell_domain& cur = session_domain();
  if (name == cur.name) {
    out.assign(cur);
    return true;
  }
  const ellipse_list* list = ward::get_key_session().domain_list;
  return list && list->get_by_name(out, name) >= 0;
}

// The widths of the selection dialogs' look-ups.
const record_widths kPrivWidths{
    record_form::privkey, {750, 750, 750, 1500}, ward::overlong::leave_standing};
const record_widths kPubWidths{
    record_form::pubkey, {200, 2000, 2000, 2000, 2000}, ward::overlong::leave_standing};

std::string utf8(const wxString& s) {
  const wxScopedCharBuffer u = s.utf8_str();
  return std::string(u.data(), u.length());
}

}  // namespace

void list_key_names(const store_file& names, size_t width, wxArrayString& lines,
                    wxArrayString& ids) {
  lines.clear();
  ids.clear();
  std::string text;
  if (names.read(text) != read_result::ok) return;
  record_reader rr(text, {record_form::name, {width, width}, ward::overlong::leave_standing});
  std::string id, holder;
  // Both tokens must be read before either array grows, so a line and its ID share one index and a
  // selected row can be turned into its ID.
  while (rr.value(0, id) && rr.value(1, holder)) {
    ids.Add(from_utf8(id));
    lines.Add(from_utf8(id) + wxT("  ") + from_utf8(holder));
  }
}

namespace {

// The record of that ID in the private key store's text into target.
bool load_privkey_record(const std::string& text, const longnumber* sfk, const wxString& wanted,
                         ell_privkey& target) {
  record_reader rr(text, kPrivWidths);
  // Positions the reader on the record; fields 1, 2 and 3 below are its holder, domain and stored
  // d.
  if (!rr.find(utf8(wanted))) {
    info_box(tr("File read Error!"));
    return false;
  }
  std::string holder, domain, dtext;
  if (!rr.value(1, holder)) {
    info_box(tr("Name read Error!"));
    return false;
  }
  if (!rr.value(2, domain)) {
    info_box(tr("DomainName read Error!"));
    return false;
  }
  if (!rr.value(3, dtext)) {
    info_box(tr("Privkey d read Error!"));
    return false;
  }
  longnumber d;
  // Locked before the number is read into it. Once d has been read, each way out of this function
  // wipes it.
  d.lock_memory();
  const bool read = read_d_field(dtext, *sfk, d);
  // The field's text goes as soon as it has been parsed, whether or not the parse succeeded.
  ward::wipe(dtext);
  // Zero is refused because 0 * G is the neutral point, which is no usable public key.
  if (!read || d.recount_always() == 0) {
    d.wipe();
    info_box(tr("error reading d"));
    return false;
  }

  wxString key_id = wanted;
  wxString dom_name = from_utf8(domain);
  ell_domain dom;
  const ell_domain& cur = session_domain();
  if (dom_name == cur.name) {
    dom.assign(cur);
  } else {
    show_message(tr("warning! \n this key is intended for use with other than current "
                    "domain!\nWill check if domain is accessible!"),
                 2);
    const ellipse_list* list = ward::get_key_session().domain_list;
    if (!list || list->get_by_name(dom, dom_name) < 0) {
      show_message(tr("keydomain not accessible!\nwill wrecklessly adopt for use in current "
                      "domain\n I recommend NOT TO USE This KEY, however"),
                   20);
      dom.assign(cur);
      // The reduction can turn a nonzero d into zero, hence the second test. With q = 23, d = 50
      // becomes 4 and is kept, but d = 46 becomes 0 and is refused.
      d.lonumodulo_qqq(dom.q);
      if (d.recount_always() == 0) {
        d.wipe();
        info_box(tr("error reading d"));
        return false;
      }
      dom_name = cur.name;
      key_id += wxT("x");
    }
  }
  // The public point from d, so the record is never inconsistent.
  ell_point a;
  // The point starts as the generator of the domain chosen above and is multiplied in place, so
  // this must come after any change of domain or reduction of d.
  a.assign(dom.g);
  a.mult(d, dom, 0);
  // First write to target: the refusals above have returned by now, so a failed load leaves the
  // caller's key alone.
  target.set(d, dom_name, key_id, underscores_to_blanks(from_utf8(holder)));
  target.q.assign(a);
  d.wipe();
  show_message(tr("new private key accepted."), 2);
  return true;
}

}  // namespace

bool load_stored_privkey(const wxString& wanted, ell_privkey& target) {
  const longnumber* sfk = ward::session::armed_key();
  std::string text;
  // Without an armed key the store is not read at all, and the user sees the same message as for a
  // failed read.
  if (!sfk || priv_key_store().read(text) != read_result::ok) {
    info_box(tr("File read Error!"));
    return false;
  }
  const bool loaded = load_privkey_record(text, sfk, wanted, target);
  // The text holds the whole store, not just the chosen record, so it is wiped on success and
  // failure alike.
  ward::wipe(text);
  return loaded;
}

bool load_stored_pubkey(const wxString& wanted, ell_pubkey& target) {
  ell_pubkey last_valid;
  last_valid.assign(target);
  std::string text;
  // A session without an armed key is treated like a store that refused to unlock.
  const read_result r = ward::session::armed_key()
                            ? pub_key_store().read(text)
                            : read_result::refused;
  if (r == read_result::refused) {
    show_message(tr("unlocking public key file failed, aborting"), 3);
    return false;
  }
  record_reader rr(text, kPubWidths);
  // An absent store and an unknown ID end alike. Target has not been touched yet, so a plain
  // return is enough here; later failures must go through reject.
  if (r == read_result::absent || !rr.find(utf8(wanted))) {
    info_box(tr("File read Error!"));
    return false;
  }
  // Any failure from here on puts the opener's record back.
  auto reject = [&](const char* msg, bool box) {
    if (box)
      ward::current_responder().message_box(tr(msg), tr("Message"), wxOK | wxCENTRE);
    else if (msg)
      info_box(tr(msg));
    target.assign(last_valid);
    return false;
  };
  target.id = wanted;
  std::string t;
  if (!rr.value(1, t)) return reject("Name read Error!", false);
  target.holder = from_utf8(t);
  if (!rr.value(2, t)) return reject("Domain read Error!", false);
  target.domain_name = from_utf8(t);
  // A stored key is a point with coordinates, whatever the record held before.
  target.q.neutral = 0;
  if (const char* problem = read_coordinate(rr, 3, target.q.x)) return reject(problem, false);
  if (const char* problem = read_coordinate(rr, 4, target.q.y)) return reject(problem, false);

  ell_domain dom;
  if (!resolve_domain(target.domain_name, dom))
    return reject("unknown key domain => key not usable!\nMust import domain first\nkey loading "
                  "rejected!",
                  false);
  // Needs the coordinates, the cleared neutral flag and the resolved domain, so it has to stay
  // last.
  if (!target.q.is_on_curve(dom))
    return reject("key is incompatible with own domain!?!\n will not load!\nresetting to last "
                  "valid key",
                  true);
  return true;
}

}  // namespace ward::keys
