// The decipher dialog's work: header, key, cap removal and the counter and
// stream family.  The block family is in block_decipher.cpp.
#include "ellcipher/decipher_session.h"

#include <wx/filename.h>

#include "common/cancel.h"
#include "common/files.h"
#include "common/messages.h"
#include "common/secure.h"
#include "common/splice.h"
#include "ellcipher/ellcipher.h"
#include "ellcipher/ellcipher_internal.h"
#include "ellcipher/ellcipher_ops_internal.h"
#include "ellkeys/nada_cap.h"
#include "ellkeys/store_file.h"
#include "ellkeys/store_records.h"
#include "filecipher/lockfile.h"
#include "session/process_state.h"
#include "session/session_state.h"

namespace ward::ellcipher {

namespace {

// Recovers the plain file from an elliptic cipher file. OnDoDecipher reads the outer header into
// the hdr_ fields, or takes a cap off first when no usable header is found, then derives the body
// key from the current private key and the header's point B. Block identifiers go to DoDecipherCBC
// or DoDecipherSplit, stream identifiers are deciphered here, and a restored ".sf" compound is
// split into signature and document. The steps share dec_domain, hdr_b, decap_offset and pars_set,
// so a header must be read before a key is derived. Once guard() has refused, the remaining steps
// give up.
constexpr std::size_t max_header_path = 1000;

// Identifiers are matched whole and with case, and no name stands in both tables. A name found in
// neither ends the run in OnDoDecipher before the body key is derived.
const char* const block_family[] = {"Nzjab_6_2", "Vorta_4",  "Vorta_5",  "Vorta_x2", "Vorta_x5",
                                    "Vorta_o2",  "Vorta_o5", "Vorta_l",  "Vorta_ls", "Qespi_y7",
                                    "Vorta_lb",  "Vorta_lc", "Vorta_ld", "aes"};
const char* const stream_family[] = {"V_cnt_1c", "V_cnt_1d", "A_erm_8x", "vlight",
                                     "vlightx",  "threefish", "chimera"};

// N is taken from the table itself, so a new identifier needs no count changed.
template <std::size_t N>
bool listed(const char* const (&table)[N], const wxString& identifier) {
  for (const char* id : table)
    if (identifier == wxString::FromAscii(id)) return true;
  return false;
}

wxString from_utf8(const std::string& s) { return wxString::FromUTF8(s.data(), s.size()); }

// The writer closes each header with this mark and refuses it inside the key id, the domain name
// and the identifier, so the first one found ends the header.
const wxString end_mark = wxT("X:");

// What the key loader tells of a record it could not take; null for none.
const char* record_fault(privkey_lookup found) {
  switch (found) {
    case privkey_lookup::not_found: return "Key read Error!";
    case privkey_lookup::no_holder: return "Name read Error!";
    case privkey_lookup::no_domain: return "DomainName read Error!";
    case privkey_lookup::no_d: return "Privkey d read Error!";
    case privkey_lookup::bad_d: return "error reading d";
    // Reached by a loaded key, and also by a lookup result that has already shown its own message;
    // load_priv_key handles the unreadable store before asking here.
    default: return nullptr;
  }
}

}  // namespace

bool is_block_family(const wxString& identifier) { return listed(block_family, identifier); }
bool is_stream_family(const wxString& identifier) { return listed(stream_family, identifier); }

// The session's current domain wins over a listed one of the same name. False means the name is
// known in neither place, and the caller must choose what to do with its domain.
bool session_domain(const wxString& name, ell_domain& out) {
  if (name == current_domain.name) {
    out.assign(current_domain);
    return true;
  }
  return domain_list.get_by_name(out, name) >= 0;
}

decipher_session::decipher_session() : cbc_key(8) { cbc_key.lock_memory(); }

// DoDecipherCBC leaves its key in this member after a run, so the key is wiped when the session
// ends.
decipher_session::~decipher_session() { cbc_key.wipe(); }

bool decipher_session::guard() {
  // Once refused, the window is closing: no further login is asked for.
  if (refused_) return false;
  if (check_activity()) return true;
  refused_ = true;
  request_close();
  return false;
}

// Returns 1 only when B lies on dec_domain. The hdr_ fields are overwritten as soon as four fields
// have been scanned, so after a 0 they may already belong to this file.
int decipher_session::read_header(const wxString& path) {
  if (!guard()) return 0;
  // Counted in characters: 1000 still passes, 1001 is refused before the file is touched.
  if (path.length() > max_header_path) {
    info_box(tr("Alert! Filename excessively long\n refused!\nmust check for malicious attack!"));
    return 0;
  }
  if (!file_exists(path)) return 0;
  header_fields f;
  const int fields = scan_cipher_header_file(path, f);
  // Fields count in the order kid, domnam, Bx, By, algo. Three or fewer means By is missing and
  // there is no point to work with; a capped file that does not start with "kid:" gives 0. Four
  // means only algo is missing, and the default below stands in.
  if (fields <= 3) return 0;
  if (fields == 4) {
    info_box(tr("could not read Algorithm specifier\ntrying Nzjab_6_2 as default"));
    hdr_algo = wxT("Nzjab_6_2");
  } else {
    hdr_algo = from_utf8(f.algo);
  }
  hdr_kid = from_utf8(f.kid);
  if (hdr_kid == wxT("xxx"))
    info_box(tr("Hidden recipient key ID in cipher!\n You must select presumed private key."));
  hdr_domnam = from_utf8(f.domnam);
  // An unknown name is only a warning here; the curve test below then decides with what dec_domain
  // holds.
  if (!session_domain(hdr_domnam, dec_domain))
    show_message(tr("unknown or hidden key domain\nmay not be able to decipher!"), 3);
  const bool read = hdr_b.x.from_hex(std::wstring(f.bx.begin(), f.bx.end())) &&
                    hdr_b.y.from_hex(std::wstring(f.by.begin(), f.by.end()));
  hdr_b.neutral = false;
  // A neutral point counts as on the curve: a B that does not read is not.
  if (read && hdr_b.is_on_curve(dec_domain)) return 1;
  info_box(tr("B not in elliptic curve\nmust load other domain!"));
  return 0;
}

// Returns 1 with the key made current, 0 otherwise. The session's key and pars_set change only
// after a complete load, so a failed attempt leaves the former key usable.
int decipher_session::load_priv_key(const wxString& key_id) {
  if (!guard()) return 0;
  ell_privkey k;
  const privkey_lookup found = find_privkey_by_id(k, key_id);
  if (found == privkey_lookup::store_unreadable) {
    show_message(tr("could not unlock private key file!\naborting."), 3);
    return 0;
  }
  if (found != privkey_lookup::loaded) {
    // A key of an unknown domain has been refused with its own message.
    if (const char* fault = record_fault(found)) info_box(tr(fault));
    return 0;
  }
  k.holder = keys::underscores_to_blanks(k.holder);
  sel_key.assign(k);
  // This replaces the domain read_header took from the header by the key's own.
  session_domain(sel_key.domain_name, dec_domain);  // known: the load refuses others
  current_privkey.assign(sel_key);
  show_message(tr("sucessfully selected appropriate private key."), 3);
  default_privkey_name = sel_key.id;
  pars_set = 1;
  return 1;
}

// Looks the id up in the name store first, so that an absent key ends with a hint and the private
// key store is not opened. A name store that cannot be read counts as an absent key.
void decipher_session::key_autoload() {
  bool found = false;
  std::string names;
  if (keys::priv_name_store().read(names) == keys::read_result::ok) {
    const keys::record_widths widths{keys::record_form::name, {200, 1000}, overlong::split};
    keys::record_reader r(names, widths);
    found = r.find(detail::utf8(hdr_kid));
  }
  ward::wipe(names);
  if (!found) {
    info_box(tr("private_key_id: ") + hdr_kid +
             tr(" not in store! no autoload\n must guess and load decipher key later on!"));
    return;
  }
  if (load_priv_key(hdr_kid) == 0 && !refused_) info_box(tr("could not load private key :-("));
  show_session_key();
  // Undoes the 1 that load_priv_key sets: preselecting a key does not yet release DoDecipherCBC,
  // which refuses to run until OnDoDecipher sets it.
  pars_set = 0;
}

int decipher_session::take_cipher_file(const wxString& path) {
  cipher_path = path;
  const int r = read_header(cipher_path);
  // A refused login also yields 0, and the hint about a cap would then be misleading.
  if (refused_) return r;
  if (r == 1)
    key_autoload();
  else
    info_box(tr("No plaintext header, NADA Capped?,\n Hint: Must select key manually."));
  return r;
}

void decipher_session::key_selected() {
  default_privkey_name = current_privkey.id;
  pars_set = 0;
}

// The arithmetic runs on the domain of the selected key, not on the one the header names; a
// difference is only reported, by warn_domain.
void decipher_session::key_domain_into_dec_domain() {
  if (session_domain(current_privkey.domain_name, dec_domain)) return;
  show_message(tr("unknown key domain\ncannot decipher!\ndesperately trying with default!"), 7);
  dec_domain.assign(current_domain);
}

void decipher_session::warn_key_id() const {
  if (current_privkey.id != hdr_kid)
    info_box(tr("Attention, cipher-Key id: ") + hdr_kid + tr("\nand local key: ") +
             current_privkey.id + tr(" don't match\nif decipher fails, might try other key!"));
}

void decipher_session::warn_domain() const {
  if (current_privkey.domain_name != hdr_domnam)
    info_box(tr("Attention, cipher-domain name: ") + hdr_domnam + tr("\nand key domain name: ") +
             current_privkey.domain_name +
             tr(" don't match\nif decipher fails, might load other domain!"));
}

// key := x(d^-1 B) on dec_domain, four zero bytes behind, recounted; hdr_b
// becomes d^-1 B.  False, after the message, for a key whose d has no
// inverse modulo q.
bool decipher_session::shared_key(longnumber& key) {
  longnumber inv;
  inv.lock_memory();
  key.lock_memory();
  // The writer made B = k A with A = d G, so d^-1 B = k G, whose x is the body key. With q = 11, d
  // = 3 and k = 5: B = 15 G = 4 G, the inverse of 3 is 4, and 4 * 4 G = 16 G = 5 G. As hdr_b is
  // overwritten, a second call needs the header read again.
  const bool inverted = current_privkey.d.invmod_secret(inv, dec_domain.q) == 1;
  if (inverted) hdr_b.mult(inv, dec_domain, 1);
  inv.wipe();
  if (!inverted || hdr_b.neutral) {
    show_message(tr("private key unusable on the key domain\ncannot decipher!"), 3);
    return false;
  }
  // Copy, growth and recount mirror the writer's steps; a differing byte or length would give
  // another body key.
  key.copy(hdr_b.x, 0);
  key.grow_by(4);
  key.recount(1);
  return true;
}

// Step 6: no clear header, so the file may be capped.  decapped is read
// from the snippet's header; false: the user gave up.
bool decipher_session::remove_cap(int& decapped) {
  key_domain_into_dec_domain();
  ell_point P;
  P.assign(dec_domain.g);
  // The key's public point d G, computed once for all attempts. It cannot go stale: another key is
  // loaded below only after decapped is 1, and that ends the loop.
  P.mult(current_privkey.d, dec_domain, 0);
  const wxFileName cipher(cipher_path);
  const wxString folder = cipher.GetPath().empty() ? wxString(wxT(".")) : cipher.GetPath();
  wxString word = wxString::FromAscii(intrinsic_word);
  bool legacy = false;
  // One snippet per attempt: a private file beside the cipher file, gone
  // when the attempt ends.
  auto attempt = [&](bool* took_header) {
    reserved_file snippet(folder, cipher.GetFullName() + wxT("decap"));
    if (snippet.path().empty()) return false;
    if (decap_file(word, cipher_path, snippet.path(), end_mark, P, decap_offset, 0, 1,
                   legacy ? 1 : 0) != 1)
      return false;
    *took_header = true;
    decapped = read_header(snippet.path());
    if (!snippet.remove())
      show_message(tr("error, could not remove decapped file snippet"), 5);
    return true;
  };
  bool came_off = false;
  bool done = false;
  // The intrinsic word is tried before the user is asked. If the cap comes off but the header is
  // not accepted, done stays false and the questions start.
  if (attempt(&came_off)) {
    show_message(tr("Appears to have intrinsic NADA-Cap :-)"), 2);
    done = decapped == 1;
  }
  while (!done && !refused_) {
    if (ask_cap_word(tr("cipher may be NADA-Capped, give NADA-Cap key!"), word, legacy) != 1) {
      show_message(tr(decipher_aborted_text), 3);
      ward::wipe(word);
      return false;
    }
    came_off = false;
    if (attempt(&came_off) && came_off) {
      if (current_privkey.id != hdr_kid &&
          ask_yes_no(tr("Contradicting IDs 8-O Try retreaving cipher claimed key?")) == 1 &&
          decapped == 1 && load_priv_key(hdr_kid) == 0 && !refused_)
        show_message(tr("Could not locate cipher claimed \nprivate key in repository.\ntrying "
                        "with last mentioned one. Oh Oh!"),
                     4);
      if (decapped == 1) {
        show_message(tr("successful decapping!"), 1);
        done = true;
        break;
      }
    }
    if (refused_) break;
    show_message(tr("attempt failed!\nTry again ?"), 3);
  }
  ward::wipe(word);
  // A login refused during the last attempt counts as giving up, even if the cap came off.
  return done && !refused_;
}

bool decipher_session::cipher_file_exists(const wxString& path) const {
  if (file_exists(path)) return true;
  show_message(tr("file to decipher does not exist!\nDo Nothing."), 3);
  return false;
}

// The steps shared by all three decipher paths. The domain must be set before shared_key, since
// read_header may have left the header's domain in dec_domain.
bool decipher_session::domain_and_key(longnumber& key) {
  warn_domain();
  key_domain_into_dec_domain();
  return shared_key(key);
}

void decipher_session::split_recovered(const wxString& restored, const char* legacy_text,
                                       const char* failed_text) {
  show_message(tr("recovered file is compoundfile of signature+document\nwill try to split."), 2);
  // With true, the layout marked by "end_sig:" and "split_here:" is tried before the one with
  // "split_here:" alone; the result selects the text.
  switch (split_compound(restored, true)) {
    case detail::compound_split::current:
      info_box(tr(split_success_text));
      break;
    case detail::compound_split::older:
      info_box(tr(legacy_text));
      break;
    case detail::compound_split::failed:
      info_box(tr(failed_text));
      break;
  }
  default_privkey_name = current_privkey.id;
}

void decipher_session::OnDoDecipher() {
  // Declared first so that it spans the whole run, including the block family's functions.
  const cancel_run stoppable;  // Cancel on the progress display stops it
  if (!guard()) return;
  const bool enforce = enforce_only();
  cipher_path = file_field();
  if (!cipher_file_exists(cipher_path)) return;
  // Stays 0 when a clear header was read, and becomes 1 only through remove_cap; it decides below
  // where the body starts.
  int decapped = 0;
  if (read_header(cipher_path) != 1) {
    if (refused_ || !remove_cap(decapped)) return;
  }
  // Must come before the dispatch, as DoDecipherCBC refuses to work while this is 0.
  pars_set = 1;
  if (is_block_family(hdr_algo)) {
    if (decapped == 1)
      DoDecipherCBC(cipher_path);
    else
      DoDecipherSplit();
    return;
  }
  if (!is_stream_family(hdr_algo)) {
    show_message(tr("unknown algorithm, aborting!"), 3);
    return;
  }
  // After a cap the body starts where decap_file reported; with a clear header it starts right
  // behind the end mark, looked up here.
  long long offset = decap_offset;
  if (decapped != 1) {
    int32_t end = 0;
    if (!seek_terminator(cipher_path, end_mark, &end, 1000)) {
      show_message(tr("endmark not found!"), 3);
      end = 0;
    }
    offset = end;
  }
  warn_key_id();
  longnumber key;
  if (!domain_and_key(key)) return;
  engine_values v;
  find_engine_values(hdr_algo, v);
  wxString restored;
  const int ok = decipher_file_hdr(offset, cipher_path, restored, key.data, (int32_t)key.used,
                                   v.rounds, v.develop_rounds, v.half_block, 1, hdr_algo, 1);
  // Wiped before the result is looked at, so that success and failure both pass here.
  key.wipe();
  if (ok != 1) {
    // A cancelled engine fails like any other; only cancel_requested() tells the two apart.
    show_message(tr(cancel_requested() ? decipher_aborted_text : "Could not decipher, aborting"), 3);
    return;
  }
  // Only a name ending in ".sf" is taken for a compound of signature and document. With enforce
  // set, even that is left whole.
  if (!restored.EndsWith(wxT(".sf")) || enforce) {
    show_message(tr("successfully deciphered!\nPlaintext was put into the\ncipherfile's folder."),
                 4);
    return;
  }
  split_recovered(restored,
                  "Legacy splitting successful!\nNow manually check the sig validity\nfor security "
                  "reasons no autochecking:\nYou must manually select presumed signer key with "
                  "diligence!!",
                  "sorry, couldn't split. Compound\nfile might have been corrupted in transfer?");
}

}  // namespace ward::ellcipher
