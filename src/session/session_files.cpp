/*
 * Makes the passphrase-check digest of a key number and reads and writes the files that go with
 * it. The check file is written from the same digest that digest_matches later compares, so both
 * go through make_check_digest. The two salt writers build their text with salt_text, and
 * scan_salt_file takes salt.txt apart again. Paths are built from secrets_dir at each call.
 */
#include "session/session_files.h"

#include <cstdio>
#include <vector>

#include "bytmix/lonu_mix.h"
#include "common/files.h"
#include "common/messages.h"
#include "common/text_scan.h"
#include "longnumber/longnumber.h"

namespace ward::session {

wxString salt_file_path() { return secrets_dir + wxT("/salt.txt"); }
wxString old_salts_path() { return secrets_dir + wxT("/old_salts.txt"); }
wxString check_file_path() { return secrets_dir + wxT("/paphr_hash.vort"); }

// Works in place and overwrites the key, so both callers hand it a copy.
bool make_check_digest(longnumber& key) {
  if (!key.develop_mix_twice(5, nullptr, 32, 0, 0)) return false;
  key.recount(1);
  return key.grow_by(4);
}

bool write_check_file(const longnumber& key) {
  longnumber digest(key);  // the copy keeps the allocation the digest runs over
  digest.lock_memory();
  // When the digest fails, && stops before the write and the check file stays as it was.
  return make_check_digest(digest) && digest.lonufil_write(check_file_path());
}

bool digest_matches(const longnumber& candidate, const longnumber& stored) {
  longnumber digest(candidate);
  digest.lock_memory();
  return make_check_digest(digest) && equal_value(digest, stored);
}

std::string salt_text(const longnumber& salt) { return hex_of(salt); }

bool write_salt_file(const longnumber& salt, int factor) {
  // The blank after the salt ends its token when scan_salt_file reads it back.
  const std::string text =
      " salt:" + salt_text(salt) + " \n stretchfactor: " + std::to_string(factor) + " \n";
  ward::atomic_file f(salt_file_path());
  return f.ok() && f.write(text) && f.commit();
}

bool append_old_salt(const longnumber& salt) {
  const wxString path = old_salts_path();
  std::vector<unsigned char> old;
  if (std::FILE* in = ward::open_file(path, "rb")) {
    unsigned char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) old.insert(old.end(), buf, buf + n);
    std::fclose(in);
  }
  const std::string entry = "\n salt:" + salt_text(salt) + " \n";
  // The atomic file replaces its target, so the old entries are written again ahead of the new
  // one.
  ward::atomic_file f(path);
  return f.ok() && (old.empty() || f.write(old.data(), old.size())) && f.write(entry) &&
         f.commit();
}

salt_scan scan_salt_file(const wxString& path) {
  salt_scan r;
  std::string text;
  if (!ward::read_file(path, text, max_salt_file_bytes)) return r;
  r.opened = true;
  ward::text_scan sc(text);
  std::string token;
  sc.ws();
  // As with %100s, a 120-character salt gives its first 100; the other 20 then stand where
  // "stretchfactor:" is expected, so has_factor stays false.
  if (sc.lit("salt:") && sc.token(100, ward::overlong::split, token)) {
    r.has_salt = true;
    r.salt = token.c_str();
  }
  long factor = 0;
  sc.ws();
  if (sc.lit("stretchfactor:") && sc.number(factor)) {
    r.has_factor = true;
    r.factor = factor;
  }
  return r;
}

}  // namespace ward::session
