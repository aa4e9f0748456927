// Hiding a file's name: the file is renamed to the hex text of its full name
// (UTF-8 bytes, first character in byte 0) enciphered with the number Feistel
// cipher of the family member "Nzjab_6_2" under a key number, and renamed
// back with the same key.  The file stays in its folder; a name that would
// leave the folder or replace an existing file is refused.
#pragma once

#include <wx/string.h>

class longnumber;

// path: the file, with its folder.  new_path (may be null) receives the
// hidden path, also when the rename fails.  1 when the file was renamed; 0
// after a message otherwise.
int encipher_filename(const wxString& path, const longnumber& key, wxString* new_path);
// path: a file named by encipher_filename.  The deciphered name, each control
// character as "_", is shown in the "News:" box; 1 when the file was renamed to it, 0 after a message otherwise
// (a wrong key gives a wrong name, which may be refused).
int decipher_filename(const wxString& path, const longnumber& key);
// Hides and restores secrets_dir + "/DiesIstMeinFilenameTest.txt"; true when
// it came back under its name.
bool filename_cipher_selftest();
