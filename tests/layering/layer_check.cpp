/*
 * Checks the source tree under src/ against the layer table in src/layers.txt and the CMake files,
 * and returns each broken rule as one line of text. A single pass collects the file list, the
 * subsystem folders, the table rows and the CMake targets, then gives each code file an owning
 * library or program. The include and link checks compare these owners with the uses in the table,
 * and the includes found on the way feed the last two checks. The steps share their results
 * through the checker's maps, so their order in run() matters. Faults are gathered and the check
 * goes on, so one call can report many.
 */
#include "layering/layer_check.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace ward::layering {

namespace {

// The toolkit headers of wxBase: all that engine code may include of it.
const std::set<std::string> wx_base_headers = {
    "afterstd.h",  "anystr.h",     "app.h",       "apptrait.h",  "archive.h",   "arrstr.h",
    "atomic.h",    "base64.h",     "beforestd.h", "buffer.h",    "build.h",     "chartype.h",
    "chkconf.h",   "clntdata.h",   "cmdargs.h",   "cmdline.h",   "confbase.h",  "config.h",
    "convauto.h",  "cpp.h",        "crt.h",       "datetime.h",  "datstrm.h",   "debug.h",
    "defs.h",      "dir.h",        "dlimpexp.h",  "dynarray.h",  "dynlib.h",    "dynload.h",
    "encconv.h",   "event.h",      "eventfilter.h", "evtloop.h", "except.h",    "features.h",
    "ffile.h",     "file.h",       "fileconf.h",  "filefn.h",    "filename.h",  "filesys.h",
    "fontenc.h",   "hash.h",       "hashmap.h",   "hashset.h",   "init.h",      "intl.h",
    "iosfwrap.h",  "ioswrap.h",    "language.h",  "list.h",      "log.h",       "longlong.h",
    "math.h",      "memconf.h",    "memory.h",    "memtext.h",   "mimetype.h",  "module.h",
    "msgout.h",    "mstream.h",    "object.h",    "platform.h",  "platinfo.h",  "process.h",
    "ptr_scpd.h",  "ptr_shrd.h",   "recguard.h",  "regex.h",     "rtti.h",      "scopedarray.h",
    "scopedptr.h", "scopeguard.h", "sharedptr.h", "snglinst.h",  "sstream.h",   "stack.h",
    "stackwalk.h", "stdpaths.h",   "stdstream.h", "stopwatch.h", "strconv.h",   "stream.h",
    "string.h",    "stringimpl.h", "stringops.h", "strvararg.h", "sysopt.h",    "tarstrm.h",
    "textbuf.h",   "textfile.h",   "thread.h",    "time.h",      "timer.h",     "tls.h",
    "tokenzr.h",   "tracker.h",    "translation.h", "txtstrm.h", "typeinfo.h",  "types.h",
    "uri.h",       "ustring.h",    "utils.h",     "variant.h",   "vector.h",    "version.h",
    "versioninfo.h", "volume.h",   "weakref.h",   "wfstream.h",  "wxchar.h",    "wxcrt.h",
    "wxcrtbase.h", "wxcrtvararg.h", "xlocale.h",  "zipstrm.h",   "zstream.h"};

// Extensions are compared with their dot and in exact case. Files with other endings are left out
// of the ownership and include checks.
const std::set<std::string> code_extensions = {".cpp", ".c", ".cc", ".h", ".hpp", ".inc"};
// The part of code_extensions that must stand in a file list to be built. The rest (.h, .hpp,
// .inc) may get an owner from a neighbouring source or from the folder instead.
const std::set<std::string> source_extensions = {".cpp", ".c", ".cc"};

// One accepted line of src/layers.txt. uses keeps just the names that had a row above this one; an
// unknown name is reported while reading and dropped, so later lookups of a use find its row.
struct row {
  std::string library;
  std::string folder;
  int layer = 0;
  std::vector<std::string> uses;
};

// A library or program defined in a CMakeLists.txt under src/.
struct unit {
  std::string name;
  std::string dir;  // relative to src/
  // Set for add_executable. Programs need no row in the table, may use any library, and may not be
  // used by another unit.
  bool program = false;
  bool gui_only = false;             // defined under if(WARD_GUI)
  std::vector<std::string> links;    // LIBS and target_link_libraries
};

// name is in lower case, since CMake ignores case in command names; args keep their case and have
// lost their quotes.
struct command {
  std::string name;
  std::vector<std::string> args;
};

// Compares whole path parts, so "keys/ui" and "keys/ui/dialogs" count as ui folders while "guide"
// or "build" do not.
bool is_ui_dir(const std::string& dir) {
  std::istringstream in(dir);
  for (std::string part; std::getline(in, part, '/');)
    if (part == "ui") return true;
  return false;
}

// Gives an empty string for a path without a slash. "src/keys/key_store.h" gives "src/keys", and
// "src/CMakeLists.txt" gives "src", a case that callers cutting off "src/" must leave out first.
std::string parent_of(const std::string& rel) {
  auto slash = rel.rfind('/');
  return slash == std::string::npos ? std::string() : rel.substr(0, slash);
}

// Cuts at the last dot: "keys/key_store.h" gives "keys/key_store", to which assign_owners adds
// each source extension in turn.
std::string stem_path(const std::string& rel) {
  auto dot = rel.rfind('.');
  return dot == std::string::npos ? rel : rel.substr(0, dot);
}

std::string extension(const std::string& rel) {
  auto dot = rel.rfind('.');
  return dot == std::string::npos ? std::string() : rel.substr(dot);
}

// Commands of a CMake file in order, comments dropped, quotes removed.
std::vector<command> parse_cmake(const std::string& text) {
  // The first pass removes comments line by line. A # inside quotes is kept, so the value in set(X
  // "a#b") # note stays whole and just the note goes. The quote state starts afresh on each line.
  std::string clean;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    bool quoted = false;
    for (char c : line) {
      if (c == '"') quoted = !quoted;
      if (c == '#' && !quoted) break;
      clean += c;
    }
    // The newline keeps the last word of one line apart from the first word of the next once the
    // text is split into arguments.
    clean += '\n';
  }
  std::vector<command> out;
  std::size_t i = 0;
  while (i < clean.size()) {
    if (!(std::isalpha(static_cast<unsigned char>(clean[i])) || clean[i] == '_')) {
      ++i;
      continue;
    }
    std::size_t start = i;
    while (i < clean.size() && (std::isalnum(static_cast<unsigned char>(clean[i])) || clean[i] == '_'))
      ++i;
    std::string name = clean.substr(start, i - start);
    std::size_t j = i;
    while (j < clean.size() && (clean[j] == ' ' || clean[j] == '\t')) ++j;
    // A word without an opening parenthesis after it is no command. i already stands behind that
    // word, so going on here cannot loop.
    if (j >= clean.size() || clean[j] != '(') continue;
    // Depth counting finds the parenthesis that closes the command itself. In if(A AND (B OR C))
    // depth goes 1, 2, 1, 0 and the body is "A AND (B OR C)". If none closes, k ends at the text's
    // size and the body is all that is left.
    int depth = 0;
    std::size_t k = j;
    for (; k < clean.size(); ++k) {
      if (clean[k] == '(') ++depth;
      if (clean[k] == ')' && --depth == 0) break;
    }
    std::string body = clean.substr(j + 1, k - j - 1);
    command cmd{name, {}};
    std::transform(cmd.name.begin(), cmd.name.end(), cmd.name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::istringstream words(body);
    for (std::string w; words >> w;) {
      // Quotes go after splitting at white space, so a quoted text with spaces becomes several
      // arguments, and an empty "" leaves none.
      w.erase(std::remove(w.begin(), w.end(), '"'), w.end());
      if (!w.empty()) cmd.args.push_back(w);
    }
    out.push_back(std::move(cmd));
    i = k + 1;
  }
  return out;
}

// Holds the state of one check. Nothing is reset between steps, so an object serves for one run()
// only.
class checker {
 public:
  // planted is kept by reference, so the caller's map must outlive the checker.
  checker(fs::path root, const planted_lines& planted) : root_(std::move(root)), planted_(planted) {}

