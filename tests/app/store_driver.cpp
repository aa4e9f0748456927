// A process that uses a secrets folder as Wardlight does: it starts as the
// start-up does (the folder's lock, the recovery of an interrupted change),
// logs in, and changes the stores.  The crash test kills it at a chosen
// write, rename or removal of the file layer; the two-process test runs two
// of it on one folder.
//
//   store_driver setup SCENARIO DIR      the folder before the operation
//   store_driver run SCENARIO DIR N      the operation, killed (SIGKILL) at
//                                        its N-th fault point (0: none);
//                                        prints "points P"
//   store_driver check SCENARIO DIR      a new start's recovery, then the
//                                        checks; prints "ok ..." or "bad: ..."
//   store_driver file DIR TAG COUNT LOCK PAUSE
//                                        files COUNT private and COUNT public
//                                        keys; LOCK 0 switches the folder's
//                                        lock off, PAUSE 1 waits at the first
//                                        append between its read and its
//                                        write ("paused", then a byte on stdin)
//   store_driver count DIR               "private N public M": the records of
//                                        each store (both of its files agree)
//
// SCENARIO: "recode" (a passphrase change with a new salt, the public store
// still in the legacy form), "filing" (a private and a public key), "first"
// (the first run over two starts and the first key pair).  Messages go to
// standard error; results to standard output.
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <wx/init.h>

#include "app/startup.h"
#include "common/builtin.h"
#include "common/files.h"
#include "common/instance_lock.h"
#include "common/messages.h"
#include "common/random_source.h"
#include "common/responder.h"
#include "ellkeys/ell_keys.h"
#include "ellkeys/kyprep.h"
#include "ellkeys/store_file.h"
#include "ellkeys/store_records.h"
#include "filecipher/lockfile.h"
#include "keys/key_store.h"
#include "keys/key_change.h"
#include "session/login.h"
#include "session/process_state.h"
#include "session/session_files.h"
#include "session/session_guard.h"
#include "session/session_state.h"

namespace {

using namespace ward::keys;

const wxString kPassA = wxT("crash pass A");
const wxString kPassB = wxT("crash pass B");
const char* const kHolder = "Crash_Holder";

// Every text to standard error; questions answered "no".
class quiet_responder : public ward::console_responder {
 public:
  int message(const wxString& t, int) override { return say(t); }
  int info(const wxString& t) override { return say(t); }
  int message_box(const wxString& t, const wxString&, long style) override {
    say(t);
    return (style & wxYES_NO) ? wxNO : wxOK;
  }
  int ask(const wxString& t) override {
    say(t);
    return 0;
  }

