// The hash tool's engine: hash text files of the SHA-2 vectors byte for
// byte, the length of every row's text, a digest ending in zero bytes, the
// length checks, and the runs that must write nothing and report no
// success.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/files.h"
#include "support/vector_file.h"
#include "longnumber/longnumber.h"
#include "support/cancel_table.h"
#include "support/output_points.h"
#include "support/scripted_responder.h"
#include "support/test_util.h"
#include "tools/hash_text.h"

using namespace ward::test;

namespace {

const wxString kDone = wxT(" created in hex notation, hibyte left");

class HashText : public testing::Test {
 protected:
  wxString put(const std::string& name, const std::vector<unsigned char>& bytes) {
    write_bytes(dir.file(name), bytes);
    return dir.wxfile(name);
  }
  bool completed() const { return ui.saw(kDone); }

  temp_dir dir;
  scripted_responder ui;
};

TEST_F(HashText, Sha2VectorsGiveTheirDigestAsText) {
  for (const auto& r : read_vectors("sha2_hmac.txt")) {
    const std::string alg = r.at("alg");
    if (alg != "SHA-256" && alg != "SHA-512") continue;
    SCOPED_TRACE(alg + " " + r.at("msg").substr(0, 40));
    const wxString file = put("v.bin", unhex(r.at("msg")));
    ui.clear();
    const ward::tools::hash_run run = ward::tools::make_hash(file, alg == "SHA-256" ? 0 : 1);
    const std::string out = dir.file(alg == "SHA-256" ? "v.bin.sha2" : "v.bin.sha4");
    ASSERT_TRUE(run.written);
    EXPECT_EQ(run.output, wxString::FromUTF8(out.c_str()));
    // the digest's own byte order, first digest byte first, nothing else
    EXPECT_EQ(read_text(out), r.at("out"));
    EXPECT_EQ(run.field, wxString::FromUTF8(r.at("out").c_str()));
    EXPECT_EQ(ui.texts("message").back(),
              wxT("Hashing  ") + file + wxT("\nTextfile: ") + run.output + kDone);
    EXPECT_EQ(ui.log().back().seconds, 10);
  }
}

// to_hex leaves out the zero bytes at the top of a number: the text lost the
// digest's last byte and read as 62 digits.
TEST_F(HashText, DigestEndingInZeroKeepsItsLastByte) {
  const std::string m = "wardlight 8";
  const wxString file = put("m.txt", std::vector<unsigned char>(m.begin(), m.end()));
  const ward::tools::hash_run run = ward::tools::make_hash(file, 0);
  ASSERT_TRUE(run.written);
  EXPECT_EQ(read_text(dir.file("m.txt.sha2")),
            "9cb3c20f930e6b2dc505d3f5b1fd79ef10148ac838cabb8610762bdd21fe5a00");
}

TEST_F(HashText, EveryRowWritesTwoDigitsPerDigestByte) {
  const struct {
    int row;
    const char* identifier;
    size_t digits;
  } rows[] = {{0, "sha2", 64},        {1, "sha4", 128},        {2, "JH", 128},
              {3, "skein", 256},      {4, "Nzjab_6_2", 256},   {5, "Vorta_3", 256},
              {6, "Vorta_o2", 512},   {7, "Vorta_o5", 1024},   {8, "Vorta_l", 1024},
              {9, "Vorta_lx", 1024},  {10, "Vorta_lx3", 1024}, {11, "Vorta_lc", 1024},
              {12, "Vorta_ld", 1024}, {13, "Vorta_lb", 1024},  {14, "Vorta_c", 1024},
              {15, "Vorta_d", 1024},  {16, "Vorta_b", 1024}};
  const wxString file = put("report.pdf", pattern(700, 31));
  for (const auto& r : rows) {
    SCOPED_TRACE(r.identifier);
    ui.clear();
    const ward::tools::hash_run run = ward::tools::make_hash(file, r.row);
    const std::string out = dir.file(std::string("report.pdf.") + r.identifier);
    ASSERT_TRUE(run.written);
    EXPECT_EQ(run.output, wxString::FromUTF8(out.c_str()));
    const std::string text = read_text(out);
    EXPECT_EQ(text.size(), r.digits);
    EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(run.field, wxString::FromUTF8(text.c_str()));
    EXPECT_TRUE(completed());
  }
  // one file per row, beside the hashed file
  EXPECT_EQ(list_dir(dir.path()).size(), 18u);
}

TEST_F(HashText, AnEarlierHashTextIsReplaced) {
  const wxString file = put("a", {'a', 'b', 'c'});
  write_text(dir.file("a.sha2"), std::string(300, 'x'));
  ASSERT_TRUE(ward::tools::make_hash(file, 0).written);
  EXPECT_EQ(read_text(dir.file("a.sha2")),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"a", "a.sha2"}));
}

TEST_F(HashText, NoRowChosenHashesWithVortaL) {
  const wxString file = put("a", pattern(100, 3));
  const ward::tools::hash_run run = ward::tools::make_hash(file, -1);
  EXPECT_EQ(ui.texts("message").front(),
            wxT("Warning!\n no hash specifier selected\n defaulting to Vorta_l"));
  EXPECT_EQ(ui.log().front().seconds, 10);
  ASSERT_TRUE(run.written);
  const ward::tools::hash_run row8 = ward::tools::make_hash(file, 8);
  EXPECT_EQ(row8.output, dir.wxfile("a.Vorta_l"));
  EXPECT_EQ(run.field, row8.field);
}

