// Helpers shared by the store locks, the compound cipher files and the MAC
// files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <wx/string.h>
#include <wx/translation.h>

#include "common/files.h"
#include "filecipher/filecipher.h"

class longnumber;

namespace ward::lk {

inline wxString tr(const char* text) { return wxGetTranslation(wxString::FromUTF8(text)); }

// Paths longer than this many characters are refused.
constexpr std::size_t max_path_chars = 800;
// True (after the alert) when path is too long to be handled.
bool path_refused(const wxString& path);

// The key number's significant bytes, least significant first (recounted);
// wiped when it goes.
class key_bytes {
 public:
  explicit key_bytes(const longnumber& key);
  ~key_bytes();
  key_bytes(const key_bytes&) = delete;
  key_bytes& operator=(const key_bytes&) = delete;
  const unsigned char* data() const { return v_.data(); }
  int32_t size() const { return static_cast<int32_t>(v_.size()); }
  bool empty() const { return v_.empty(); }

 private:
  std::vector<unsigned char> v_;
};

// Engine values of the store locks by identifier (half block, Feistel
// rounds, develop rounds); 65, 4, 2 for any identifier not listed.
engine_params lock_params(const wxString& algo, int progress);

// The toolkit's message box with an OK button.
void alert_box(const char* text, const char* caption);

// Lowercase hex digits (1 to max_digits) into n; false for anything else.
bool parse_hex_number(const std::string& text, std::size_t max_digits, longnumber& n);
// Equal values, without a data-dependent early exit over the bytes.
bool same_value(const longnumber& a, const longnumber& b);

// Whole file into out when it holds at most limit bytes.
inline bool read_small_file(const wxString& path, std::size_t limit, std::string& out) {
  return ward::read_file(path, out, limit);
}
// Appends the bytes of path to an open stream.
bool copy_file_into(const wxString& path, std::FILE* out);

// The folder of a path ("." when it has none) and the path's last part.
wxString folder_of(const wxString& path);

}  // namespace ward::lk