 private:
  int say(const wxString& t) {
    std::fprintf(stderr, "[%d] %s\n", static_cast<int>(::getpid()),
                 static_cast<const char*>(t.utf8_str()));
    return 1;
  }
};

// The same draws in every run, so that every run reaches the same points.
std::mt19937_64 draws{20240611};

// What a new process holds before its login.
void fresh_start() {
  disarm();
  ward::session::secret_file_key().set_from_wxstring(wxString::FromUTF8(ward::builtin::key_word));
  ward::session::publish_key_session();
}

void environment(const char* dir) {
  secrets_dir = wxString::FromUTF8(dir);
  ward::set_random_source([] { return static_cast<unsigned char>(draws()); });
  ward::session::current_domain().set_p256r1();
  ::stretch_domain.set_stretchdom_253();
  stretch_factor = 1;
  ward::session::stores_locked() = true;
  ward::session::set_activity_check([] { return true; });
  ell_domain d;
  d.set_p256r1();
  ward::session::domain_list().add(d, 0);
  d.set_stretchdom_253();
  ward::session::domain_list().add(d, 0);
  d.set_holmer_768_1();
  ward::session::domain_list().add(d, 0);
  fresh_start();
}

wxString in_dir(const std::string& name) {
  return secrets_dir + wxT("/") + wxString::FromUTF8(name.c_str());
}

bool login(const wxString& pass) {
  fresh_start();
  wxString shown;
  longnumber stored(8);
  return ward::session::load_login_salt(shown) &&
         stored.lonufil_read(ward::session::check_file_path()) &&
         ward::session::try_passphrase(pass, false, stored) == ward::session::login_outcome::right;
}

bool hatch(const wxString& pass) {
  fresh_start();
  ::login_salt.makerandom(32);
  return ward::session::hatch_with(pass) == ward::session::hatch_outcome::hatched;
}

ell_privkey key_on_p256(uint32_t d, const std::string& id) {
  return ell_privkey::ell_privkey_from_int(d, ward::session::current_domain(),
                                           wxString::FromUTF8(id.c_str()),
                                           wxString::FromUTF8(kHolder));
}

bool file_private(uint32_t d, const std::string& id) {
  const ell_privkey k = key_on_p256(d, id);
  return append_privkey_record(k.id, k.holder, k.domain_name, k.d);
}

bool file_public(uint32_t d, const std::string& id) {
  const ell_privkey k = key_on_p256(d, id);
  ell_pubkey p;
  p.set(k.q, ward::session::current_domain(), k.id, k.holder);
  return append_pubkey_record(p);
}

std::vector<std::string> folder_names() {
  std::vector<std::string> v;
  if (DIR* h = ::opendir(ward::path_bytes(secrets_dir).c_str())) {
    while (dirent* e = ::readdir(h))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") v.push_back(e->d_name);
    ::closedir(h);
  }
  return v;
}

// ---- the scenarios ------------------------------------------------------------

const std::vector<std::string> kBasePrivate = {"Base-0", "Base-1"};
const std::vector<std::string> kBasePublic = {"Base-0", "Base-1", "Pub-X"};

// A hatched folder under A: two private keys, three public ones, a domain
// list with its MAC; for the recoding the public store in the legacy form.
bool setup(const std::string& scenario) {
  if (scenario == "first") return true;
  hatch(kPassA);  // the first start finds no stores
  if (!ward::session::blank_missing_stores() || !hatch(kPassA)) return false;
  for (uint32_t i = 0; i < 2; ++i)
    if (!file_private(1000 + i, kBasePrivate[i]) || !file_public(1000 + i, kBasePublic[i]))
      return false;
  if (!file_public(3000, "Pub-X")) return false;
  const wxString els = in_dir("ellipse_list.els");
  if (ward::session::domain_list().write_file(els) != 1 ||
      !write_mac_file(ward::session::secret_file_key(), els, wxT("sha4"), wxT("Qespi_y7")))
    return false;
  if (scenario != "recode") return true;
  for (const store_file& f : {pub_name_store(), pub_key_store()}) {
    std::string text;
    if (f.read(text) != read_result::ok) return false;
    ward::atomic_file plain(f.path());
    if (!plain.ok() || !plain.write(text) || !plain.commit() ||
        !lock_file_legacy(f.path(), ward::session::secret_file_key(), wxT("Nzjab_6_2"), 0) ||
        !ward::remove_file(f.locked_path()))
      return false;
  }
  return true;
}

// The new start that the kills interrupt: its own recovery, then the login.
bool start(const std::string& scenario) {
  if (!ward::shell::open_secrets_dir()) return false;
  return scenario == "first" || login(kPassA);
}

bool operation(const std::string& scenario) {
  if (scenario == "recode")
    return ward::session::change_passphrase(kPassA, kPassB,
                                            wxT("0fedcba98765432100112233445566778899"), 1) ==
           ward::session::change_outcome::changed;
  if (scenario == "filing") return file_private(5000, "New-P") && file_public(6000, "New-Q");
  // first: the first start blanks the missing stores and ends ...
  hatch(kPassA);
  if (!ward::session::blank_missing_stores()) return false;
  // ... the second hatches and files the first key pair.
  if (!ward::shell::open_secrets_dir() || !hatch(kPassA)) return false;
  return ward::session::make_first_keypair(wxString::FromUTF8("Crash Holder")) ==
         ward::session::keypair_outcome::stored;
}

// ---- the checks -------------------------------------------------------------------

std::string fault;  // the first fault found

bool bad(const std::string& why) {
  if (fault.empty()) fault = why;
  return false;
}

// The plain text of each store as the checks read it, by store_id.
std::string texts[4];

// The IDs of a store's text, in order.
std::vector<std::string> ids_of(store_id s, record_form form) {
  std::vector<std::string> ids;
  record_reader rr(texts[static_cast<int>(s)],
                   {form, {200, 200, 200, 800, 800}, ward::overlong::leave_standing});
  std::string id;
  while (rr.next_id(id) == record_reader::id_result::found) ids.push_back(id);
  return ids;
}

// Both files of each store list the same IDs: no record without its other
// half.  The texts must have been read (folder_clean).
bool records(std::vector<std::string>& priv, std::vector<std::string>& pub) {
  priv = ids_of(store_id::priv_keys, record_form::privkey);
  pub = ids_of(store_id::pub_keys, record_form::pubkey);
  if (ids_of(store_id::priv_names, record_form::name) != priv)
    return bad("private name and key files differ");
  if (ids_of(store_id::pub_names, record_form::name) != pub)
    return bad("public name and key files differ");
  return true;
}

// Every store in exactly one locked form, opening under key and not under
// other (key null: no store may exist); nothing else in the folder but the
// session files, the domain list and the lock; no plain record in any file.
bool folder_clean(const longnumber* key, const longnumber& other, int& stores) {
  stores = 0;
  std::set<std::string> allowed = {"salt.txt",         "old_salts.txt",        "paphr_hash.vort",
                                   "ellipse_list.els", "ellipse_list.els.mac", "wardlight.lock"};
  for (int i = 0; i < 4; ++i) {
    const store_file f = open_store(static_cast<store_id>(i));
    const std::string name = store_name(static_cast<store_id>(i));
    const bool cph = ward::file_exists(f.locked_path()), c3 = ward::file_exists(f.legacy_path());
    if (!key) {
      if (cph || c3) return bad(name + " exists before the first run made it");
      continue;
    }
    if (cph == c3) return bad(name + " is not in exactly one locked form");
    allowed.insert(name + (cph ? "_cph" : "_c3"));
    std::string& text = texts[i];
    std::string wrong;
    if (f.read_under(*key, text) != read_result::ok) return bad(name + " does not open");
    if (f.read_under(other, wrong) != read_result::refused) return bad(name + " opens under both");
    ++stores;
  }
  for (const std::string& n : folder_names()) {
    if (!allowed.count(n)) return bad("left in the folder: " + n);
    std::string bytes;
    ward::read_file(in_dir(n), bytes);
    if (bytes.find(kHolder) != std::string::npos || bytes.find("Name:") != std::string::npos)
      return bad("plain record text in " + n);
  }
  return true;
}

bool one_of(const std::vector<std::string>& got, const std::vector<std::string>& base,
            const std::string& added) {
  std::vector<std::string> more = base;
  if (!added.empty()) more.push_back(added);
  return got == base || got == more;
}

// After the recovery: exactly one passphrase logs in, every store opens
// under its key, no record lost or orphaned, nothing left over.
bool check(const std::string& scenario, std::string& summary) {
  if (!ward::shell::open_secrets_dir()) return bad("the start-up recovery failed");
  longnumber word(8);
  word.set_from_wxstring(wxString::FromUTF8(ward::builtin::key_word));
  int stores = 0;
  if (scenario == "first" && !ward::file_exists(ward::session::check_file_path())) {
    // Not hatched yet: blank stores under the key word or none; the next
    // start finishes the first run.
    const bool blanked = ward::file_exists(priv_name_store().locked_path());
    longnumber other(8);
    other.set_uint(7);
    if (!folder_clean(blanked ? &word : nullptr, other, stores)) return false;
    if (!blanked) {
      hatch(kPassA);
      if (!ward::session::blank_missing_stores()) return bad("the blanking failed later");
    }
    if (!hatch(kPassA)) return bad("the next first run failed");
    if (!login(kPassA)) return bad("no login after the next first run");
    summary = "first run still to come";
    return true;
  }
  wxString shown;
  if (!ward::session::load_login_salt(shown)) return bad("salt.txt unreadable");
  longnumber stored(8), ka(8), kb(8);
  if (!stored.lonufil_read(ward::session::check_file_path())) return bad("no check file");
  stored.recount(1);
  stored.grow_by(4);
  for (auto [pass, key] : {std::pair<const wxString*, longnumber*>{&kPassA, &ka}, {&kPassB, &kb}})
    if (!kyprep(*key, *pass, &::login_salt, &::stretch_domain, stretch_factor,
                static_cast<int32_t>(kyprep_keylen), 0))
      return bad("key preparation failed");
  const bool a = ward::session::digest_matches(ka, stored);
  const bool b = ward::session::digest_matches(kb, stored);
  if (a == b) return bad(a ? "both passphrases log in" : "neither passphrase logs in");
  if (!login(a ? kPassA : kPassB)) return bad("the login refuses");
  const longnumber& key = ward::session::secret_file_key();
  if (!folder_clean(&key, a ? kb : ka, stores)) return false;
  std::vector<std::string> priv, pub;
  if (!records(priv, pub)) return false;
  if (scenario == "recode" && (priv != kBasePrivate || pub != kBasePublic))
    return bad("records lost in the recoding");
  if (scenario == "filing" &&
      (!one_of(priv, kBasePrivate, "New-P") || !one_of(pub, kBasePublic, "New-Q")))
    return bad("records lost or doubled in the filing");
  if (scenario == "first" && (priv != pub || priv.size() > 1))
    return bad("the first key pair is not whole");
  for (const std::string& id : priv) {
    ell_privkey k;
    if (!load_privkey_by_id(k, wxString::FromUTF8(id.c_str()))) return bad(id + " does not load");
  }
  const wxString els = in_dir("ellipse_list.els");
  if (ward::file_exists(els) && !check_mac_file(key, els, els + wxT(".mac"), 1))
    return bad("the domain list's MAC does not hold");
  summary = std::string(a ? "key A" : "key B") + " stores " + std::to_string(stores) +
            " records " + std::to_string(priv.size() + pub.size());
  return true;
}

// ---- two processes ------------------------------------------------------------------

int file_keys(const std::string& tag, int count, bool lock, bool pause) {
  ward::set_folder_locking(lock);
  if (!ward::shell::open_secrets_dir()) {
    std::printf("refused\n");
    return 3;
  }
  if (!login(kPassA)) return 4;
  bool paused = !pause;
  ward::set_fault_hook([&](ward::fault_point p) {
    if (p != ward::fault_point::pause || paused) return;
    paused = true;
    std::printf("paused\n");
    std::fflush(stdout);
    char c;
    if (::read(0, &c, 1) != 1) std::_Exit(5);
  });
  for (int i = 0; i < count; ++i) {
    const std::string id = tag + "-" + std::to_string(i);
    if (!file_private(7000 + static_cast<uint32_t>(i), id) ||
        !file_public(7000 + static_cast<uint32_t>(i), id))
      return 6;
  }
  std::printf("done\n");
  return 0;
}

int count_keys() {
  if (!ward::shell::open_secrets_dir() || !login(kPassA)) return 4;
  for (int i = 0; i < 4; ++i)
    if (open_store(static_cast<store_id>(i)).read(texts[i]) != read_result::ok) return 4;
  std::vector<std::string> priv, pub;
  if (!records(priv, pub)) {
    std::printf("bad: %s\n", fault.c_str());
    return 1;
  }
  std::printf("private %zu public %zu\n", priv.size(), pub.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  wxInitializer init;
  quiet_responder quiet;
  ward::set_responder(&quiet);
  if (argc < 3) return 2;
  const std::string mode = argv[1];
  if (mode == "count") {
    environment(argv[2]);
    return count_keys();
  }
  if (mode == "file" && argc == 7) {
    environment(argv[2]);
    return file_keys(argv[3], std::atoi(argv[4]), std::atoi(argv[5]) != 0,
                     std::atoi(argv[6]) != 0);
  }
  if (argc < 4) return 2;
  const std::string scenario = argv[2];
  environment(argv[3]);
  if (mode == "setup") return setup(scenario) ? 0 : 1;
  if (mode == "run" && argc == 5) {
    if (!start(scenario)) return 1;
    const long kill_at = std::atol(argv[4]);
    long points = 0;
    ward::set_fault_hook([&](ward::fault_point p) {
      if (p != ward::fault_point::pause && ++points == kill_at) ::raise(SIGKILL);
    });
    const bool done = operation(scenario);
    ward::set_fault_hook(nullptr);
    std::printf("points %ld\n", points);
    return done ? 0 : 1;
  }
  if (mode == "check") {
    std::string summary;
    if (check(scenario, summary)) {
      std::printf("ok %s\n", summary.c_str());
      return 0;
    }
    std::printf("bad: %s\n", fault.c_str());
    return 1;
  }
  return 2;
}
