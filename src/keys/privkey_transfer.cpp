/*
 * Carries a private key between installations through a password-protected file, and holds the ID
 * and secret checks that go with it. On export, derive makes a salt and key, export_record
 * enciphers d as a number, and write_privkey_export locks that record as a file and joins it to a
 * readable header. Import goes the other way: read_privkey_export splits off the header, rebuilds
 * the key from password and salt, unlocks the record into memory and parses it. Its caller must
 * still call decipher, because d comes back locked at number level. The labels and their order
 * must agree between the writing and the reading functions.
 */
#include "keys/privkey_transfer.h"

#include <fcntl.h>
#include <unistd.h>

#include "bytmix/lonu_mix.h"
#include "common/files.h"
#include "common/messages.h"
#include "common/responder.h"
#include "common/secure.h"
#include "common/splice.h"
#include "common/text_scan.h"
#include "ellkeys/ell_keys.h"
#include "ellkeys/kyprep.h"
#include "ellkeys/maintainer.h"
#include "filecipher/filecipher.h"
#include "filecipher/lockfile.h"
#include "keys/key_store.h"
#include "session/process_state.h"

namespace ward::keys {

const char* const export_marker = "end_header_info::";
const char* const export_algo = "Vorta_o5";
const char* const export_extension = ".ciph";
const char* const placeholder_id = "ID?";
const char* const placeholder_name = "NAME?";

namespace {

wxString word(const char* w) { return wxString::FromUTF8(w); }

std::string utf8(const wxString& s) {
  const wxScopedCharBuffer u = s.utf8_str();
  return std::string(u.data(), u.length());
}

}  // namespace

// ---- key ID rules -------------------------------------------------------------

bool id_is_placeholder(const wxString& id) { return id.StartsWith(word(placeholder_id)); }
bool name_is_placeholder(const wxString& holder) { return holder == word(placeholder_name); }

// The result is five characters long, which is the length enforce_id_suffix looks for at the end
// of an ID. With x starting "a3" and y starting "0f" it is "-a30f".
wxString id_suffix(const ell_point& a) {
  return wxT("-") + wxString::FromAscii(hex_of(a.x).substr(0, 2).c_str()) +
         wxString::FromAscii(hex_of(a.y).substr(0, 2).c_str());
}

// With suffix "-a30f", "bob-1234" becomes "bob-a30f", while "bob" and "al-bob" get it appended,
// since their last five characters do not begin with "-". An ID of five characters or fewer that
// begins with "-" is replaced whole.
wxString enforce_id_suffix(const wxString& id, const wxString& suffix) {
  const wxString tail = id.Right(5);
  if (!tail.StartsWith(wxT("-"))) return id + suffix;
  wxString fixed = id;
  fixed.Replace(tail, suffix, true);
  return fixed;
}

// Works on copies, so the caller's d keeps its value. Both tests are finished and the copies wiped
// before a message is shown, and a zero is reported ahead of a placeholder.
bool secret_refused(const longnumber& d, const ell_domain* dom) {
  longnumber r;
  r.lock_memory();
  r.copy(d, 0);
  // Reducing first catches multiples of the order as well: d = q and d = 2q both leave 0. Without
  // a domain, d itself is tested for zero.
  if (dom) r.mod(dom->q);
  const bool zero = r.recount_always() == 0;
  r.wipe();
  // The placeholder test takes a whole key, so d is put into a throwaway one with an empty ID.
  ell_privkey probe;
  probe.id.clear();
  probe.d.copy(d, 0);
  const bool placeholder = is_placeholder_privkey(probe);
  probe.d.wipe();
  if (zero) {
    info_box(tr("Secret key is zero modulo the domain's order!\nNo key with it, aborting."));
    return true;
  }
  if (placeholder) {
    info_box(tr("Secret key is a built-in placeholder value!\nNot a key to keep, aborting."));
    return true;
  }
  return false;
}

// ---- export -------------------------------------------------------------------

export_key::~export_key() {
  salt.wipe();
  key.wipe();
}

// The salt must be in its final form before kyprep sees it. read_header repeats the same recount
// and two-byte growth on the salt it parses, so a change to these steps on one side alone would
// feed the import different salt bytes and the password would no longer open the file.
bool export_key::derive(const wxString& password, const ell_domain& stretch, int factor) {
  salt.makerandom(static_cast<int>(kyprep_keylen));
  salt.recount(1);
  salt.grow_by(2);
  key.lock_memory();
  return kyprep(key, password, &salt, &stretch, factor, static_cast<int32_t>(kyprep_keylen), 0);
}

// Enciphers a copy, so key.d stays as it was. The d field is thus locked twice in the finished
// file: here as a number, and again when write_privkey_export locks the whole record.
bool export_record(const ell_privkey& key, const longnumber& k, std::string& record) {
  longnumber d;
  d.lock_memory();
  d.copy(key.d, 0);
  if (d.lonu_encipher(k, word(export_algo)) != 1) {
    d.wipe();
    info_box(tr("Security Alert!\n could not encipher private key on level 2\ncheck and delete "
                "file fragments manually!"));
    return false;
  }
  record = "id: " + utf8(key.id) + " \nfullnam: " + utf8(key.holder) + " \ndomnam: " +
           utf8(key.domain_name) + " \nd: " + hex_of(d) + " ";
  d.wipe();
  return true;
}

// Salt, algorithm and stretch are written in the clear because the import needs them before it can
// make the key. With factor 50 and a domain named N the last line reads "stretch: 50 N ".
std::string export_header(const longnumber& salt, int factor, const wxString& stretch_name) {
  return "salt: " + hex_of(salt) + " \nalgo: " + std::string(export_algo) +
         " \nstretch: " + std::to_string(factor) + " " + utf8(stretch_name) + " \n";
}

namespace {

// Creates path exclusively; false when it exists or cannot be made.
bool create_new(const wxString& path) {
  // O_EXCL makes the test for an existing file and the creation a single step, so a file that
  // appears after an earlier check is still refused. Mode 0600 gives access to the owner alone.
  const int fd = ::open(path_bytes(path).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace

// First claims the target name with an empty file, then builds the parts in the working folder and
// splices them over it. One flag, done, is set after a successful splice, and any other way
// through the block leads to the removal at the end.
bool write_privkey_export(const wxString& target, const ell_privkey& key, const export_key& k,
                          int factor, const wxString& stretch_name) {
  const wxString out = target + word(export_extension);
  if (file_exists(out) || !create_new(out)) {
    info_box(tr("Name collision for key cipher!\n") + out +
             tr(" already exixts.\nChose other name, aborting"));
    return false;
  }
  bool done = false;
  {
    // Declared in an inner block so that the working folder is gone before the outcome is handled
    // below.
    work_dir work;
    std::string record;
    wxString plain;
    if (work.ok() && export_record(key, k.key, record)) {
      plain = work.write(8, record.data(), record.size());
      ward::wipe(record);
      if (plain.empty()) info_box(tr("Error! opening file failed!?!"));
    } else if (!work.ok()) {
      info_box(tr("Error! opening file failed!?!"));
    }
    // An empty path means that an earlier step failed and has already told the user.
    if (!plain.empty()) {
      // A record that does not lock stops the export; the plain record goes
      // with the working folder.
      if (!lock_file_legacy(plain, k.key, word(export_algo), 0)) {
        info_box(tr("Security Alert!\n could not lock private keyfile\ncheck and delete file "
                    "fragments manually!"));
      } else {
        const std::string head = export_header(k.salt, factor, stretch_name);
        const wxString header = work.write(8, head.data(), head.size());
        // The locked body is picked up under the plain file's name plus this suffix, so the suffix
        // must belong to the same algorithm that locked it.
        const char* suffix = find_cipher(word(export_algo))->suffix;
        if (header.empty()) {
          info_box(tr("Error! opening prepend-file failed!?!"));
        } else if (splice_with_text(header, plain + wxString::FromAscii(suffix), out,
                                    word(export_marker), 0)) {
          done = true;
          show_message(tr("private key cipher created \nin selected directory!"), 2);
        } else {
          show_message(tr("Error!\nFailed to create ciph-file from components"), 20);
        }
      }
    }
  }
  // The collision case has returned long before, so the file removed here is the one this call
  // created, not one that was there already.
  if (!done) {
    remove_file(out);
    return false;
  }
  show_message(tr("Secret key exported to \n\n") + out +
                   tr("\n\n,a Vorta_o5 encrypted file for transfer to other \ninstallation of "
                      "wardlight"),
               8);
  return true;
}

// ---- import -------------------------------------------------------------------

namespace {

const char* const kWorkbenchAlgos[] = {
    "Vorta_3", "Vorta_o5", "Nzjab_6_2", "Vorta_4",  "Vorta_5",  "Vorta_x2", "Vorta_x5",
    "Vorta_o2", "Vorta_l", "Vorta_ls",  "Qespi_y7", "Vorta_lb", "Vorta_lc", "Vorta_ld",
    "aes",      "V_cnt_1c", "V_cnt_1d", "A_erm_8x", "threefish", "chimera"};
// The workbench's table without "threefish" and "chimera": a file naming either of these ends in
// the unknown algorithm message when imported through the list.
const char* const kListAlgos[] = {
    "Vorta_3", "Vorta_o5", "Nzjab_6_2", "Vorta_4",  "Vorta_5",  "Vorta_x2", "Vorta_x5",
    "Vorta_o2", "Vorta_l", "Vorta_ls",  "Qespi_y7", "Vorta_lb", "Vorta_lc", "Vorta_ld",
    "aes",      "V_cnt_1c", "V_cnt_1d", "A_erm_8x"};

// Tells the user and no more: it returns nothing, so read_record goes on and an unknown domain
// does not make the import fail.
void workbench_domain(const wxString& name) {
  if (!domain_list.contains(name))
    info_box(tr("unknown key domain\ncannot use key\nmust import domain first"));
}

// The current domain passes without a warning even when the list does not hold it.
void list_domain(const wxString& name) {
  if (name != current_domain.name && !domain_list.contains(name))
    show_message(tr("warning!\nclaimed domain is not in store."), 5);
}

// The import file's header: salt, algorithm, stretch factor, stretch domain.
struct export_header_values {
  longnumber salt;
  wxString algo, stretch_name;
  long factor = 0;
};

// The scanner moves forward through the text, so the fields are taken in the order export_header
// writes them. Each text is limited to 400 characters and an overlong one is refused, not cut. The
// first failure ends the reading with its own message.
bool read_header(const std::string& text, export_header_values& h) {
  ward::text_scan sc(text);
  std::string salt, algo, name;
  if (!sc.field("salt:", 400, ward::overlong::refuse, salt) ||
      !h.salt.from_hex(std::wstring(salt.begin(), salt.end()))) {
    show_message(tr("error reading salt"), 4);
    return false;
  }
  if (!sc.field("algo:", 400, ward::overlong::refuse, algo)) {
    show_message(tr("error reading algo"), 4);
    return false;
  }
  sc.ws();
  if (!sc.lit("stretch:") || !sc.number(h.factor)) {
    show_message(tr("error reading stretch"), 4);
    return false;
  }
  if (!sc.token(400, ward::overlong::refuse, name)) {
    show_message(tr("error reading stretch_ell id"), 4);
    return false;
  }
  h.algo = wxString::FromUTF8(algo.c_str());
  h.stretch_name = wxString::FromUTF8(name.c_str());
  // The salt's bytes as the writer fed them: significant bytes, two zeros.
  h.salt.recount(1);
  h.salt.grow_by(2);
  return true;
}

// Salted form: the copy split in work; the locked body's path and the
// header's values.  False after the step's message.
bool split_salted(const wxString& path, ward::work_dir& work, export_header_values& h,
                  wxString& body) {
  std::string bytes;
  // Without a working folder the path stays empty, which makes ok false and leads to the common
  // splicing message.
  const wxString copy = work.ok() ? work.file(wxT("import.ciph")) : wxString();
  bool ok = !copy.empty() && read_file(path, bytes);
  if (ok) {
    ward::atomic_file f(copy);
    ok = f.ok() && f.write(bytes) && f.commit();
  }
  if (!ok || !split_file_at_marker(copy, wxT("import.head"), wxT("import.prv"),
                                   word(export_marker))) {
    show_message(tr("Splicing cipher file not successful\nAborting"), 20);
    return false;
  }
  std::string head;
  if (!read_file(work.file(wxT("import.head")), head)) {
    show_message(tr("error opening head-file of cipher"), 4);
    return false;
  }
  if (!read_header(head, h)) return false;
  body = work.file(wxT("import.prv"));
  return true;
}

// The record's four fields; false when one is missing or d is not hex.
bool read_record(const std::string& text, const import_rules& rules, import_record& out) {
  // A missing field does not end the reading: the later ones are still tried, so the domain check
  // can speak even for a record that will be rejected. The fields before the gap stay in out
  // although the result is false.
  ward::text_scan sc(text);
  std::string id, holder, domain, d;
  bool complete = true;
  if (sc.field("id:", 400, ward::overlong::refuse, id)) out.id = from_utf8(id);
  else complete = false;
  if (sc.field("fullnam:", 400, ward::overlong::refuse, holder)) out.holder = from_utf8(holder);
  else complete = false;
  if (sc.field("domnam:", 400, ward::overlong::refuse, domain)) {
    out.domain = from_utf8(domain);
    rules.on_domain(out.domain);
  } else {
    complete = false;
  }
  if (!sc.field("d:", rules.d_width, ward::overlong::refuse, d)) {
    complete = false;
  } else if (!out.d.from_hex(std::wstring(d.begin(), d.end()))) {
    info_box(tr("hexnumber conversion error\n aborting"));
    complete = false;
  }
  ward::wipe(d);
  return complete;
}

}  // namespace

const import_rules workbench_import{kWorkbenchAlgos,
                                    sizeof kWorkbenchAlgos / sizeof *kWorkbenchAlgos,
                                    2048,
                                    false,
                                    "Give private key export passwd!",
                                    false,
                                    &workbench_domain};
// Stricter than the workbench in two ways besides the algorithms: a d field of 2047 digits is
// within 2048 but over the limit here, and a nude file ending in "_x5" brings the warning.
const import_rules list_import{kListAlgos,
                               sizeof kListAlgos / sizeof *kListAlgos,
                               2046,
                               true,
                               "Give passphrase of private key emitting instance!",
                               true,
                               &list_domain};

import_record::~import_record() {
  d.wipe();
  key.wipe();
}

// Works on d in place with the key and algorithm that read_privkey_export left here, so it belongs
// after a successful read and is meant to run once per record.
bool import_record::decipher() {
  if (d.lonu_decipher(key, algo) == 1) return true;
  info_box(tr("lonu unlocking error\n aborting"));
  return false;
}

// The table decides what is accepted; find_cipher is asked afterwards. Its result is used
// directly, so each name put into a table must be one it knows.
const char* import_suffix(const import_rules& rules, const wxString& algo) {
  for (size_t i = 0; i < rules.algo_count; ++i)
    if (algo == word(rules.algos[i])) return find_cipher(algo)->suffix;
  return nullptr;
}

bool read_privkey_export(const wxString& path, const import_rules& rules, import_record& out,
                         bool* complete) {
  // Set to true at the start, so that it turns false for an incomplete record alone. A failed call
  // with complete still true has already shown its message.
  if (complete) *complete = true;
  ward::work_dir work;
  export_header_values h;
  wxString locked;  // the locked record
  // Declared out here because stretch may point to it until the key has been made.
  ell_domain listed;
  const ell_domain* stretch = &stretch_domain;
  const bool salted = path.EndsWith(word(export_extension));
  if (salted) {
    if (!split_salted(path, work, h, locked)) return false;
    // A stretch domain other than the built-in choice brings a warning but is used if the domain
    // list has it; a negative result from the lookup ends the import.
    if (h.stretch_name != stretch_domain.name) {
      show_message(tr("Warning!\n unusual stretcher ellipse."), 3);
      if (domain_list.get_by_name(listed, h.stretch_name) < 0) {
        show_message(tr("Error: unknown stretch ellipse!,\naborting!"), 5);
        return false;
      }
      stretch = &listed;
    }
    out.algo = h.algo;
  } else {
    // A nude file has no header, so its name must tell the algorithm: "key_x5" gives Vorta_x5, and
    // every other ending is taken as Vorta_o5.
    const wxString end = path.Right(3);
    out.algo = word(end == wxT("_x5") ? "Vorta_x5" : export_algo);
    if (end != wxT("_o5") && (rules.warn_unless_o5 || end != wxT("_x5")))
      show_message(tr("warning: could not determine\nsymmetric algorithm\nguessing"), 1);
  }
  wxString password;
  if (ask_passphrase(tr(rules.password_prompt), password) != 1 || password.empty()) {
    if (rules.empty_password_box)
      info_box(tr("Empty passphrase - aborting"));
    else
      show_message(tr("Empty passphrase - aborting"), 3);
    return false;
  }
  // Memory is locked before the key is filled. A salted file then gets its key from kyprep, a nude
  // one straight from the password text.
  out.key.lock_memory();
  bool made = true;
  if (salted)
    made = kyprep(out.key, password, &h.salt, stretch, static_cast<int32_t>(h.factor),
                  static_cast<int32_t>(kyprep_keylen), 0);
  else
    out.key.set_from_wxstring(password);
  ward::wipe(password);
  if (!made) {
    show_message(tr("Error!\nCould not prepare key\naborting"), 3);
    return false;
  }
  // For a salted file this serves as a check that the algorithm is accepted, since the body's path
  // is already known. For a nude file the suffix also completes the path.
  const char* suffix = import_suffix(rules, out.algo);
  if (!suffix) {
    info_box(tr("Alert! Unknown Algorithm, \nCannot unlock!"));
    return false;
  }
  // A nude file is the locked record itself: its name less the last three
  // characters, with the suffix.
  if (!salted)
    locked = path.Left(path.length() < 3 ? 0 : path.length() - 3) + wxString::FromAscii(suffix);
  // The record is unlocked into this string rather than a file, and it is wiped once read_record
  // has taken its fields.
  std::string plain;
  bool undecipherable = false;
  if (!unlock_legacy_to_memory(locked, out.key, out.algo, plain, &undecipherable)) {
    // A wrong password reads as a damaged file: one message says both.
    if (undecipherable)
      info_box(tr("wrong password or damaged file"));
    else
      ward::current_responder().message_box(tr("could not unlock importfile!\nDo nothing!"),
                                            tr("Message"), wxOK | wxCENTRE);
    return false;
  }
  const bool whole = read_record(plain, rules, out);
  ward::wipe(plain);
  if (!whole && complete) *complete = false;
  return whole;
}

}  // namespace ward::keys
