// Moving every secret file from one secret-file key to another, all or
// nothing.
//
// Each store is read into memory under the old key, converted (the private
// key file has the secret number of every record re-enciphered), locked
// under the new key in memory and proven to decipher back under it; the
// domain list's MAC is renewed beside it, and the files the caller replaces
// at the same moment (salt.txt, paphr_hash.vort, old_salts.txt) join them.
// Everything is then put in place as one change of the secrets folder
// (common/file_commit.h): when a step fails every file is byte for byte
// what it was, and a process that ends half way leaves a change the next
// start finishes or undoes.  No plain store text is written anywhere.
//
// The four stores must all be there and unlock; a container that fails its
// integrity check is refused without asking.  Stores still in the legacy
// "_c3" form are read as they are and written as containers (the legacy
// files go in the same change).
#pragma once

#include <string>
#include <vector>

#include <wx/string.h>

class longnumber;

namespace ward::session {

// A file replaced together with the recoded stores.  append: bytes are
// added to the file's present content (an absent file counts as empty).
struct pending_file {
  wxString path;
  std::string bytes;
  bool append = false;
};

// Outcome details for callers and tests.
struct recode_report {
  int converted = -1;       // private key records converted; -1 when not reached
  bool mac_renewed = false;  // the domain list's MAC now holds under the new key
  bool minilist = false;     // the session's domain list became the minilist
};

}  // namespace ward::session

// The recoding, with the caller's session files committed in the same step.
// True only when everything is in place under the new key.  Messages at the
// place of every failure.  The secret-file key itself is not changed here.
bool recode_secret_files(const longnumber& new_key, const longnumber& old_key,
                         const std::vector<ward::session::pending_file>& with = {},
                         ward::session::recode_report* report = nullptr);
