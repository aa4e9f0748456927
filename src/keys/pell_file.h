// The .pell public key exchange file: the one writer and the export that
// asks for its name.  The reader is read_pubkey_file (ellkeys/ell_keys.h);
// what one writes the other reads back equal.  Layout: docs/formats.md
// ("Public key files").
#pragma once

#include <cstddef>
#include <string>

#include <wx/string.h>

class ell_pubkey;

namespace ward::keys {

// The extension; never translated.
extern const char* const pell_extension;  // ".pell"

// The five lines "ID_of_key: I \n", "Name_of_Keyholder: H \n",
// "EllipCurve_Domain_Name: D \n", "Ax: X \n", "Ay: Y \n": the texts in UTF-8,
// the coordinates as lowercase hex, most significant byte first.  Each text
// value is cut to what the reader takes back (pell_text_bytes, on a whole
// character) and, for cut > 0, first to its first cut characters.
std::string pell_text(const ell_pubkey& key, size_t cut = 0);

// Longest file name the export takes, in characters.
inline constexpr size_t max_pell_name_chars = 800;

enum class pell_export { written, cancelled, failed };

// Asks for the file with a save chooser (its own question before an
// existing file is replaced) in the key tray folder, proposing
// default_name, and writes pell_text(key, cut) there, replacing the file.
// Every outcome is told to the user: cancelled, a name over 800
// characters, a file that cannot be written, "Public key exported to".
pell_export export_pubkey_file(const ell_pubkey& key, const wxString& chooser_message,
                               const wxString& default_name, size_t cut = 0);

}  // namespace ward::keys
