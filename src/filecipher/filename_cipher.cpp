/*
 * Turns the last part of a path into a number, enciphers it and renames the file to the hex
 * digits; deciphering takes the same steps backwards. Both directions split off the folder first,
 * so it stays readable, and both end in one shared rename step whose result they return.
 */
#include "filecipher/filename_cipher.h"

#include <string>

#include "bytmix/lonu_mix.h"
#include "common/files.h"
#include "common/messages.h"
#include "longnumber/longnumber.h"

namespace {

// Both directions must use the same member; changing it would leave names already hidden
// unrecoverable.
const wxString algorithm = wxT("Nzjab_6_2");

struct split_path {
  wxString folder;  // with its trailing "/", empty for a bare name
  wxString name;
};

split_path split(const wxString& path) {
  // Searches from the end: "/a/b.txt" gives "/a/" and "b.txt", so folder + name is again a full
  // path.
  int cut = path.Find(wxT('/'), true);
  if (cut == wxNOT_FOUND) return {wxString(), path};
  return {path.Left(static_cast<size_t>(cut) + 1), path.Mid(static_cast<size_t>(cut) + 1)};
}

// Renames within the folder, never over an existing file.
int rename_to(const wxString& from, const split_path& to) {
  // Checked before the folder is put in front, since a wrong key can decipher to arbitrary bytes.
  if (!ward::bare_file_name(to.name)) {
    info_box(tr("Error: the name is not a usable file name\nfile not renamed"));
    return 0;
  }
  if (!ward::rename_file_new(from, to.folder + to.name)) {
    info_box(tr("Error: could not rename the file\n(a file of that name may exist)"));
    return 0;
  }
  return 1;
}

}  // namespace

int encipher_filename(const wxString& path, const longnumber& key, wxString* new_path) {
  const split_path from = split(path);
  longnumber n;
  n.set_from_wxstring(from.name);
  n.lonu_encipher(key, algorithm);  // pads to an even length of at least 14 bytes
  std::wstring h;
  n.to_hex(h, 0);
  n.wipe();
  const split_path to{from.folder, wxString(h)};
  if (new_path) *new_path = to.folder + to.name;
  return rename_to(path, to);
}

int decipher_filename(const wxString& path, const longnumber& key) {
  const split_path from = split(path);
  longnumber n;
  n.from_hex(from.name.ToStdWstring());
  n.lonu_decipher(key, algorithm);
  n.grow_by(4);
  // The name is the bytes up to the first zero byte.
  uint32_t len = 0;
  while (len < n.alloc && n.data[len] != 0) ++len;
  // Bytes that are not valid UTF-8 convert to an empty string.
  const wxString name =
      ward::controls_as_underscores(wxString::FromUTF8(reinterpret_cast<const char*>(n.data), len));
  n.wipe();
  info_box(name);
  return rename_to(path, {from.folder, name});
}

bool filename_cipher_selftest() {
  const wxString path = secrets_dir + wxT("/DiesIstMeinFilenameTest.txt");
  if (!ward::file_exists(path)) {
    info_box(tr("File not found cannot test"));
    return false;
  }
  longnumber key;
  key.set_uint(4711);
  wxString hidden;
  // The file's presence under its old name decides the result, not the return value of the
  // deciphering.
  if (encipher_filename(path, key, &hidden)) decipher_filename(hidden, key);
  if (ward::file_exists(path)) return true;
  info_box(tr("Could not find backconvert"));
  return false;
}
