// Changes of several files, all or nothing: staging, intent record, renames,
// and the start-up recovery.
#include "common/file_commit.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "common/files.h"
#include "common/messages.h"
#include "common/secure.h"
#include "common/text_scan.h"

namespace ward {

namespace {

// While this file exists a change is unsettled: commit refuses to start another, and
// recover_folder settles it at start-up.
const char* const kIntent = ".intent";
const char* const kStagePrefix = ".stage-";
// Left-overs of older versions and of the container writer's body file.
const char* const kOldStagePrefix = ".recode-";
const char* const kBodyPrefix = ".cph_body";

bool starts_with(const std::string& s, const char* prefix) {
  return s.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// Also UTF-8: any other name would become the empty name in the folder.
bool bare_name(const std::string& n) {
  if (n.empty() || n == "." || n == "..") return false;
  // A slash would lead out of the folder, and white space would split the name into two fields of
  // the intent record.
  for (char c : n)
    if (c == '/' || text_scan::is_white(c) || c == '\0') return false;
  return !wxString::FromUTF8(n.data(), n.size()).empty();
}

std::string utf8(const wxString& s) {
  const wxScopedCharBuffer b = s.utf8_str();
  return std::string(b.data(), b.length());
}

wxString in(const wxString& dir, const std::string& name) {
  return dir + wxT("/") + wxString::FromUTF8(name.c_str());
}

bool is_regular(const wxString& path) {
  struct stat st;
  // lstat does not follow symbolic links, so a link is not a regular file here even if it points
  // to one.
  return ::lstat(path_bytes(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool exists_any(const wxString& path) {
  struct stat st;
  return ::lstat(path_bytes(path).c_str(), &st) == 0;
}

// A new private file holding bytes, synced.
bool write_new(const wxString& path, const std::string& bytes) {
  // O_EXCL makes an existing name an error instead of overwriting it.
  const int fd = ::open(path_bytes(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::FILE* f = ::fdopen(fd, "wb");
  if (!f) {
    ::close(fd);
    return false;
  }
  // fflush has to come before fsync, which only covers data already handed to the kernel.
  bool ok = write_all(f, bytes.data(), bytes.size()) && std::fflush(f) == 0 && ::fsync(fd) == 0;
  // fclose stands first in the expression so that it also runs after a failed write.
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

// The backup of an existing target: a second link (no copy of the data).
bool link_backup(const wxString& target, const wxString& backup) {
  // The link keeps the old data reachable when a later rename puts the new file under the target's
  // name.
  if (::link(path_bytes(target).c_str(), path_bytes(backup).c_str()) == 0) return true;
  std::string bytes;  // file systems without hard links
  const bool ok = read_file(target, bytes) && write_new(backup, bytes);
  wipe(bytes);
  return ok;
}

// Removes a flat folder and everything in it.
void remove_tree(const wxString& dir) {
  const std::string d = path_bytes(dir);
  if (DIR* h = ::opendir(d.c_str())) {
    while (dirent* e = ::readdir(h)) {
      const std::string n = e->d_name;
      // Failures are ignored; a subfolder cannot be unlinked and would make the final rmdir fail,
      // leaving the folder in place.
      if (n != "." && n != "..") ::unlink((d + "/" + n).c_str());
    }
    ::closedir(h);
  }
  ::rmdir(d.c_str());
}

// A missing, irregular or unreadable file counts as no match. The bytes read are wiped again, as
// they may be the content of a secret file.
bool matches(const wxString& path, uint64_t size, uint64_t sum) {
  std::string bytes;
  if (!is_regular(path) || !read_file(path, bytes)) return false;
  const bool same = bytes.size() == size && commit_checksum(bytes) == sum;
  wipe(bytes);
  return same;
}

std::string hex64(uint64_t v) {
  // Sixteen digits and the terminator, which fits the 16-character limit read_intent puts on the
  // checksum.
  char b[17];
  std::snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(v));
  return b;
}

// ---- the intent record ----------------------------------------------------
//
//   "ward_intent: 1\n"
//   "stage: " staging folder name "\n"
//   "put: " staged size checksum target backup "\n"    (one per new file)
//   "remove: " target backup "\n"                       (one per removal)
//   "end\n"
// backup "-" when the target did not exist.

struct intent {
  std::string stage;
  struct item {
    // False means a removal; staged, size and sum then keep their defaults.
    bool put = false;
    // An empty backup means the target did not exist before the change.
    std::string staged, target, backup;
    uint64_t size = 0, sum = 0;
  };
  std::vector<item> items;
};

bool parse_number(const std::string& s, int base, uint64_t& v) {
  // The largest 64-bit value has 20 decimal digits.
  if (s.empty() || s.size() > 20) return false;
  char* end = nullptr;
  v = std::strtoull(s.c_str(), &end, base);
  return end && *end == '\0';
}

// Accepts a record only if all of it parses up to the final "end"; a cut or altered record is
// refused as a whole, so no half-read list of changes is ever carried out.
bool read_intent(const std::string& text, intent& out) {
  text_scan sc(text);
  const auto rule = overlong::refuse;
  std::string v;
  if (!sc.field("ward_intent:", 8, rule, v) || v != "1") return false;
  // The prefix is required because recovery deletes the named folder; a damaged record must not
  // point it at another one.
  if (!sc.field("stage:", 255, rule, out.stage) || !starts_with(out.stage, kStagePrefix) ||
      !bare_name(out.stage))
    return false;
  for (;;) {
    sc.ws();
    // Each keyword is tried from this same position, hence the seeks back to it.
    const std::size_t at = sc.pos();
    if (sc.lit("end")) {
      sc.ws();
      return sc.at_end();
    }
    sc.seek(at);
    intent::item it;
    std::string size, sum;
    if (sc.lit("put:")) {
      it.put = true;
      if (!sc.token(255, rule, it.staged) || !sc.token(20, rule, size) ||
          !sc.token(16, rule, sum) || !parse_number(size, 10, it.size) ||
          !parse_number(sum, 16, it.sum) || !bare_name(it.staged))
        return false;
    } else {
      sc.seek(at);
      if (!sc.lit("remove:")) return false;
    }
    if (!sc.token(255, rule, it.target) || !sc.token(255, rule, it.backup) ||
        !bare_name(it.target))
      return false;
    if (it.backup == "-") it.backup.clear();
    if (!it.backup.empty() && !bare_name(it.backup)) return false;
    out.items.push_back(it);
  }
}

// Finishes (forward) or undoes (back) the change of a record.  False when
// a step fails; the record then stays for the next start.
bool settle(const wxString& dir, const intent& rec, bool& forward) {
  const wxString stage = in(dir, rec.stage);
  // Going forward needs the new content of every put, either still staged or already under its
  // target. If the first of two puts was renamed and the second is still staged, both match and
  // the change is completed; if the second one's staged file is damaged, everything is undone.
  forward = true;
  for (const auto& it : rec.items) {
    // Removals need no stored content, so they have no say in the direction.
    if (!it.put) continue;
    if (!matches(in(stage, it.staged), it.size, it.sum) &&
        !matches(in(dir, it.target), it.size, it.sum))
      forward = false;
  }
  // A target that is no file (a folder, the staging folder) would stop the
  // steps half way: none is taken.
  for (const auto& it : rec.items) {
    const wxString target = in(dir, it.target);
    if (exists_any(target) && !is_regular(target)) return false;
  }
  bool ok = true;
  for (const auto& it : rec.items) {
    const wxString target = in(dir, it.target);
    // Steps done before the interruption are skipped: a staged file that has already moved to its
    // target is no longer in the staging folder.
    if (forward) {
      if (!it.put)
        ok = remove_file(target) && ok;
      else if (is_regular(in(stage, it.staged)))
        ok = rename_file(in(stage, it.staged), target) && ok;
    } else if (!it.backup.empty()) {
      // Restores a replaced as well as a removed file; a backup already moved back needs no second
      // rename.
      if (is_regular(in(stage, it.backup))) ok = rename_file(in(stage, it.backup), target) && ok;
    } else if (it.put && matches(target, it.size, it.sum)) {
      // Only a file with exactly the recorded content is deleted, so anything else now under that
      // name is left alone.
      ok = remove_file(target) && ok;
    }
  }
  sync_dir(dir);
  return ok;
}

}  // namespace

// 64-bit FNV-1a: XOR the byte in, then multiply modulo 2^64. The value is stored in intent
// records, so a changed formula would no longer match a record left by an earlier run.
uint64_t commit_checksum(const std::string& bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  return h;
}

// ---- file_commit ------------------------------------------------------------

file_commit::file_commit(const wxString& dir) : dir_(dir) {}

// Without a commit the staged files vanish and the targets stay as they were. A failed undo also
// sets committed_, to keep the staging folder for recovery.
file_commit::~file_commit() {
  if (!committed_) drop_staging();
}

// Created on first need, inside the target folder, so that files can be moved out of it by rename
// on the same file system.
bool file_commit::open_staging() {
  if (!stage_.empty()) return true;
  std::string tmpl = path_bytes(dir_ + wxT("/") + wxString::FromAscii(kStagePrefix) +
                                wxT("XXXXXX"));
  // mkdtemp replaces the X characters in tmpl with the name it chose, so tmpl is read back below.
  if (!::mkdtemp(&tmpl[0])) return false;
  stage_ = wxString(tmpl.c_str(), wxConvFile);
  return true;
}

void file_commit::drop_staging() {
  if (stage_.empty()) return;
  remove_tree(stage_);
  stage_.clear();
}

// Writes only to the staging folder; the target changes in commit. One failure is remembered in
// failed_ and makes commit refuse the whole set.
bool file_commit::put(const wxString& name, const std::string& bytes) {
  const std::string n = utf8(name);
  if (failed_ || !bare_name(n) || !open_staging()) {
    failed_ = true;
    return false;
  }
  entry e;
  e.target = n;
  // Numbered by position, so the third change, if it is a put, is staged as new-2 and names cannot
  // collide.
  e.staged = "new-" + std::to_string(entries_.size());
  e.size = bytes.size();
  e.sum = commit_checksum(bytes);
  if (!write_new(stage_ + wxT("/") + wxString::FromUTF8(e.staged.c_str()), bytes)) {
    failed_ = true;
    return false;
  }
  entries_.push_back(e);
  return true;
}

bool file_commit::remove(const wxString& name) {
  const std::string n = utf8(name);
  if (!bare_name(n)) {
    failed_ = true;
    return false;
  }
  entry e;
  e.target = n;
  // The empty staged name is what marks this entry as a removal.
  entries_.push_back(e);
  return true;
}

// The w- prefix keeps scratch files apart from the new- and old- names. They disappear with the
// staging folder, and an empty path reports failure.
wxString file_commit::scratch_path(const wxString& name) {
  if (!open_staging()) return wxString();
  return stage_ + wxT("/w-") + name;
}

// Takes back the first done entries, last one first; after a failure at entry 2, entries 1 and 0
// are undone.
void file_commit::undo(std::size_t done) {
  bool ok = true;
  for (std::size_t i = done; i-- > 0;) {
    const entry& e = entries_[i];
    const wxString target = in(dir_, e.target);
    // A backup goes back over its target; without one, a put had created the file, so it is
    // deleted. A removal without a backup changed nothing.
    if (!e.backup.empty())
      ok = rename_file(in(stage_, e.backup), target) && ok;
    else if (!e.staged.empty())
      ok = remove_file(target) && ok;
  }
  // The restored names must be on disk before the record goes, or a crash could leave a
  // half-changed folder with nothing to recover it from.
  sync_dir(dir_);
  if (!ok) {
    // The record and the staging folder stay: the next start rolls back.
    committed_ = true;
    return;
  }
  remove_file(in(dir_, kIntent));
  sync_dir(dir_);
}

// The intent record divides the work. Before it exists no target has been touched, and a crash
// leaves only a staging folder to clean up; once it exists, recovery can finish or undo the
// renames. An empty set succeeds without touching the folder.
bool file_commit::commit() {
  if (failed_) return false;
  if (entries_.empty()) return true;
  // An earlier change whose undo failed waits for the start-up recovery.
  if (exists_any(in(dir_, kIntent)) || !open_staging()) return false;
  // Backups of the files about to be replaced or removed.
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    entry& e = entries_[i];
    const wxString target = in(dir_, e.target);
    // No backup is made for a target that does not exist, which the record shows as "-".
    if (!exists_any(target)) continue;
    e.backup = "old-" + std::to_string(i);
    if (!is_regular(target) || !link_backup(target, in(stage_, e.backup))) return false;
  }
  // The staged files and backups need durable names before a record refers to them.
  sync_dir(stage_);

  // Only the folder's last path part is stored, as read_intent accepts bare names alone.
  std::string text = "ward_intent: 1\nstage: " + utf8(stage_.AfterLast(wxT('/'))) + "\n";
  // A first change that puts 5 bytes over an existing file a is written as put:, new-0, 5, the
  // 16-digit checksum, a and old-0, separated by blanks.
  for (const entry& e : entries_) {
    const std::string backup = e.backup.empty() ? std::string("-") : e.backup;
    if (e.staged.empty())
      text += "remove: " + e.target + " " + backup + "\n";
    else
      text += "put: " + e.staged + " " + std::to_string(e.size) + " " + hex64(e.sum) + " " +
              e.target + " " + backup + "\n";
  }
  text += "end\n";
  {
    atomic_file rec(in(dir_, kIntent));
    if (!rec.ok() || !rec.write(text) || !rec.commit()) return false;
  }
  // The record must be durable before the first target changes.
  sync_dir(dir_);

  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const entry& e = entries_[i];
    const wxString target = in(dir_, e.target);
    const bool ok = e.staged.empty() ? remove_file(target)
                                     : rename_file(in(stage_, e.staged), target);
    if (!ok) {
      // Entry i itself did not take effect, so only the entries before it are undone.
      undo(i);
      return false;
    }
  }
  // The order matters: new names reach the disk first, then the staging folder goes, and the
  // record last. After a crash in between, the new files match under their targets and settle goes
  // forward.
  sync_dir(dir_);
  committed_ = true;
  drop_staging();
  remove_file(in(dir_, kIntent));
  sync_dir(dir_);
  return true;
}

// ---- start-up ---------------------------------------------------------------

bool recover_folder(const wxString& dir) {
  // Has to run before any file_commit is at work in this folder, because the clean-up at the end
  // deletes every staging folder it finds, even one in use.
  const wxString record = in(dir, kIntent);
  if (exists_any(record)) {
    std::string text;
    intent rec;
    if (!read_file(record, text, 1u << 20) || !read_intent(text, rec)) {
      info_box(tr("An interrupted change of the secret files\ncannot be read:\n") + record +
               tr("\nNothing was touched; start-up stops."));
      // Returning here also skips the clean-up, which would delete the staging folder that the
      // record still needs.
      return false;
    }
    bool forward = true;
    // settle sets forward before it attempts any step, so the message can name the direction even
    // when it fails.
    if (!settle(dir, rec, forward)) {
      info_box(tr("An interrupted change of the secret files\ncould not be ") +
               (forward ? tr("completed") : tr("undone")) + tr(":\n") + record +
               tr("\nstart-up stops."));
      return false;
    }
    // The record is deleted only after settle succeeded; from then on the backups are no longer
    // needed.
    remove_tree(in(dir, rec.stage));
    remove_file(record);
    sync_dir(dir);
    show_message(forward ? tr("An interrupted change of the secret files\nwas completed.")
                         : tr("An interrupted change of the secret files\nwas undone: every "
                              "file is as it was before it."),
                 5);
  }
  // Left-overs: staging folders and temporary files.
  const std::string d = path_bytes(dir);
  // Names are collected first so that the folder is not changed while it is being read.
  std::vector<std::string> names;
  if (DIR* h = ::opendir(d.c_str())) {
    while (dirent* e = ::readdir(h)) names.push_back(e->d_name);
    ::closedir(h);
  }
  for (const std::string& n : names) {
    const wxString p = in(dir, n);
    struct stat st;
    if (::lstat((d + "/" + n).c_str(), &st) != 0) continue;
    // Type and name must both fit: a folder with a staging prefix, or a regular file with a
    // temporary name. Symbolic links are neither, as lstat reports the link itself.
    if (S_ISDIR(st.st_mode) && (starts_with(n, kStagePrefix) || starts_with(n, kOldStagePrefix)))
      remove_tree(p);
    else if (S_ISREG(st.st_mode) && (is_atomic_temp_name(n) || starts_with(n, kBodyPrefix)))
      ::unlink((d + "/" + n).c_str());
  }
  sync_dir(dir);
  return true;
}

}  // namespace ward
