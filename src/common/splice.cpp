#include "common/splice.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/messages.h"
#include "common/random_source.h"

namespace {

constexpr std::size_t chunk_size = 65536;
constexpr uint64_t no_limit = ~uint64_t{0};

struct file_closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

std::string utf8_of(const wxString& s) {
  wxScopedCharBuffer b = s.ToUTF8();
  return std::string(b.data(), b.length());
}

// Sequential reader that keeps a window of the file in memory, so that a
// marker of m bytes is searched with memmem over whole chunks while the last
// m - 1 bytes of each chunk are carried over into the next.
class byte_reader {
 public:
  explicit byte_reader(std::FILE* f) : f_(f), buf_(chunk_size) {}
  std::size_t avail() const { return end_ - pos_; }
  const char* data() const { return buf_.data() + pos_; }
  uint64_t offset() const { return offset_; }  // file offset of data()
  void skip(std::size_t n) {
    pos_ += n;
    offset_ += n;
  }
  // Reads until at least n bytes are held or the file ends; false on a read
  // error.
  bool fill(std::size_t n) {
    if (avail() >= n) return true;
    if (pos_ > 0) {
      std::memmove(buf_.data(), buf_.data() + pos_, avail());
      end_ -= pos_;
      pos_ = 0;
    }
    if (buf_.size() < std::max(n, chunk_size)) buf_.resize(std::max(n, chunk_size));
    while (end_ < n && !eof_) {
      if (!ward::reach_fault_point(ward::fault_point::read)) {
        eof_ = failed_ = true;
        break;
      }
      std::size_t want = buf_.size() - end_;
      std::size_t got = std::fread(buf_.data() + end_, 1, want, f_);
      end_ += got;
      if (got < want) {
        eof_ = true;
        failed_ = std::ferror(f_) != 0;
      }
    }
    return !failed_;
  }

 private:
  std::FILE* f_;
  std::vector<char> buf_;
  std::size_t pos_ = 0, end_ = 0;
  uint64_t offset_ = 0;
  bool eof_ = false, failed_ = false;
};

// Receives the bytes a scan passes over; false when they could not be kept.
using byte_sink = std::function<bool(const char*, std::size_t)>;

enum class scan { found, missing, short_input, read_error, write_error };

bool emit(const byte_sink* out, const char* p, std::size_t n) {
  return !out || n == 0 || (*out)(p, n);
}

// Moves the reader just past the first occurrence of pat that begins at a
// file offset of at most max_start, handing every byte before it to out (when
// given).  short_input: fewer than |pat| bytes were left at the start (all of
// them went to out).  missing: out got every byte up to the end of the file,
// or (with a limit) nothing is promised about out.
scan scan_past(byte_reader& in, const std::string& pat, const byte_sink* out, uint64_t max_start) {
  const std::size_t m = pat.size();
  bool first = true;
  for (;;) {
    if (!in.fill(m)) return scan::read_error;
    std::size_t len = in.avail();
    if (len < m) {
      if (!emit(out, in.data(), len)) return scan::write_error;
      in.skip(len);
      return first ? scan::short_input : scan::missing;
    }
    first = false;
    const char* base = in.data();
    const void* hit = memmem(base, len, pat.data(), m);
    if (hit) {
      std::size_t k = static_cast<std::size_t>(static_cast<const char*>(hit) - base);
      if (in.offset() + k > max_start) return scan::missing;
      if (!emit(out, base, k)) return scan::write_error;
      in.skip(k + m);
      return scan::found;
    }
    // Every start below len - m + 1 has been examined.
    std::size_t pass = len - (m - 1);
    if (in.offset() + pass - 1 >= max_start) return scan::missing;
    if (!emit(out, base, pass)) return scan::write_error;
    in.skip(pass);
  }
}

// Hands the rest of the file to out.
scan copy_rest(byte_reader& in, const byte_sink& out) {
  for (;;) {
    if (!in.fill(1)) return scan::read_error;
    std::size_t len = in.avail();
    if (len == 0) return scan::found;
    if (!out(in.data(), len)) return scan::write_error;
    in.skip(len);
  }
}

byte_sink sink_into(ward::atomic_file& f) {
  return [&f](const char* p, std::size_t n) { return f.write(p, n); };
}

// Output files of the split functions are bare names placed in the folder of
// the split file; anything that could reach another folder is refused, and so
// are two equal names (the tail would replace the head).
bool check_split_names(const wxString& head, const wxString& tail) {
  if (ward::bare_file_name(head) && ward::bare_file_name(tail) && head != tail) return true;
  info_box(tr("Error: head and tail must be two different\nplain file names without a folder"));
  return false;
}

wxString beside(const wxString& path, const wxString& name) {
  int cut = path.Find(wxT('/'), true);
  if (cut == wxNOT_FOUND) return name;
  return path.Left(static_cast<size_t>(cut) + 1) + name;
}

// Open source, head and tail of a split, with the messages the user sees.
struct split_files {
  file_ptr src;
  std::unique_ptr<ward::atomic_file> head, tail;
  wxString head_path;
  const split_placement* place = nullptr;  // the caller's rule, when given

