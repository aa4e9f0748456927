#include "support/gnupg_home.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <wx/arrstr.h>

#include "gnupg/gpg_keys.h"
#include "gnupg/gpg_program.h"
#include "gnupg/gpg_run.h"
#include "session/process_state.h"

namespace ward::test {

namespace {

using gnupg::gpg_command;
using gnupg::gpg_run;
using gnupg::gpg_run_report;

wxString wx(const std::string& s) { return wxString::FromUTF8(s.c_str()); }

// A new file: whatever stood at the path goes first, and a link is never
// followed (the tests run as root: a write through a link to a system
// program would replace it).
void write_file(const std::string& path, const std::string& text, mode_t mode) {
  unlink(path.c_str());
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  ASSERT_GE(fd, 0) << path;
  EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(fd);
  chmod(path.c_str(), mode);
}

// Runs a program from its argument list; exit status and output lines.
int run_program(const std::vector<std::string>& argv, const std::string& input,
                std::vector<std::string>* out, std::vector<std::string>* err = nullptr) {
  gpg_command c(wx(argv[0]));
  for (std::size_t i = 1; i < argv.size(); ++i) c.arg(wx(argv[i]));
  c.bound_ms(gnupg::gpg_bound_keygen_ms);
  wxArrayString in, o, e;
  if (!input.empty()) in.Add(wx(input));
  gpg_run_report r;
  gpg_run(c, in, o, e, wxT("no error"), &r);
  if (out)
    for (const wxString& l : o) out->push_back(l.utf8_string());
  if (err)
    for (const wxString& l : e) err->push_back(l.utf8_string());
  return r.ok() ? 0 : (r.exit_code > 0 ? r.exit_code : -1);
}

// A new folder under TMPDIR, or under /tmp when TMPDIR is long: the
// agent's sockets live in a GnuPG home, and a socket path has at most 107
// characters.
std::string short_temp_dir(const char* stem) {
  const char* t = std::getenv("TMPDIR");
  std::string base = t && *t && std::strlen(t) <= 64 ? t : "/tmp";
  std::string tmpl = base + "/" + stem + "XXXXXX";
  return mkdtemp(&tmpl[0]) ? tmpl : std::string();
}

}  // namespace

gnupg_home::gnupg_home() {
  const std::string tmpl = short_temp_dir("wgpg");
  const char* made = tmpl.empty() ? nullptr : tmpl.c_str();
  if (!made) {
    ADD_FAILURE() << "mkdtemp failed";
    return;
  }
  path_ = made;
  if (const char* h = std::getenv("GNUPGHOME")) {
    had_home_ = true;
    saved_home_ = h;
  }
  setenv("GNUPGHOME", path_.c_str(), 1);
  // A default ttl of 0 caches no passphrase at all.  No max-cache-ttl: gpg
  // hands a new key's passphrase to its self-signature through the agent's
  // cache, and a maximum of 0 drops it at the next second, so that a slow
  // key generation would fail now and then.
  write_file(file("gpg-agent.conf"),
             "allow-loopback-pinentry\ndefault-cache-ttl 0\ns2k-count 65536\n", 0600);
}

gnupg_home::~gnupg_home() {
  if (path_.empty()) return;
  run_program({"gpgconf", "--kill", "gpg-agent"}, "", nullptr);
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
  if (had_home_)
    setenv("GNUPGHOME", saved_home_.c_str(), 1);
  else
    unsetenv("GNUPGHOME");
}

int gnupg_home::gpg(const std::vector<std::string>& args, const std::string& input,
                    std::vector<std::string>* out) {
  std::vector<std::string> argv = {"gpg", "--batch", "--no-tty", "--status-fd", "1"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> err;
  const int rc = run_program(argv, input, out, &err);
  if (rc != 0)
    for (const std::string& l : err) std::fprintf(stderr, "gpg: %s\n", l.c_str());
  return rc;
}

std::string gnupg_home::make_key(const std::string& uid, const std::string& passphrase,
                                 const std::string& algo, bool encryption_subkey) {
  const std::vector<std::string> pass = {"--pinentry-mode", "loopback", "--passphrase-fd", "0"};
  std::vector<std::string> args = pass;
  args.insert(args.end(), {"--quick-gen-key", uid, algo, "sign", "never"});
  std::vector<std::string> out;
  int rc = gpg(args, passphrase + "\n", &out);
  if (rc != 0) {
    // Under a heavily loaded machine gpg-agent 2.2 now and then fails a new
    // key's self-signature ("Corrupted protection"); a fresh agent makes it.
    run_program({"gpgconf", "--kill", "gpg-agent"}, "", nullptr);
    out.clear();
    rc = gpg(args, passphrase + "\n", &out);
  }
  EXPECT_EQ(rc, 0) << "key generation for " << uid;
  std::string fpr;
  for (const std::string& l : out)
    if (l.rfind("[GNUPG:] KEY_CREATED ", 0) == 0) fpr = l.substr(l.rfind(' ') + 1);
  EXPECT_FALSE(fpr.empty()) << "no KEY_CREATED for " << uid;
  if (encryption_subkey && !fpr.empty()) {
    args = pass;
    args.insert(args.end(), {"--quick-add-key", fpr, "cv25519", "encr", "never"});
    EXPECT_EQ(gpg(args, passphrase + "\n"), 0) << "subkey for " << uid;
  }
  return fpr;
}

void gnupg_home::delete_key(const std::string& fpr) {
  EXPECT_EQ(gpg({"--yes", "--delete-secret-and-public-key", fpr}), 0) << "deleting " << fpr;
}

void gnupg_home::delete_secret(const std::string& fpr) {
  EXPECT_EQ(gpg({"--yes", "--delete-secret-keys", fpr}), 0) << "deleting the private " << fpr;
}

void gnupg_home::export_secret(const std::string& fpr, const std::string& passphrase,
                               const std::string& path) {
  EXPECT_EQ(gpg({"--pinentry-mode", "loopback", "--passphrase-fd", "0", "-a", "--output", path,
                 "--export-secret-keys", fpr},
                passphrase + "\n"),
            0)
      << "exporting the private " << fpr;
}

void gnupg_home::export_public(const std::string& fpr, const std::string& path) {
  EXPECT_EQ(gpg({"-a", "--output", path, "--export", fpr}), 0) << "exporting " << fpr;
}

void use_real_gpg() {
  reset_gnupg_choice();
  ward::gnupg::detect_programs();
  EXPECT_EQ(gpg_prefix, wxT("gpg "));
}

void fresh_key_tables() {
  gpg_seckeys.clear();
  gpg_pubkeys.clear();
  gpg_sec_selected = gpg_pub_selected = 0;
  gpg_signing_key_id.clear();
}

void reset_gnupg_choice() {
  ward::gnupg::forget_programs();
  gpg_prefix = wxT("none ");
}

fake_path::fake_path() {
  const std::string tmpl = short_temp_dir("wpath");
  const char* made = tmpl.empty() ? nullptr : tmpl.c_str();
  if (!made) {
    ADD_FAILURE() << "mkdtemp failed";
    return;
  }
  dir_ = made;
  const char* which = access("/usr/bin/which", X_OK) == 0 ? "/usr/bin/which" : "/bin/which";
  add_script("which", std::string("exec ") + which + " \"$@\"\n");
  if (const char* p = std::getenv("PATH")) saved_path_ = p;
  setenv("PATH", dir_.c_str(), 1);
}

fake_path::~fake_path() {
  setenv("PATH", saved_path_.c_str(), 1);
  std::error_code ec;
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
}

void fake_path::add_script(const std::string& name, const std::string& body) {
  write_file(dir_ + "/" + name, "#!/bin/sh\n" + body, 0755);
}

void fake_path::add_gpg(const std::string& name, const std::string& version_line) {
  add_script(name,
             "if [ \"$1\" = --version ]; then\n"
             "  printf '%s\\n' '" + version_line + "' 'Copyright (C) 2022 g10 Code GmbH'\n"
             "  exit 0\n"
             "fi\n"
             "for a in \"$@\"; do printf 'ARG:%s\\n' \"$a\"; done\n"
             "echo '[GNUPG:] SIG_CREATED'\n");
}

void fake_path::remove(const std::string& name) { unlink((dir_ + "/" + name).c_str()); }

}  // namespace ward::test
