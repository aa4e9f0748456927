// GnuPG in tests.  gnupg_home: the one fixture for tests that run the real
// gpg, a throwaway home under TMPDIR with keys made in batch.  fake_path: a
// search path of fake GnuPG programs, for the program choice.
#pragma once

#include <string>
#include <vector>

namespace ward::test {

// A GnuPG home made by mkdtemp under TMPDIR (under /tmp when that is long,
// since the agent's sockets live in it), GNUPGHOME pointing there while the
// object lives.  The agent allows loopback and caches no passphrase, so every
// use of a protected key asks again; it protects keys with the smallest
// iteration count, so that protected keys are as quick to make and use as
// open ones.  The destructor ends the agent (gpgconf --kill gpg-agent),
// removes the folder and restores GNUPGHOME.
class gnupg_home {
 public:
  gnupg_home();
  ~gnupg_home();
  gnupg_home(const gnupg_home&) = delete;
  gnupg_home& operator=(const gnupg_home&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

  // Makes a key in batch and returns its fingerprint: a primary key of algo
  // for signing ("ed25519" or a small "rsa1024"), with a cv25519 subkey for
  // encryption when asked; an empty passphrase leaves it unprotected.
  std::string make_key(const std::string& uid, const std::string& passphrase = "",
                       const std::string& algo = "ed25519", bool encryption_subkey = false);
  // Removes a key pair by its fingerprint; delete_secret only its private
  // key.
  void delete_key(const std::string& fpr);
  void delete_secret(const std::string& fpr);
  // Writes the key armored to path, the private one unlocked with passphrase.
  void export_secret(const std::string& fpr, const std::string& passphrase,
                     const std::string& path);
  void export_public(const std::string& fpr, const std::string& path);
  // Runs gpg in batch with these arguments, input on its standard input;
  // its exit status, and its standard output lines when asked.
  int gpg(const std::vector<std::string>& args, const std::string& input = "",
          std::vector<std::string>* out = nullptr);

 private:
  std::string path_;
  std::string saved_home_;
  bool had_home_ = false;
};

// The program drives the real gpg: detection on the search path as the
// choice dialog runs it, so gpg_prefix is "gpg ".
void use_real_gpg();
// Back to the start: no detection, gpg_prefix "none ".
void reset_gnupg_choice();
// Both key tables empty, the selections at their start.
void fresh_key_tables();

// A folder of fake programs that PATH names while the object lives.  It
// holds `which` (the system's) and the fakes added.
class fake_path {
 public:
  fake_path();
  ~fake_path();
  fake_path(const fake_path&) = delete;
  fake_path& operator=(const fake_path&) = delete;

  // A fake GnuPG: for --version it prints version_line and a copyright
  // line; otherwise one "ARG:<argument>" line per argument and the status
  // line "[GNUPG:] SIG_CREATED".
  void add_gpg(const std::string& name, const std::string& version_line);
  // Any program, as a shell script body.
  void add_script(const std::string& name, const std::string& body);
  void remove(const std::string& name);
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
  std::string saved_path_;
};

}  // namespace ward::test
