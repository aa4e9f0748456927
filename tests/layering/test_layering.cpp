// The layering check on the source tree, with faults planted in it, and on a
// small tree of two folders where each case plants one fault.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "layering/layer_check.h"
#include "support/test_util.h"

namespace {

using ward::layering::check_tree;
using ward::layering::planted_lines;

std::string listed(const std::vector<std::string>& faults) {
  std::string out;
  for (const auto& f : faults) out += "\n  " + f;
  return out;
}

bool has_fault(const std::vector<std::string>& faults, const std::string& part) {
  for (const auto& f : faults)
    if (f.find(part) != std::string::npos) return true;
  return false;
}

TEST(LayeringSourceTree, KeepsItsLayers) {
  const auto faults = check_tree(WARD_SOURCE_DIR);
  EXPECT_TRUE(faults.empty()) << listed(faults);
}

struct planted_case {
  const char* file;
  const char* line;
  const char* fault;
};

TEST(LayeringSourceTree, EachPlantedFaultIsTheOnlyOneFound) {
  const planted_case cases[] = {
      {"src/longnumber/longnumber.cpp", "#include \"randpool/randpool.h\"",
       "includes \"randpool/randpool.h\": ward_longnumber may not use ward_randpool"},
      {"src/common/files.cpp", "#include \"longnumber/longnumber.h\"",
       "ward_common may not use ward_longnumber"},
      {"src/keys/key_select.cpp", "#include \"keys/ui/LoadEllKey.h\"",
       "ward_keys may not use ward_keys_gui"},
      {"src/hashes/skein.cpp", "#include \"filecipher/filecipher.h\"",
       "ward_hashes may not use ward_filecipher"},
      {"src/common/files.cpp", "#include <wx/dialog.h>", "<wx/dialog.h>, a window header, outside a ui/ folder"},
      {"src/signing/verify_job.h", "#include <wx/sizer.h>", "<wx/sizer.h>, a window header"},
      {"src/bytmix/CMakeLists.txt", "target_link_libraries(ward_bytmix PUBLIC ward_hashes)",
       "ward_bytmix links ward_hashes, which the table does not let it use"},
      {"src/elliptic/CMakeLists.txt", "target_link_libraries(ward_elliptic PUBLIC ward_wxgui)",
       "ward_elliptic links ward_wxgui outside a ui/ folder"},
      {"src/signing/sign_session.cpp", "#include \"filecipher/filecipher.h\"",
       "ward_signing may not use ward_filecipher directly (its row reaches it only through another row)"},
      {"src/hashes/skein.cpp", "#include \"tools/hash_text.h\"",
       "src/hashes -> src/tools -> "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " + " + c.line);
    const auto faults = check_tree(WARD_SOURCE_DIR, planted_lines{{c.file, c.line}});
    ASSERT_TRUE(has_fault(faults, c.fault)) << "wanted: " << c.fault << "\nfound:" << listed(faults);
    // An upward include also closes a loop of folders; nothing else is found.
    for (const auto& f : faults)
      EXPECT_TRUE(f.find(c.fault) != std::string::npos || f.find(" may not use ") != std::string::npos ||
                  f.find("folders include each other") != std::string::npos)
          << f;
  }
}

// Two folders: base (an engine library and its ui/ library) and top above it.
std::map<std::string, std::string> small_tree() {
  return {
      {"CMakeLists.txt", "set(WARD_SUBSYSTEMS base top)\n"},
      {"src/layers.txt",
       "# library  folder  layer  uses\n"
       "ward_base      base     1   -\n"
       "ward_top       top      2   ward_base\n"
       "ward_base_gui  base/ui  10  ward_base\n"},
      {"src/base/CMakeLists.txt",
       "ward_library(ward_base SOURCES a.cpp LIBS ward_wxbase)  # engine\n"
       "if(WARD_GUI)\n  add_subdirectory(ui)\nendif()\n"},
      {"src/base/a.cpp", "#include \"base/a.h\"\n#include <wx/intl.h>\n"},
      {"src/base/a.h", "#pragma once\n#include <wx/string.h>\n"},
      {"src/base/ui/CMakeLists.txt", "ward_library(ward_base_gui SOURCES w.cpp LIBS ward_wxgui)\n"},
      {"src/base/ui/w.cpp", "#include <wx/dialog.h>\n#include \"base/ui/w.h\"\n#include \"base/a.h\"\n"},
      {"src/base/ui/w.h", "#pragma once\n"},
      {"src/top/CMakeLists.txt", "ward_library(ward_top SOURCES t.cpp)\n"},
      {"src/top/t.cpp", "#include \"top/t.h\"\n#include \"base/a.h\"\n"},
      {"src/top/t.h", "#pragma once\n"},
  };
}

std::vector<std::string> check_small_tree(const std::map<std::string, std::string>& changes) {
  auto tree = small_tree();
  for (const auto& [file, text] : changes) tree[file] = text;
  ward::test::temp_dir dir;
  for (const auto& [file, text] : tree) {
    std::filesystem::path p = std::filesystem::path(dir.path()) / file;
    std::filesystem::create_directories(p.parent_path());
    ward::test::write_text(p.string(), text);
  }
  return check_tree(dir.path());
}

TEST(LayeringSmallTree, PassesAsItIs) {
  const auto faults = check_small_tree({});
  EXPECT_TRUE(faults.empty()) << listed(faults);
}

struct tree_case {
  const char* what;
  std::map<std::string, std::string> changes;
  const char* fault;
};

TEST(LayeringSmallTree, EachFaultIsFound) {
  const std::string rows_head = "ward_base      base     1   -\n";
  const tree_case cases[] = {
      {"upward include",
       {{"src/base/a.cpp", "#include \"top/t.h\"\n"}},
       "src/base/a.cpp:1 includes \"top/t.h\": ward_base may not use ward_top"},
      {"engine includes a ui/ header",
       {{"src/top/t.cpp", "#include \"base/ui/w.h\"\n"}},
       "ward_top may not use ward_base_gui"},
      {"window header in engine code",
       {{"src/base/a.h", "#include <wx/frame.h>\n"}},
       "src/base/a.h:1 includes <wx/frame.h>, a window header, outside a ui/ folder"},
      {"include of no file",
       {{"src/top/t.cpp", "#include \"top/gone.h\"\n"}},
       "includes \"top/gone.h\", which is no file under src/"},
      {"row without its fields",
       {{"src/layers.txt", "ward_base 1x\n"}},
       "src/layers.txt:1: a row is: library folder layer uses"},
      {"folders that include each other",
       {{"src/base/a.cpp", "#include \"top/t.h\"\n"}},
       "folders include each other: src/base -> src/top -> src/base"},
      {"row names a library it does not include",
       {{"src/top/t.cpp", "#include \"top/t.h\"\n"}},
       "src/layers.txt: ward_top uses ward_base, but includes none of its headers"},
      {"rows not lowest first",
       {{"src/layers.txt", rows_head + "ward_base_gui base/ui 10 ward_base\nward_top top 2 ward_base\n"}},
       "ward_top (layer 2) stands below ward_base_gui (layer 10): rows go lowest first"},
      {"cycle: a row uses one below it",
       {{"src/layers.txt",
         "ward_base  base  1  ward_top\nward_top  top  2  ward_base\nward_base_gui base/ui 10 ward_base\n"}},
       "src/layers.txt:1: ward_base uses ward_top, which has no row above it"},
      {"layer not above the used one",
       {{"src/layers.txt", rows_head + "ward_top  top  1  ward_base\nward_base_gui base/ui 10 ward_base\n"}},
       "ward_top (layer 1) uses ward_base of layer 1: a library uses only lower layers"},
      {"engine row uses a ui/ row",
       {{"src/layers.txt", rows_head + "ward_base_gui base/ui 10 ward_base\nward_top top 11 ward_base_gui\n"}},
       "ward_top is engine code and uses ward_base_gui of a ui/ folder"},
      {"second row",
       {{"src/layers.txt", rows_head + rows_head + "ward_top top 2 ward_base\nward_base_gui base/ui 10 ward_base\n"}},
       "src/layers.txt:2: ward_base has a second row"},
      {"row of a folder that is not built",
       {{"src/layers.txt", rows_head + "ward_top tools 2 ward_base\nward_base_gui base/ui 10 ward_base\n"}},
       "ward_top stands in tools, which is no folder of WARD_SUBSYSTEMS"},
      {"row of no library",
       {{"src/layers.txt", small_tree()["src/layers.txt"] + "ward_extra top 3 ward_top\n"}},
       "src/layers.txt: ward_extra is built nowhere in src/"},
      {"library without a row",
       {{"src/top/CMakeLists.txt", "ward_library(ward_top SOURCES t.cpp)\nward_library(ward_extra SOURCES u.cpp)\n"},
        {"src/top/u.cpp", ""}},
       "ward_extra (src/top) has no row in src/layers.txt"},
      {"link the table does not allow",
       {{"src/base/CMakeLists.txt", "ward_library(ward_base SOURCES a.cpp)\ntarget_link_libraries(ward_base PUBLIC ward_top)\n"
                                    "if(WARD_GUI)\n  add_subdirectory(ui)\nendif()\n"}},
       "ward_base links ward_top, which the table does not let it use"},
      {"engine library links the window toolkit",
       {{"src/top/CMakeLists.txt", "ward_library(ward_top SOURCES t.cpp LIBS ward_wxgui)\n"}},
       "ward_top links ward_wxgui outside a ui/ folder"},
      {"engine library built only with the GUI",
       {{"src/top/CMakeLists.txt", "if(WARD_GUI)\n  ward_library(ward_top SOURCES t.cpp)\nendif()\n"}},
       "ward_top is built only with WARD_GUI, but src/top is no ui/ folder"},
      {"source in no file list",
       {{"src/top/u.cpp", "int u;\n"}},
       "src/top/u.cpp is in no library's file list: it is not built"},
      {"listed source missing",
       {{"src/top/CMakeLists.txt", "ward_library(ward_top SOURCES t.cpp gone.cpp)\n"}},
       "src/top/CMakeLists.txt: ward_top lists gone.cpp, which does not exist"},
      {"file listed twice",
       {{"src/top/CMakeLists.txt", "ward_library(ward_top SOURCES t.cpp ../base/a.cpp)\n"}},
       "src/base/a.cpp is listed by both"},
      {"header of no library in a folder of two",
       {{"src/top/CMakeLists.txt", "ward_library(ward_top SOURCES t.cpp)\nward_library(ward_top2 SOURCES t2.cpp)\n"},
        {"src/top/t2.cpp", ""},
        {"src/top/shared.h", ""},
        {"src/layers.txt", small_tree()["src/layers.txt"] + "ward_top2 top 3 ward_top\n"}},
       "src/top/shared.h has no source of its name and its folder holds several libraries"},
      {"folder not in the subsystem list",
       {{"src/gnupg/CMakeLists.txt", ""}},
       "src/gnupg is not in WARD_SUBSYSTEMS (CMakeLists.txt): it is not built"},
      {"subsystem list not bottom first",
       {{"CMakeLists.txt", "set(WARD_SUBSYSTEMS top base)\n"}},
       "WARD_SUBSYSTEMS (CMakeLists.txt) names base after top, which includes it"},
      {"subsystem list names a missing folder",
       {{"CMakeLists.txt", "set(WARD_SUBSYSTEMS base top tools)\n"}},
       "WARD_SUBSYSTEMS names tools, but src/tools/CMakeLists.txt does not exist"},
      {"subfolder of no folder",
       {{"src/base/CMakeLists.txt", "ward_library(ward_base SOURCES a.cpp)\nadd_subdirectory(uii)\n"}},
       "add_subdirectory(uii) names no folder with a CMakeLists.txt"},
      {"ui/ folder never added",
       {{"src/base/CMakeLists.txt", "ward_library(ward_base SOURCES a.cpp)\n"}},
       "src/base/ui/CMakeLists.txt is added by no add_subdirectory in src/base/CMakeLists.txt"},
      {"file list by glob",
       {{"src/top/CMakeLists.txt", "file(GLOB TOP_SOURCES *.cpp)\nward_library(ward_top SOURCES t.cpp)\n"}},
       "file(GLOB): every library lists its files"},
      {"probing for a file",
       {{"src/top/CMakeLists.txt", "if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/t.cpp)\nward_library(ward_top SOURCES t.cpp)\nendif()\n"}},
       "folders and files are listed, never probed"},
      {"probing for a target",
       {{"src/top/CMakeLists.txt", "ward_library(ward_top SOURCES t.cpp)\nif(TARGET ward_base)\nendif()\n"}},
       "if(TARGET ward_base): folders and files are listed, never probed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto faults = check_small_tree(c.changes);
    EXPECT_TRUE(has_fault(faults, c.fault)) << "wanted: " << c.fault << "\nfound:" << listed(faults);
  }
}

}  // namespace
