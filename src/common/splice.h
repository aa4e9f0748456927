// Joining, splitting and copying files at marker texts: the file formats of
// the signatures, time stamps and ciphers are put together and taken apart
// with these.  Files are plain byte sequences; markers are compared as their
// UTF-8 bytes.  Every output is written beside its target and put in place
// only when complete (ward::atomic_file), so a failed call leaves no partial
// output and an existing file of the same name untouched.  Failures are
// reported to the user here; the caller only tests the result.
#pragma once

#include <cstdint>
#include <functional>

#include <wx/string.h>

namespace ward {
class atomic_file;
}

// Puts the two outputs of a split in place by the caller's rule (both or
// neither) instead of committing each over its name; false when it did not.
// Called only when every marker was found: otherwise nothing is put in place.
using split_placement = std::function<bool(ward::atomic_file& head, ward::atomic_file& tail)>;

// Finds the first occurrence of terminator beginning before offset `limit`
// (the first position is always examined; limit is compared unsigned, so 0 or
// a negative limit means the whole file).  True with *end_offset just past
// it; false with *end_offset 0 when it is missing or empty.
bool seek_terminator(const wxString& path, const wxString& terminator, int32_t* end_offset,
                     int32_t limit);

// target := pilot || trailing.
bool splice_files(const wxString& pilot, const wxString& trailing, const wxString& target);
// target := pilot || UTF-8(text) || count bytes of the random pool || trailing.
// A negative count writes no random bytes.
bool splice_with_text(const wxString& pilot, const wxString& trailing, const wxString& target,
                      const wxString& text, int32_t count);

// Splits path at the first occurrence of marker: head := the bytes before it,
// tail := the bytes after it, both written into the folder of path under the
// bare names head_name and tail_name.  True when the scan ran to its end,
// also when the marker is missing (then head = whole file, tail empty, after a
// 1 s warning); false on an empty marker, a refused name, or a file that could
// not be opened, read or written.  *marker_found (when given) tells whether
// the marker occurred.
bool split_file_at_marker(const wxString& path, const wxString& head_name,
                          const wxString& tail_name, const wxString& marker,
                          bool* marker_found = nullptr, const split_placement& place = {});

// As above, but the bytes from the first split marker up to and including the
// next restart marker are dropped: head := before split, tail := after
// restart.  True only when both markers were found and the tail is complete.
// *broken (when given) tells a failure to open, read or write the files
// (true) from markers that are missing (false).
bool split_file_at_markers(const wxString& path, const wxString& head_name,
                           const wxString& tail_name, const wxString& split_marker,
                           const wxString& restart_marker, const split_placement& place = {},
                           bool* broken = nullptr);

// Finds delimiter (one byte per character, the locale's single-byte form) so
// that it ends at or before offset `limit`; the first window is always
// compared.  True with *end_offset just past it.
bool find_delimiter_in_file(const wxString& path, const wxString& delimiter, uint32_t* end_offset,
                            int32_t limit);

// target := the bytes of source from offset on (empty when offset is at or
// past the end).
bool copy_file_from_offset(const wxString& source, const wxString& target, uint32_t offset);

// Drops the first count bytes (taken unsigned) of the file in place.
bool truncate_file_head(const wxString& path, int32_t count);