  bool open(const wxString& path, const wxString& head_name, const wxString& tail_name) {
    src.reset(ward::open_file(path, "rb"));
    if (!src) {
      info_box(tr("could not open file to split"));
      return false;
    }
    head_path = beside(path, head_name);
    head = std::make_unique<ward::atomic_file>(head_path);
    if (!head->ok()) {
      info_box(tr("could not open splicehead file"));
      return false;
    }
    tail = std::make_unique<ward::atomic_file>(beside(path, tail_name));
    if (!tail->ok()) {
      info_box(tr("could not open splicetail file"));
      return false;
    }
    return true;
  }

  // Puts both outputs in place; on failure neither stays.
  bool commit() {
    src.reset();
    if (place && *place) return (*place)(*head, *tail);
    if (!head->commit()) {
      show_message(tr("Warning, couldn't write first outfile"), 1);
      return false;
    }
    if (!tail->commit()) {
      ward::remove_file(head_path);
      show_message(tr("Warning, couldn't write second outfile"), 1);
      return false;
    }
    return true;
  }

  // Ends a split whose marker scan found no marker: the outputs are kept as
  // written (a missing marker, unlike a file shorter than it, also shows its
  // warning) unless the scan failed.  Returns the split's result.
  bool settle(scan r, bool result, const wxString& warning) {
    if (place && *place) {
      // Only a split at every marker is put in place by the caller's rule.
      if (r == scan::missing) show_message(warning, 1);
      return r == scan::missing || r == scan::short_input ? false : fail(r, false);
    }
    if (r == scan::short_input) return commit() && result;
    if (r != scan::missing) return fail(r, false);
    if (!commit()) return false;
    show_message(warning, 1);
    return result;
  }