TEST_F(HashText, LengthChecks) {
  const struct {
    size_t length;
    size_t kept, field;
    std::vector<const char*> warnings;
  } cases[] = {
      {4000, 4000, 4000, {}},
      {4001, 4001, 4000, {"Warning\nTruncated in Text control to 4000 chars"}},
      {10001, 10000, 4000,
       {"Warning!\n Excessive length of Hash value(>10000)\nTruncating to 10000",
        "Warning\nTruncated in Text control to 4000 chars"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    ui.clear();
    wxString text(wxT('7'), c.length);
    const wxString field = ward::tools::fit_hash_text(text);
    EXPECT_EQ(text.length(), c.kept);
    EXPECT_EQ(field.length(), c.field);
    std::vector<wxString> want;
    for (const char* w : c.warnings) want.push_back(wxString::FromUTF8(w));
    EXPECT_EQ(ui.texts("message"), want);
  }
}

// Each writes no hash text file and shows no completion message; after a
// hash that failed the field shows no digest (it showed "0" or the empty
// file's dummy value as if it were one).
TEST_F(HashText, FailuresWriteNothing) {
  const wxString abc = put("abc", {'a', 'b', 'c'});
  const wxString empty = put("empty", {});
  // a name of 801 characters that names a file
  std::string deep = dir.path();
  while (deep.size() < 801 - 210) {
    deep += "/" + std::string(200, 'd');
    ASSERT_EQ(::mkdir(deep.c_str(), 0700), 0);
  }
  const std::string long_name = deep + "/" + std::string(801 - deep.size() - 1, 'f');
  ASSERT_EQ(long_name.size(), 801u);
  write_bytes(long_name, {'x'});
  // the hash text file's name is taken by a folder
  const wxString blocked = put("blocked", {'b'});
  ASSERT_EQ(::mkdir(dir.file("blocked.sha4").c_str(), 0700), 0);
  write_text(dir.file("blocked.sha4/keep"), "k");

  enum field { kept, dash, digest };
  const struct {
    const char* what;
    wxString file;
    int row;
    const char* message;  // shown for it
    field shows;
  } cases[] = {
      {"missing file", dir.wxfile("nothing"), 0, "file to hash does not exist!\nDo Nothing.", kept},
      {"long name sha2", wxString::FromUTF8(long_name.c_str()), 0, "excessively long", dash},
      {"long name sha4", wxString::FromUTF8(long_name.c_str()), 1, "excessively long", dash},
      {"long name JH", wxString::FromUTF8(long_name.c_str()), 2, "excessively long", dash},
      {"long name skein", wxString::FromUTF8(long_name.c_str()), 3, "excessively long", dash},
      {"empty file Nzjab_6_2", empty, 4, "Cannot determine hash of empty", dash},
      {"empty file Vorta_l", empty, 8, "Cannot determine hash of empty", dash},
      {"folder in the way", blocked, 1, "Could not write the hash text file", digest},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ui.clear();
    const std::vector<std::string> before = list_dir(dir.path());
    const ward::tools::hash_run run = ward::tools::make_hash(c.file, c.row);
    EXPECT_FALSE(run.written);
    EXPECT_TRUE(ui.saw(wxString::FromUTF8(c.message)));
    EXPECT_FALSE(completed());
    EXPECT_EQ(run.field_changed, c.shows != kept);
    if (c.shows == dash) {
      EXPECT_EQ(run.field, wxT("-"));
    }
    if (c.shows == digest) {
      EXPECT_EQ(run.field.length(), 128u);
    }
    EXPECT_EQ(list_dir(dir.path()), before);
  }
  EXPECT_FALSE(exists(long_name + ".sha2"));
  EXPECT_EQ(read_text(dir.file("blocked.sha4/keep")), "k");

  // a write that fails midway leaves no file and no temporary
  ui.clear();
  {
    ward::write_fault_scope fault(10);
    EXPECT_FALSE(ward::tools::make_hash(abc, 0).written);
  }
  EXPECT_TRUE(ui.saw(wxT("Could not write the hash text file")));
  EXPECT_FALSE(completed());
  EXPECT_FALSE(exists(dir.file("abc.sha2")));
  // and a folder no one may write to (the system's process folder)
  ui.clear();
  if (ward::file_exists(wxT("/proc/self/stat"))) {
    EXPECT_FALSE(ward::tools::make_hash(wxT("/proc/self/stat"), 0).written);
    EXPECT_TRUE(ui.saw(wxT("Could not write the hash text file")));
    EXPECT_FALSE(completed());
  }
}

// The hash text through every fault point of its run, over an earlier text.
TEST_F(HashText, EachPointFailingOrKilledLeavesTheTextWholeOrAsItWas) {
  const wxString abc = put("abc", {'a', 'b', 'c'});
  ward::test::output_case c;
  c.folder = dir.path();
  c.target = dir.file("abc.sha2");
  c.prepare = [&] { write_text(c.target, "an earlier hash text"); };
  c.write = [&] { return ward::tools::make_hash(abc, 0).written; };
  c.whole = [](const std::string& t) {
    return t == "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  };
  c.ui = &ui;
  c.done = kDone;
  c.name = "hash text";
  ward::test::drive_output(c);
}

}  // namespace

TEST_F(HashText, ACancelledHashWritesNoHashFileAndKeepsAnOldOne) {
  const std::string file = dir.path() + "/doc.bin";
  ward::test::write_bytes(file, ward::test::pattern(300000, 4));
  for (int row : {0, 3, 8}) {
    const std::string id = ward::tools::hash_row_at(row).identifier;
    ward::test::write_text(file + "." + id, "an older hash text");
    ward::test::expect_cancel_leaves_folders(
        {id.c_str(), {dir.path()}, [&] { ward::tools::make_hash(wxString::FromUTF8(file), row); },
         wxT("Hashing aborted:\nno hash file was written."), {}});
  }
}
