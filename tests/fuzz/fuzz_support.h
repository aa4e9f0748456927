// What every fuzz target shares: a responder that shows nothing and answers
// "no", a private scratch folder for the readers that take a path, a fixed
// key, and the check that aborts (a finding) when an invariant fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include <wx/string.h>

#include "longnumber/longnumber.h"

namespace ward::fuzz {

// Installs the silent responder and the fixed random source, makes the
// scratch folder and sets the secrets folder to it; once per process.
void start();

// The scratch folder (its own per process, removed at exit).
const std::string& scratch();
// scratch() + "/" + name, as the readers take it.
wxString scratch_path(const std::string& name);
// Writes bytes to scratch() + "/" + name, replacing it; the file's path.
wxString put_file(const std::string& name, const std::string& bytes);
wxString put_file(const std::string& name, const uint8_t* data, std::size_t size);
// The file's bytes (empty when it is missing).
std::string get_file(const wxString& path);
// Removes every entry of the scratch folder.
void clear_scratch();

// A folder's entries (no "." and ".."): the kind of each ('f' a regular
// file, 'd' a folder, '?' anything else) and a file's bytes.
struct entry_image {
  char kind;
  std::string bytes;
  bool operator==(const entry_image& o) const { return kind == o.kind && bytes == o.bytes; }
};
using folder_image = std::map<std::string, entry_image>;
folder_image image_of(const std::string& dir);
// True when every entry of the image is a regular file.
bool only_regular_files(const folder_image& image);
// scratch() + "/" + name as an empty folder (emptied when it exists, one level
// of sub-folders included); its path.
std::string fresh_folder(const std::string& name);

// From now on every question is answered "yes" (or "no") and every input
// with text.
void answer_with(const wxString& text, bool yes);

// The key every target reads and writes under (64 bytes, odd).
const longnumber& key();

// Aborts with the text on standard error when ok is false.
void must(bool ok, const char* what);

// UTF-8 bytes of a text.
std::string utf8(const wxString& s);

}  // namespace ward::fuzz