  // Reports a failed scan; the outputs are then discarded.
  bool fail(scan r, bool in_tail) {
    if (r == scan::read_error)
      info_box(tr("could not read file to split"));
    else if (in_tail)
      show_message(tr("Warning, couldn't write second outfile"), 1);
    else
      show_message(tr("Warning, couldn't write first outfile"), 1);
    return false;
  }
};

// target := source from offset on, through a temporary beside the target
// (which may be the source itself).  A failed final rename is reported only
// when report_rename is set.
bool copy_from_offset(const wxString& source, const wxString& target, uint32_t offset,
                      const wxString& open_failed, bool report_rename) {
  file_ptr src(ward::open_file(source, "rb"));
  if (!src) {
    show_message(open_failed, 3);
    return false;
  }
  ward::atomic_file out(target);
  if (!out.ok()) {
    show_message(tr("Error\ncould not open file to truncate-write!\nDo Nothing."), 3);
    return false;
  }
  scan r = scan::read_error;
  if (fseeko(src.get(), static_cast<off_t>(offset), SEEK_SET) == 0) {
    byte_reader in(src.get());
    r = copy_rest(in, sink_into(out));
  }
  src.reset();
  if (r == scan::read_error) {
    show_message(tr("Error\ncould not read file to truncate!\nDo Nothing."), 3);
    return false;
  }
  if (r == scan::write_error) {
    show_message(tr("Error\ncould not write truncated file!\nDo Nothing."), 3);
    return false;
  }
  if (out.commit()) return true;
  if (report_rename) show_message(tr("Error\ncould not write truncated file!\nDo Nothing."), 3);
  return false;
}

bool splice_impl(const wxString& pilot, const wxString& trailing, const wxString& target,
                 const std::string& text, int32_t count) {
  file_ptr p(ward::open_file(pilot, "rb"));
  if (!p) {
    info_box(tr("pilotfile could not be opened"));
    return false;
  }
  ward::atomic_file out(target);
  if (!out.ok()) {
    info_box(tr("targetfile could not be opened"));
    return false;
  }
  const wxString write_failed = tr("targetfile could not be written");
  byte_reader pin(p.get());
  scan r = copy_rest(pin, sink_into(out));
  if (r == scan::read_error) {
    info_box(tr("pilotfile could not be read"));
    return false;
  }
  if (r == scan::write_error) {
    info_box(write_failed);
    return false;
  }
  p.reset();
  file_ptr t(ward::open_file(trailing, "rb"));
  if (!t) {
    info_box(tr("trailing file could not be opened"));
    return false;
  }
  if (!out.write(text)) {
    info_box(write_failed);
    return false;
  }
  unsigned char filler[1000];
  for (int32_t done = 0; done < count;) {
    int32_t n = std::min<int32_t>(count - done, static_cast<int32_t>(sizeof filler));
    for (int32_t i = 0; i < n; ++i) filler[i] = ward::random_byte();
    done += n;
    if (!out.write(filler, static_cast<std::size_t>(n))) {
      info_box(write_failed);
      return false;
    }
  }
  byte_reader tin(t.get());
  r = copy_rest(tin, sink_into(out));
  if (r == scan::read_error) {
    info_box(tr("trailing file could not be read"));
    return false;
  }
  t.reset();
  if (r == scan::write_error || !out.commit()) {
    info_box(write_failed);
    return false;
  }
  return true;
}

}  // namespace

bool seek_terminator(const wxString& path, const wxString& terminator, int32_t* end_offset,
                     int32_t limit) {
  if (end_offset) *end_offset = 0;
  if (terminator.empty()) return false;
  file_ptr f(ward::open_file(path, "rb"));
  if (!f) {
    info_box(tr("could not open file to seek terminator"));
    return false;
  }
  const std::string pat = utf8_of(terminator);
  // Candidates 0 .. limit - 1, the counter compared unsigned.
  const uint64_t max_start = static_cast<uint32_t>(static_cast<uint32_t>(limit) - 1u);
  byte_reader in(f.get());
  if (scan_past(in, pat, nullptr, max_start) != scan::found) return false;
  if (end_offset) *end_offset = static_cast<int32_t>(in.offset());
  return true;
}

bool splice_files(const wxString& pilot, const wxString& trailing, const wxString& target) {
  return splice_impl(pilot, trailing, target, std::string(), 0);
}

bool splice_with_text(const wxString& pilot, const wxString& trailing, const wxString& target,
                      const wxString& text, int32_t count) {
  return splice_impl(pilot, trailing, target, utf8_of(text), count);
}

bool split_file_at_marker(const wxString& path, const wxString& head_name,
                          const wxString& tail_name, const wxString& marker, bool* marker_found,
                          const split_placement& place) {
  if (marker_found) *marker_found = false;
  if (marker.empty()) return false;
  if (!check_split_names(head_name, tail_name)) return false;
  split_files io;
  io.place = &place;
  if (!io.open(path, head_name, tail_name)) return false;
  byte_reader in(io.src.get());
  byte_sink to_head = sink_into(*io.head);
  scan r = scan_past(in, utf8_of(marker), &to_head, no_limit);
  if (r != scan::found) return io.settle(r, true, tr("Warning, Splitmarker not found"));
  if (marker_found) *marker_found = true;
  r = copy_rest(in, sink_into(*io.tail));
  if (r != scan::found) return io.fail(r, true);
  return io.commit();
}