  std::vector<std::string> run() {
    list_files();
    read_subsystems();
    read_table();
    // src/CMakeLists.txt is left out because read_cmake cuts four characters from the parent path
    // and "src" has just three. The set gives the files in path order, so a target used in one
    // file must be defined earlier in it or in a file that sorts before it.
    for (const auto& f : files_)
      if (fs::path(f).filename() == "CMakeLists.txt" && parent_of(f) != "src") read_cmake(f);
    check_subfolders_added();
    check_table_against_units();
    assign_owners();
    check_includes();
    check_links();
    check_uses_are_direct();
    check_folder_floors();
    return faults_;
  }

 private:
  fs::path root_;
  const planted_lines& planted_;
  std::vector<std::string> faults_;
  std::set<std::string> files_;  // relative to root, under src/
  std::vector<std::string> subsystems_;
  std::vector<row> rows_;
  // Holds an index into rows_ and not a pointer, because rows_ may move its elements as it grows.
  std::map<std::string, std::size_t> row_of_;
  std::map<std::string, unit> units_;
  std::map<std::string, std::string> listed_;  // file (relative to src/) -> unit
  std::map<std::string, std::string> owner_;   // file (relative to src/) -> unit
  // These paths start with "src/" so that they can be looked up straight from files_, unlike the
  // keys of listed_ and owner_.
  std::set<std::string> added_;                // CMakeLists.txt named by add_subdirectory