namespace {
bool split_at_markers(const wxString& path, const wxString& head_name,
                      const wxString& tail_name, const wxString& split_marker,
                      const wxString& restart_marker, const split_placement& place,
                      bool& io_failed) {
  io_failed = false;
  if (split_marker.empty() || restart_marker.empty()) return false;
  if (!check_split_names(head_name, tail_name)) return false;
  io_failed = true;
  split_files io;
  io.place = &place;
  if (!io.open(path, head_name, tail_name)) return false;
  byte_reader in(io.src.get());
  byte_sink to_head = sink_into(*io.head);
  scan r = scan_past(in, utf8_of(split_marker), &to_head, no_limit);
  io_failed = r != scan::found && r != scan::missing && r != scan::short_input;
  if (r != scan::found) return io.settle(r, false, tr("Warning, Splitmarker 1 not found"));
  // Everything from the split marker through the restart marker is dropped.
  r = scan_past(in, utf8_of(restart_marker), nullptr, no_limit);
  io_failed = r != scan::found && r != scan::missing && r != scan::short_input;
  if (r != scan::found) return io.settle(r, false, tr("Warning, Restartmarker not found"));
  io_failed = true;
  r = copy_rest(in, sink_into(*io.tail));
  if (r != scan::found) return io.fail(r, true);
  return io.commit();
}
}  // namespace

bool split_file_at_markers(const wxString& path, const wxString& head_name,
                           const wxString& tail_name, const wxString& split_marker,
                           const wxString& restart_marker, const split_placement& place,
                           bool* broken) {
  bool io_failed = true;
  const bool ok = split_at_markers(path, head_name, tail_name, split_marker, restart_marker, place,
                                   io_failed);
  if (broken) *broken = !ok && io_failed;
  return ok;
}

bool find_delimiter_in_file(const wxString& path, const wxString& delimiter, uint32_t* end_offset,
                            int32_t limit) {
  if (end_offset) *end_offset = 0;
  const uint16_t n = static_cast<uint16_t>(delimiter.length());
  if (n == 0) {
    show_message(tr("Zero Terminator length - are you nuts?"), 3);
    return false;
  }
  std::string pat;
  for (uint16_t i = 0; i < n; ++i) {
    wxUint32 c = delimiter[i].GetValue();
    int b = c < 0x80 ? static_cast<int>(c) : std::wctob(static_cast<wint_t>(c));
    if (b == EOF) {
      info_box(tr("Error: Illegal symbol in delimiter\nAborting!"));
      return false;
    }
    pat += static_cast<char>(b);
  }
  file_ptr f(ward::open_file(path, "rb"));
  if (!f) {
    info_box(tr("could not open target file"));
    return false;
  }
  // The delimiter must end at or before offset limit (unsigned); the first
  // window is always compared.
  const uint32_t lim = static_cast<uint32_t>(limit);
  const uint64_t max_start = lim >= n ? lim - n : 0;
  byte_reader in(f.get());
  if (scan_past(in, pat, nullptr, max_start) != scan::found) return false;
  if (end_offset) *end_offset = static_cast<uint32_t>(in.offset());
  return true;
}

bool copy_file_from_offset(const wxString& source, const wxString& target, uint32_t offset) {
  return copy_from_offset(source, target, offset,
                          tr("Error\ncould not open file to read_truncate!\nDo Nothing."), true);
}

bool truncate_file_head(const wxString& path, int32_t count) {
  return copy_from_offset(path, path, static_cast<uint32_t>(count),
                          tr("Error\ncould not open file to truncate!\nDo Nothing."), false);
}