  void fault(std::string text) { faults_.push_back(std::move(text)); }

  // A planted path counts as a file even when the disk has none.
  bool exists(const std::string& rel) const {
    return files_.count(rel) || planted_.count(rel) || fs::exists(root_ / rel);
  }

  // A missing file reads as empty text. Planted lines go behind the real ones, so the line numbers
  // in faults still fit the file on disk: planted after 10 lines, the first one is number 11.
  std::string read(const std::string& rel) const {
    std::ifstream in(root_ / rel, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string out = text.str();
    auto p = planted_.find(rel);
    if (p != planted_.end()) {
      if (!out.empty() && out.back() != '\n') out += '\n';
      out += p->second;
      if (out.back() != '\n') out += '\n';
    }
    return out;
  }

  void list_files() {
    const fs::path src = root_ / "src";
    if (fs::is_directory(src)) {
      for (const auto& e : fs::recursive_directory_iterator(src)) {
        if (!e.is_regular_file()) continue;
        // The generic form has forward slashes on every platform, which the "src/" prefix tests
        // and the cuts by position rely on.
        std::string rel = fs::relative(e.path(), root_).generic_string();
        if (code_extensions.count(extension(rel)) || e.path().filename() == "CMakeLists.txt")
          files_.insert(rel);
      }
    }
    for (const auto& p : planted_)
      if (p.first.rfind("src/", 0) == 0) files_.insert(p.first);
  }

  void read_subsystems() {
    // args[0] is the variable's name and the rest are the folders in order. assign replaces the
    // list, so a later set of the same variable wins.
    for (const auto& cmd : parse_cmake(read("CMakeLists.txt")))
      if (cmd.name == "set" && !cmd.args.empty() && cmd.args[0] == "WARD_SUBSYSTEMS")
        subsystems_.assign(cmd.args.begin() + 1, cmd.args.end());
    if (subsystems_.empty()) fault("CMakeLists.txt sets no WARD_SUBSYSTEMS");
    std::set<std::string> listed(subsystems_.begin(), subsystems_.end());
    for (const auto& s : subsystems_)
      if (!exists("src/" + s + "/CMakeLists.txt"))
        fault("WARD_SUBSYSTEMS names " + s + ", but src/" + s + "/CMakeLists.txt does not exist");
    for (const auto& f : files_) {
      // "src" itself must be skipped before substr(4), which would throw on a string of three
      // characters.
      if (fs::path(f).filename() != "CMakeLists.txt" || parent_of(f) == "src") continue;
      std::string dir = parent_of(f).substr(4);  // past "src/"
      // Judges just the folders directly under src/. Deeper ones are left to
      // check_subfolders_added.
      if (dir.find('/') == std::string::npos && !listed.count(dir))
        fault("src/" + dir + " is not in WARD_SUBSYSTEMS (CMakeLists.txt): it is not built");
    }
  }

  void read_table() {
    std::istringstream in(read("src/layers.txt"));
    int number = 0;
    for (std::string line; std::getline(in, line);) {
      ++number;
      std::string where = "src/layers.txt:" + std::to_string(number);
      auto hash = line.find('#');
      if (hash != std::string::npos) line.erase(hash);
      std::istringstream words(line);
      std::vector<std::string> w;
      for (std::string x; words >> x;) w.push_back(x);
      if (w.empty()) continue;
      // The digits test comes before std::stoi, which would throw on a word such as "x". A library
      // without uses still needs the fourth word "-".
      if (w.size() < 4 || w[0].rfind("ward_", 0) != 0 ||
          w[2].find_first_not_of("0123456789") != std::string::npos) {
        fault(where + ": a row is: library folder layer uses... (uses \"-\" for none)");
        continue;
      }
      row r{w[0], w[1], std::stoi(w[2]), {}};
      // Equal layers may follow each other; only a drop is reported, for example a row of layer 1
      // after one of layer 2. The row is kept all the same, so the checks that follow still know
      // the library.
      if (!rows_.empty() && r.layer < rows_.back().layer)
        fault(where + ": " + r.library + " (layer " + std::to_string(r.layer) + ") stands below " +
              rows_.back().library + " (layer " + std::to_string(rows_.back().layer) +
              "): rows go lowest first");
      // The first row stays in force and the second is dropped whole, its uses included.
      if (row_of_.count(r.library)) {
        fault(where + ": " + r.library + " has a second row");
        continue;
      }
      // A nested folder counts by its first part: "keys/ui" is looked up as "keys".
      const std::string sub = r.folder.substr(0, r.folder.find('/'));
      if (std::find(subsystems_.begin(), subsystems_.end(), sub) == subsystems_.end())
        fault(where + ": " + r.library + " stands in " + r.folder + ", which is no folder of WARD_SUBSYSTEMS");
      // Only rows above count, so the uses never close a cycle.
      for (std::size_t i = 3; i < w.size(); ++i) {
        const std::string& u = w[i];
        if (u == "-") continue;
        auto used = row_of_.find(u);
        if (used == row_of_.end()) {
          fault(where + ": " + r.library + " uses " + u + ", which has no row above it");
          continue;
        }
        // The use is kept even if one of the two tests below reports it, so an include of that
        // library is not reported a second time as missing from the row.
        r.uses.push_back(u);
        const row& ur = rows_[used->second];
        // A use must stand strictly lower: a row of layer 3 may name layer 2, but not another of
        // layer 3.
        if (ur.layer >= r.layer)
          fault(where + ": " + r.library + " (layer " + std::to_string(r.layer) + ") uses " + u +
                " of layer " + std::to_string(ur.layer) + ": a library uses only lower layers");
        if (is_ui_dir(ur.folder) && !is_ui_dir(r.folder))
          fault(where + ": " + r.library + " is engine code and uses " + u + " of a ui/ folder");
      }
      // Entered after the uses are read, so a row that names itself finds no row and is reported.
      // The index is taken before push_back and therefore points at the new element.
      row_of_[r.library] = rows_.size();
      rows_.push_back(std::move(r));
    }
  }

  // A file argument of a CMake command, relative to src/; empty for files
  // outside src/ and for expressions.
  static std::string resolve(const std::string& dir, const std::string& arg) {
    const std::string cur = "${CMAKE_CURRENT_SOURCE_DIR}/";
    const std::string top = "${CMAKE_SOURCE_DIR}/src/";
    std::string rel;
    // Both known prefixes hold "${" themselves and must be tried before the general test for
    // expressions, or their files would be dropped.
    if (arg.rfind(cur, 0) == 0)
      rel = dir + "/" + arg.substr(cur.size());
    else if (arg.rfind(top, 0) == 0)
      rel = arg.substr(top.size());
    else if (arg.find("${") != std::string::npos || arg.find("$<") != std::string::npos)
      return {};
    else
      rel = dir + "/" + arg;
    // Normalising gives a file one spelling whichever folder lists it: in "keys", the argument
    // "../common/secure.cpp" becomes "common/secure.cpp". Lookups in listed_ depend on this.
    return fs::path(rel).lexically_normal().generic_string();
  }

  void add_source(const std::string& unit_name, const std::string& dir, const std::string& arg,
                  const std::string& where) {
    std::string rel = resolve(dir, arg);
    if (rel.empty() || !code_extensions.count(extension(rel))) return;
    if (!exists("src/" + rel)) {
      fault(where + ": " + unit_name + " lists " + arg + ", which does not exist");
      return;
    }
    // emplace leaves an existing entry alone, so the first unit to list a file stays its owner.
    // The same unit may list it twice without a fault.
    auto [it, fresh] = listed_.emplace(rel, unit_name);
    if (!fresh && it->second != unit_name)
      fault("src/" + rel + " is listed by both " + it->second + " and " + unit_name);
  }

  void read_cmake(const std::string& file) {
    const std::string dir = parent_of(file).substr(4);
    // A stack of the if() conditions open at this point. A target is marked gui_only when WARD_GUI
    // occurs in one of them, at whatever depth.
    std::vector<std::string> conditions;
    auto gui_only = [&] {
      return std::any_of(conditions.begin(), conditions.end(),
                         [](const std::string& c) { return c.find("WARD_GUI") != std::string::npos; });
    };
    for (const auto& cmd : parse_cmake(read(file))) {
      const auto& a = cmd.args;
      std::string joined;
      for (const auto& x : a) joined += x + " ";
      if (cmd.name == "if") {
        conditions.push_back(joined);
        // An argument that is exactly EXISTS or TARGET was found, so joined is not empty and its
        // trailing space can be cut for the message.
        if (std::count(a.begin(), a.end(), "EXISTS") || std::count(a.begin(), a.end(), "TARGET"))
          fault(file + ": if(" + joined.substr(0, joined.size() - 1) +
                "): folders and files are listed, never probed");
        continue;
      }
      if (cmd.name == "endif") {
        if (!conditions.empty()) conditions.pop_back();
        continue;
      }
      if (cmd.name == "file" && !a.empty() && a[0].rfind("GLOB", 0) == 0) {
        fault(file + ": file(" + a[0] + "): every library lists its files");
        continue;
      }
      if (cmd.name == "add_subdirectory" && !a.empty()) {
        std::string sub = resolve(dir, a[0]);
        if (!sub.empty() && !exists("src/" + sub + "/CMakeLists.txt"))
          fault(file + ": add_subdirectory(" + a[0] + ") names no folder with a CMakeLists.txt");
        added_.insert("src/" + sub + "/CMakeLists.txt");
        continue;
      }
      const bool lib = cmd.name == "ward_library" || cmd.name == "add_library";
      if ((lib || cmd.name == "add_executable") && !a.empty()) {
        // The reference stays valid while more units are added, since std::map does not move its
        // elements.
        unit& u = units_[a[0]];
        u.name = a[0];
        u.dir = dir;
        u.program = !lib;
        u.gui_only = gui_only();
        // Arguments count as sources until LIBS appears. ward_library(ward_a SOURCES a.cpp LIBS
        // ward_b) hands a.cpp to add_source and puts ward_b in links.
        bool in_libs = false;
        for (std::size_t i = 1; i < a.size(); ++i) {
          const std::string& x = a[i];
          if (x == "SOURCES") { in_libs = false; continue; }
          if (x == "LIBS" && cmd.name == "ward_library") { in_libs = true; continue; }
          if (x == "STATIC" || x == "SHARED" || x == "OBJECT" || x == "EXCLUDE_FROM_ALL") continue;
          if (in_libs)
            u.links.push_back(x);
          else
            add_source(u.name, dir, x, file);
        }
        continue;
      }
      // Paths in target_sources are resolved against the folder of the file that makes the call,
      // which need not be the folder where the target was defined.
      if ((cmd.name == "target_link_libraries" || cmd.name == "target_sources") && !a.empty()) {
        auto it = units_.find(a[0]);
        if (it == units_.end()) {
          fault(file + ": " + cmd.name + "(" + a[0] + " ...) names no target defined before it in src/");
          continue;
        }
        for (std::size_t i = 1; i < a.size(); ++i) {
          const std::string& x = a[i];
          if (x == "PUBLIC" || x == "PRIVATE" || x == "INTERFACE") continue;
          if (cmd.name == "target_sources")
            add_source(a[0], dir, x, file);
          else
            it->second.links.push_back(x);
        }
      }
    }
  }

  // Every CMakeLists.txt below a subsystem folder is added by its parent.
  void check_subfolders_added() {
    for (const auto& f : files_) {
      if (fs::path(f).filename() != "CMakeLists.txt") continue;
      const std::string dir = parent_of(f);
      // Two slashes mean a folder below a subsystem: "src/keys/ui" has two and is checked,
      // "src/keys" has one and is covered by WARD_SUBSYSTEMS.
      if (std::count(dir.begin(), dir.end(), '/') < 2 || added_.count(f)) continue;
      fault(f + " is added by no add_subdirectory in " + parent_of(dir) + "/CMakeLists.txt");
    }
  }

  // Works in both directions: a library needs a row with the folder it is built in, and a row
  // needs a library that is built.
  void check_table_against_units() {
    for (const auto& [name, u] : units_) {
      if (u.program) continue;
      auto r = row_of_.find(name);
      if (r == row_of_.end()) {
        fault(name + " (src/" + u.dir + ") has no row in src/layers.txt");
        continue;
      }
      const row& tr = rows_[r->second];
      if (tr.folder != u.dir)
        fault(name + " is built in src/" + u.dir + ", but its row says " + tr.folder);
      if (u.gui_only && !is_ui_dir(u.dir))
        fault(name + " is built only with WARD_GUI, but src/" + u.dir + " is no ui/ folder");
    }
    for (const auto& r : rows_)
      if (!units_.count(r.library) || units_.at(r.library).program)
        fault("src/layers.txt: " + r.library + " is built nowhere in src/");
  }

  // Tries the rules from the most certain to the least: the file's own listing, a listed source
  // with the same stem, then the only library of the folder. A file that fits none is reported and
  // gets no owner, so its includes are not examined.
  void assign_owners() {
    std::map<std::string, std::set<std::string>> libs_in_dir;
    for (const auto& [name, u] : units_)
      if (!u.program) libs_in_dir[u.dir].insert(name);
    for (const auto& f : files_) {
      if (!code_extensions.count(extension(f))) continue;
      const std::string rel = f.substr(4);
      auto l = listed_.find(rel);
      if (l != listed_.end()) {
        owner_[rel] = l->second;
        continue;
      }
      if (source_extensions.count(extension(rel))) {
        fault(f + " is in no library's file list: it is not built");
        continue;
      }
      std::string by_stem;
      // With key_store.cpp listed by ward_keys, key_store.h beside it goes to ward_keys too. If
      // sources with several extensions share the stem, the last match in set order decides.
      for (const auto& ext : source_extensions) {
        auto s = listed_.find(stem_path(rel) + ext);
        if (s != listed_.end()) by_stem = s->second;
      }
      if (!by_stem.empty()) {
        owner_[rel] = by_stem;
        continue;
      }
      // Only libraries are counted here, so a program built in the same folder does not make the
      // choice unclear.
      const auto& in_dir = libs_in_dir[parent_of(rel)];
      if (in_dir.size() == 1) {
        owner_[rel] = *in_dir.begin();
        continue;
      }
      fault(f + " has no source of its name and its folder holds " +
            (in_dir.empty() ? std::string("no library") : std::string("several libraries")) +
            ": list it in its library's SOURCES");
    }
  }

  // Libraries that name may include: the uses its row names, no more.
  std::set<std::string> allowed(const std::string& name) const {
    auto r = row_of_.find(name);
    if (r == row_of_.end()) return {};
    return {rows_[r->second].uses.begin(), rows_[r->second].uses.end()};
  }
  // Libraries that name reaches through its uses and theirs: what it links.
  const std::set<std::string>& reached(const std::string& name) {
    // Results are remembered in reached_, so the table must be complete before the first call. The
    // recursion ends because a row's uses all stand above it.
    auto hit = reached_.find(name);
    if (hit != reached_.end()) return hit->second;
    std::set<std::string> out;
    for (const auto& u : allowed(name)) {
      out.insert(u);
      const auto& more = reached(u);
      out.insert(more.begin(), more.end());
    }
    return reached_[name] = std::move(out);
  }
  std::map<std::string, std::set<std::string>> reached_;
  std::map<std::string, std::set<std::string>> included_;  // library -> libraries it includes
  // folder -> folder it includes -> the first such include
  std::map<std::string, std::map<std::string, std::string>> folder_edges_;

  bool is_program(const std::string& name) const {
    auto u = units_.find(name);
    return u != units_.end() && u->second.program;
  }

  // user may name used when it is itself, a program, or in its set (its
  // direct uses for includes, all it reaches for links).
  bool may_name(const std::string& user, const std::string& used, bool reaching) {
    if (user == used) return true;
    // Tested before the next line, so that one program cannot use another either.
    if (is_program(used)) return false;
    if (is_program(user)) return true;
    return (reaching ? reached(user) : allowed(user)).count(used) > 0;
  }
  bool may_use(const std::string& user, const std::string& used) { return may_name(user, used, false); }
  bool may_link(const std::string& user, const std::string& used) { return may_name(user, used, true); }

  void check_includes() {
    // Only white space may come before the #, so an include behind // is not matched.
    static const std::regex quoted(R"(^\s*#\s*include\s*"([^"]+)\")");
    static const std::regex toolkit(R"(^\s*#\s*include\s*<wx/([^>]+)>)");
    for (const auto& [rel, owner] : owner_) {
      std::istringstream in(read("src/" + rel));
      int number = 0;
      for (std::string line; std::getline(in, line);) {
        ++number;
        const std::string where = "src/" + rel + ":" + std::to_string(number);
        std::smatch m;
        if (std::regex_search(line, m, toolkit)) {
          if (!is_ui_dir(parent_of(rel)) && !wx_base_headers.count(m[1].str()))
            fault(where + " includes <wx/" + m[1].str() +
                  ">, a window header, outside a ui/ folder");
          continue;
        }
        if (!std::regex_search(line, m, quoted)) continue;
        // The path is taken from src/, not from the including file's folder: "key_store.h" in a
        // file of src/keys is looked up as src/key_store.h and reported if that does not exist.
        const std::string target = fs::path(m[1].str()).lexically_normal().generic_string();
        if (!exists("src/" + target)) {
          fault(where + " includes \"" + target + "\", which is no file under src/");
          continue;
        }
        const std::string from_dir = parent_of(rel), to_dir = parent_of(target);
        // Only the first include between two folders is kept, as the example shown in messages. It
        // is noted before the owner is looked up, so headers without an owner count for the folder
        // order too.
        if (from_dir != to_dir && !folder_edges_[from_dir].count(to_dir))
          folder_edges_[from_dir][to_dir] = where + " includes \"" + target + "\"";
        auto o = owner_.find(target);
        if (o == owner_.end()) continue;  // reported with its owner
        // Noted even when the include is not allowed. check_uses_are_direct reads this set
        // afterwards and would call every use unneeded if it ran first.
        included_[owner].insert(o->second);
        if (!may_use(owner, o->second)) {
          // Chooses the wording. If ward_a uses ward_b and ward_b uses ward_c, a ward_c header in
          // ward_a is still a fault, but the text says that the row reaches it through another.
          std::string why = reached(owner).count(o->second)
                                ? " directly (its row reaches it only through another row)"
                                : "";
          fault(where + " includes \"" + target + "\": " + owner + " may not use " + o->second + why);
        }
      }
    }
  }

  void check_links() {
    for (const auto& [name, u] : units_) {
      for (const auto& l : u.links) {
        if (l == "ward_wxgui") {
          if (!is_ui_dir(u.dir)) fault(name + " links ward_wxgui outside a ui/ folder");
          continue;
        }
        // A library of src/ without a row also passes here; check_table_against_units has reported
        // it already.
        if (!row_of_.count(l) && !is_program(l)) continue;  // an outside library
        if (!may_link(name, l)) fault(name + " links " + l + ", which the table does not let it use");
      }
    }
  }

  // A row names only what its library includes.
  void check_uses_are_direct() {
    for (const auto& r : rows_) {
      // A library that is built nowhere has no includes to compare and already has its own fault.
      if (!units_.count(r.library)) continue;
      for (const auto& u : r.uses)
        if (!included_[r.library].count(u))
          fault("src/layers.txt: " + r.library + " uses " + u + ", but includes none of its headers");
    }
  }

  // Folders (each ui/ one of its own) stand as floors: no chain of includes
  // between folders leads back to where it started.
  void check_folder_floors() {
    // A depth-first walk. Meeting a folder in state 1 closes a loop, while a folder in state 2 is
    // known to lead to none and is not walked again.
    std::map<std::string, int> state;  // 0 new, 1 on the path, 2 done
    std::vector<std::string> path;
    std::function<bool(const std::string&)> visit = [&](const std::string& dir) {
      state[dir] = 1;
      path.push_back(dir);
      // Looking up a folder without includes adds an empty entry to folder_edges_, even while the
      // loops here and below run over it. std::map keeps iterators valid when it grows.
      for (const auto& [next, where] : folder_edges_[dir]) {
        if (state[next] == 1) {
          std::string loop;
          // The loop starts at the folder met again, not at the start of the walk: for a -> b -> c
          // -> b the message shows src/b -> src/c -> src/b.
          auto start = std::find(path.begin(), path.end(), next);
          for (auto it = start; it != path.end(); ++it) loop += "src/" + *it + " -> ";
          fault("folders include each other: " + loop + "src/" + next + " (" + where + ")");
          return true;
        }
        if (state[next] == 0 && visit(next)) return true;
      }
      path.pop_back();
      state[dir] = 2;
      return false;
    };
    // The first loop found ends the whole check, so one is reported per run and the order of
    // WARD_SUBSYSTEMS is not judged while a loop stands.
    for (const auto& [dir, edges] : folder_edges_)
      if (state[dir] == 0 && visit(dir)) return;
    // WARD_SUBSYSTEMS names the engine floors bottom first (a ui/ folder
    // comes with its folder and may stand above later ones).
    std::map<std::string, std::size_t> place;
    for (std::size_t i = 0; i < subsystems_.size(); ++i) place[subsystems_[i]] = i;
    auto top_folder = [](const std::string& dir) { return dir.substr(0, dir.find('/')); };
    for (const auto& [dir, edges] : folder_edges_)
      for (const auto& [next, where] : edges) {
        if (is_ui_dir(dir) || is_ui_dir(next)) continue;
        auto a = place.find(top_folder(dir)), b = place.find(top_folder(next));
        // With the list "common keys", common has place 0 and keys 1, so an include from common
        // into keys is reported. Two folders under the same subsystem have equal places and pass.
        if (a != place.end() && b != place.end() && b->second > a->second)
          fault("WARD_SUBSYSTEMS (CMakeLists.txt) names " + top_folder(next) + " after " + top_folder(dir) +
                ", which includes it (" + where + "): folders go bottom first");
      }
  }
};

}  // namespace

// The keys of planted are paths relative to root, and nothing is written to disk. An empty result
// means that no rule was broken; a root without the expected files gives faults, not an empty
// list.
std::vector<std::string> check_tree(const fs::path& root, const planted_lines& planted) {
  return checker(root, planted).run();
}

}  // namespace ward::layering
