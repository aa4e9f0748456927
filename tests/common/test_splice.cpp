/*
 * Runs the functions that join, scan, split and trim files against real files in a temporary
 * folder. A test writes its inputs with put, calls the function on wxString paths and reads the
 * outputs back with get. The responder records what gets reported, so tests also check which
 * messages came and in what order, or that none did. Failure tests compare file contents and a
 * folder listing to show that old targets survive and no partial file stays. Write and rename
 * faults are switched on by scope objects, and the checks on the files come after those scopes
 * have closed.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "common/files.h"
#include "common/random_source.h"
#include "common/splice.h"
#include "support/scripted_responder.h"
#include "support/test_util.h"

namespace {

using ward::test::exists;
using ward::test::list_dir;
using ward::test::read_text;
using ward::test::temp_dir;
using ward::test::write_text;

using names = std::vector<std::string>;

// GoogleTest builds a new object of this class for each test, so a test starts with its own folder
// and an empty message log. Inside one test both persist, which is why loops clear the log and
// overwrite their inputs.
class Splice : public ::testing::Test {
 protected:
  // Table loops call this again under the same name and count on the old content being replaced.
  // The layout test also counts on NUL bytes getting through.
  std::string put(const std::string& name, const std::string& bytes) {
    write_text(d.file(name), bytes);
    return d.file(name);
  }
  wxString wx(const std::string& name) const { return d.wxfile(name); }
  std::string get(const std::string& name) const { return read_text(d.file(name)); }

  temp_dir d;
  ward::test::scripted_responder r;
  // The layout test installs a random source that refers to one of its local variables and does
  // not remove it itself, so this scope belongs in the fixture and not in a single test.
  ward::random_source_scope no_script{nullptr};
};

// 64 KiB is the reader's chunk: markers straddling it must still be found.
const std::string big(65534, 'a');

// The limit bounds where a terminator may begin, not where it ends, and 0 means no bound. The
// reported end is the offset just past the terminator, or 0 when nothing was found.
struct seek_case {
  const char* what;
  std::string content;
  const char* terminator;
  int32_t limit;
  bool found;
  int32_t end;
};

// With limit 5, "0123X:" matches because the terminator begins at offset 4 and ends at 6, while in
// "01234X:" it begins at 5 and is missed. In "aaXaX:b" the partial match at offset 1 breaks at the
// second X's "a", and that same "a" must be able to start the real match at offset 3.
TEST_F(Splice, SeekTerminatorCases) {
  const seek_case cases[] = {
      {"at start", "end:rest", "end:", 1000, true, 4},
      {"at end", "headerX:", "X:", 1000, true, 8},
      {"missing", "no mark here", "X:", 1000, false, 0},
      {"file shorter than terminator", "X", "X:", 1000, false, 0},
      {"after a partial match", "aaXaX:b", "aX:", 1000, true, 6},
      {"partial match cut by the end", "abcX", "X:", 1000, false, 0},
      {"begins at limit - 1", "0123X:", "X:", 5, true, 6},
      {"begins at limit", "01234X:", "X:", 5, false, 0},
      {"limit 1 examines offset 0", "X:", "X:", 1, true, 2},
      {"limit 0 scans the whole file", "0123456789X:", "X:", 0, true, 12},
      {"across a chunk boundary", big + "X:", "X:", 0, true, 65536},
      {"first of two", "aX:bX:", "X:", 1000, true, 3},
  };
  for (const auto& c : cases) {
    put("f", c.content);
    // No row expects -7, so a miss has to write 0 and may not leave the variable as it was.
    int32_t end = -7;
    EXPECT_EQ(seek_terminator(wx("f"), wxString::FromUTF8(c.terminator), &end, c.limit), c.found)
        << c.what;
    EXPECT_EQ(end, c.end) << c.what;
  }
  // Not finding the terminator is an ordinary result and is not reported.
  EXPECT_TRUE(r.log().empty());
}

// Matching and offsets work on UTF-8 bytes: the accented letter takes offsets 3 and 4 and the
// colons 5 and 6, so the end is 7. An empty terminator fails silently; only the file that cannot
// be opened leaves a message.
TEST_F(Splice, SeekTerminatorMatchesUtf8BytesAndReportsOpenFailure) {
  put("f", "caf\xc3\xa9::body");
  int32_t end = 0;
  EXPECT_TRUE(seek_terminator(wx("f"), wxString::FromUTF8("\xc3\xa9::"), &end, 1000));
  EXPECT_EQ(end, 7);
  EXPECT_FALSE(seek_terminator(wx("f"), wxString(), &end, 1000));
  EXPECT_TRUE(r.log().empty());
  EXPECT_FALSE(seek_terminator(wx("absent"), wxT("X:"), &end, 1000));
  EXPECT_EQ(r.texts("info"), std::vector<wxString>{wxT("could not open file to seek terminator")});
}

// The output is the pilot, the text as UTF-8, the filler bytes and then the trailing file.
// Counting up from 0xa0 makes the filler predictable and shows the order of the draws.
TEST_F(Splice, SpliceWithTextLayoutWithScriptedPool) {
  int next = 0xa0;
  ward::set_random_source([&next] { return static_cast<unsigned char>(next++); });
  // The explicit length of 8 keeps the part after the NUL, where a plain C string would end at
  // "sig".
  put("pilot", std::string("sig\0data", 8));
  put("trail", "document");
  ASSERT_TRUE(splice_with_text(wx("pilot"), wx("trail"), wx("out"),
                               wxString::FromUTF8("split_here:\xc3\xa9"), 4));
  EXPECT_EQ(get("out"), std::string("sig\0data", 8) + "split_here:\xc3\xa9\xa0\xa1\xa2\xa3" +
                            "document");
  EXPECT_EQ(next, 0xa4);  // one draw per filler byte
  // A negative count draws nothing.
  ASSERT_TRUE(splice_with_text(wx("pilot"), wx("trail"), wx("out"), wxT("|"), -3));
  EXPECT_EQ(get("out"), std::string("sig\0data", 8) + "|document");
  EXPECT_EQ(next, 0xa4);
  EXPECT_TRUE(r.log().empty());
}

TEST_F(Splice, SpliceFilesJoinsWholeFiles) {
  // 150000 bytes fill two 64 KiB chunks (131072 bytes) and part of a third. Since 7 is odd, the
  // pattern runs through all 256 byte values, zero included.
  std::string large(150000, '\0');
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7);
  put("empty", "");
  put("large", large);
  put("small", "tail");
  ASSERT_TRUE(splice_files(wx("empty"), wx("small"), wx("out")));
  EXPECT_EQ(get("out"), "tail");
  ASSERT_TRUE(splice_files(wx("large"), wx("empty"), wx("out")));
  EXPECT_EQ(get("out"), large);
  ASSERT_TRUE(splice_files(wx("large"), wx("small"), wx("out")));
  EXPECT_EQ(get("out"), large + "tail");
  // With empty text and no filler the result is a plain join, the same as splice_files gives.
  ASSERT_TRUE(splice_with_text(wx("small"), wx("large"), wx("out2"), wxString(), 0));
  EXPECT_EQ(get("out2"), "tail" + large);
  // The target may be one of the sources.
  ASSERT_TRUE(splice_files(wx("small"), wx("small"), wx("small")));
  // This only works if both sources have been read before the target is replaced; opening the
  // target for writing first would empty them.
  EXPECT_EQ(get("small"), "tailtail");
}

TEST_F(Splice, SpliceOpenFailures) {
  put("p", "P");
  put("t", "T");
  // An existing target makes damage visible: a failed splice must leave its old content alone.
  put("old", "old target");
  EXPECT_FALSE(splice_files(wx("none"), wx("t"), wx("old")));
  EXPECT_FALSE(splice_files(wx("p"), wx("t"), wx("nodir/out")));
  // Fixed: a missing trailing file used to leave the pilot alone in the target.
  EXPECT_FALSE(splice_with_text(wx("p"), wx("none"), wx("old"), wxT("text"), 3));
  EXPECT_EQ(r.texts("info"),
            (std::vector<wxString>{wxT("pilotfile could not be opened"),
                                   wxT("targetfile could not be opened"),
                                   wxT("trailing file could not be opened")}));
  EXPECT_EQ(get("old"), "old target");
  // The listing would also show a leftover temporary file, so failure has to clean up under
  // whatever name was used.
  EXPECT_EQ(list_dir(d.path()), (names{"old", "p", "t"}));
}

// Fixed: short writes were not noticed and left a truncated output behind.
TEST_F(Splice, ShortWritesFailAndLeaveNoPartialOutput) {
  // A full run writes 3000 + 2 + 3000 = 6002 bytes with the text and 6000 without. The budgets
  // therefore run out at the first byte, inside the pilot, right after the text, and one byte
  // short of the plain join.
  put("p", std::string(3000, 'p'));
  put("t", std::string(3000, 't'));
  put("old", "old target");
  const names before{"old", "p", "t"};
  for (long long budget : {0LL, 100LL, 3002LL, 5999LL}) {
    r.clear();
    {
      ward::write_fault_scope fault(budget);
      EXPECT_FALSE(splice_with_text(wx("p"), wx("t"), wx("old"), wxT("||"), 0)) << budget;
      // The target "new" does not exist beforehand, so this call checks that failure creates
      // nothing, while the call before it checks that an old target is kept.
      EXPECT_FALSE(splice_files(wx("p"), wx("t"), wx("new"))) << budget;
    }
    EXPECT_EQ(r.texts("info"), (std::vector<wxString>(2, wxT("targetfile could not be written"))));
    EXPECT_EQ(get("old"), "old target");
    EXPECT_EQ(list_dir(d.path()), before);
  }
  for (long long budget : {0LL, 10LL, 2999LL}) {
    r.clear();
    {
      ward::write_fault_scope fault(budget);
      EXPECT_FALSE(copy_file_from_offset(wx("p"), wx("old"), 0)) << budget;
      // Cutting one byte leaves 2999 to write, which a fresh budget of 2999 would allow. It fails
      // because the copy before it has used up the budget in the same scope, so the order of these
      // two calls matters.
      EXPECT_FALSE(truncate_file_head(wx("t"), 1)) << budget;
    }
    EXPECT_EQ(r.texts("message"),
              (std::vector<wxString>{wxT("Error\ncould not write truncated file!\nDo Nothing."),
                                     wxT("Error\ncould not write truncated file!\nDo Nothing.")}));
    EXPECT_EQ(get("old"), "old target");
    EXPECT_EQ(get("t"), std::string(3000, 't'));
    EXPECT_EQ(list_dir(d.path()), before);
  }
}

// Found and warned are separate because a miss warns only when the file is at least as long as the
// marker: "abcFIN:" warns, "FIN" against "FIN::" does not.
struct split_case {
  const char* what;
  std::string content;
  const char* marker;
  std::string head, tail;
  bool found, warned;
};

// A missing marker is still a success: the whole content goes to the head and the tail becomes an
// empty file. The marker itself lands in neither part. In the chunk row it covers offsets 65534 to
// 65538 and so crosses the boundary at 65536.
TEST_F(Splice, SplitAtMarkerCases) {
  const split_case cases[] = {
      {"at start", "FIN::rest", "FIN::", "", "rest", true, false},
      {"at end", "restFIN::", "FIN::", "rest", "", true, false},
      {"in the middle", "headFIN::tail", "FIN::", "head", "tail", true, false},
      {"first occurrence", "aFIN::bFIN::c", "FIN::", "a", "bFIN::c", true, false},
      {"after a partial match", "FIFIN::x", "FIN::", "FI", "x", true, false},
      {"missing", "no marker at all", "FIN::", "no marker at all", "", false, true},
      {"partial match cut by the end", "abcFIN:", "FIN::", "abcFIN:", "", false, true},
      {"file shorter than the marker", "FIN", "FIN::", "FIN", "", false, false},
      {"empty file", "", "FIN::", "", "", false, false},
      {"exactly the marker", "FIN::", "FIN::", "", "", true, false},
      {"across a chunk boundary", big + "FIN::" + big, "FIN::", big, big, true, false},
      {"missing in a long file", big + big, "FIN::", big + big, "", false, true},
  };
  for (const auto& c : cases) {
    r.clear();
    put("src", c.content);
    // Starting from the opposite of the expected value proves that the function sets the flag in
    // both cases.
    bool found = !c.found;
    EXPECT_TRUE(split_file_at_marker(wx("src"), wxT("teil1.txt"), wxT("teil2.txt"),
                                     wxString::FromUTF8(c.marker), &found))
        << c.what;
    EXPECT_EQ(found, c.found) << c.what;
    EXPECT_EQ(get("teil1.txt"), c.head) << c.what;
    EXPECT_EQ(get("teil2.txt"), c.tail) << c.what;
    std::vector<wxString> want;
    if (c.warned) want.push_back(wxT("Warning, Splitmarker not found"));
    EXPECT_EQ(r.texts("message"), want) << c.what;
    EXPECT_EQ(list_dir(d.path()), (names{"src", "teil1.txt", "teil2.txt"})) << c.what;
  }
  // An empty marker is refused before an output file is created.
  EXPECT_FALSE(split_file_at_marker(wx("src"), wxT("h"), wxT("t"), wxString()));
  EXPECT_FALSE(exists(d.file("h")));
}

// The result is true only when both markers were found. A null warning means that no message may
// appear, even when the result is false.
struct splits_case {
  const char* what;
  std::string content;
  bool result;
  std::string head, tail;
  const char* warning;
};

// The head ends at the split marker, the tail starts after the restart marker, and what lies
// between is dropped, such as "junk " in the first row. The restart marker is searched for only
// after the split marker. The warning depends on length again: after "end_sig:" the 5 bytes of
// "split" are shorter than "split_here:", so that row stays silent.
TEST_F(Splice, SplitAtMarkersCases) {
  const splits_case cases[] = {
      {"compound", "sig  end_sig:junk split_here:doc", true, "sig  ", "doc", nullptr},
      {"restart right after split", "send_sig:split_here:doc", true, "s", "doc", nullptr},
      {"empty tail", "send_sig:split_here:", true, "s", "", nullptr},
      {"restart only before split", "split_here:aend_sig:no restart mark", false, "split_here:a", "",
       "Warning, Restartmarker not found"},
      {"split missing", "plain document", false, "plain document", "",
       "Warning, Splitmarker 1 not found"},
      {"shorter than split marker", "end", false, "end", "", nullptr},
      {"shorter than restart marker after split", "aend_sig:split", false, "a", "", nullptr},
      {"long parts", big + "end_sig:" + big + "split_here:" + big, true, big, big, nullptr},
  };
  for (const auto& c : cases) {
    r.clear();
    put("src", c.content);
    EXPECT_EQ(split_file_at_markers(wx("src"), wxT("s.ecsg"), wxT("s"), wxT("end_sig:"),
                                    wxT("split_here:")),
              c.result)
        << c.what;
    EXPECT_EQ(get("s.ecsg"), c.head) << c.what;
    EXPECT_EQ(get("s"), c.tail) << c.what;
    std::vector<wxString> want;
    if (c.warning) want.push_back(wxString::FromUTF8(c.warning));
    EXPECT_EQ(r.texts("message"), want) << c.what;
  }
  EXPECT_FALSE(split_file_at_markers(wx("src"), wxT("h"), wxT("t"), wxT("a"), wxString()));
  EXPECT_FALSE(exists(d.file("h")));
}

// Output names are resolved against the folder of the source, not the working directory.
TEST_F(Splice, SplitOutputsLandBesideTheSource) {
  ASSERT_EQ(mkdir(d.file("sub").c_str(), 0700), 0);
  put("sub/src", "a|b");
  EXPECT_TRUE(split_file_at_marker(wx("sub/src"), wxT("h"), wxT("t"), wxT("|")));
  EXPECT_EQ(get("sub/h"), "a");
  EXPECT_EQ(get("sub/t"), "b");
  // A head named like the source replaces it only once the split is complete.
  EXPECT_TRUE(split_file_at_marker(wx("sub/src"), wxT("src"), wxT("t2"), wxT("|")));
  EXPECT_EQ(get("sub/src"), "a");
  EXPECT_EQ(get("sub/t2"), "b");
}

// Fixed: the head and tail names were joined to the folder as given, so a
// name with a folder part or ".." wrote outside the folder of the source.
TEST_F(Splice, SplitRefusesNamesThatAreNotBare) {
  put("src", "a|b");
  const std::vector<std::pair<wxString, wxString>> bad = {
      {wxT(""), wxT("t")},       {wxT("h"), wxT("")},      {wxT("."), wxT("t")},
      {wxT("h"), wxT("..")},     {wxT("../h"), wxT("t")},  {wxT("h"), wxT("x/t")},
      {wxT("/tmp/h"), wxT("t")}, {wxT("same"), wxT("same")},
  };
  // Both functions must refuse each pair, which gives exactly two messages per round. Two equal
  // names are refused as well, since head and tail would be the same file.
  for (const auto& [h, t] : bad) {
    r.clear();
    EXPECT_FALSE(split_file_at_marker(wx("src"), h, t, wxT("|"))) << h << " " << t;
    EXPECT_FALSE(split_file_at_markers(wx("src"), h, t, wxT("|"), wxT("b"))) << h << " " << t;
    EXPECT_EQ(r.texts("info").size(), 2u);
    EXPECT_TRUE(r.saw(wxT("plain file names")));
  }
  EXPECT_EQ(list_dir(d.path()), names{"src"});
}

TEST_F(Splice, SplitOpenFailures) {
  put("src", "a|b");
  EXPECT_FALSE(split_file_at_marker(wx("none"), wxT("h"), wxT("t"), wxT("|")));
  EXPECT_FALSE(split_file_at_markers(wx("none"), wxT("h"), wxT("t"), wxT("|"), wxT("b")));
  EXPECT_EQ(r.texts("info"), (std::vector<wxString>(2, wxT("could not open file to split"))));
  r.clear();
  // A head or tail name that is a folder cannot be put in place.
  ASSERT_EQ(mkdir(d.file("dirname").c_str(), 0700), 0);
  EXPECT_FALSE(split_file_at_marker(wx("src"), wxT("dirname"), wxT("t"), wxT("|")));
  // Here the head could be written and only the tail fails, yet the listing below shows no "h":
  // the two outputs appear together or not at all.
  EXPECT_FALSE(split_file_at_marker(wx("src"), wxT("h"), wxT("dirname"), wxT("|")));
  EXPECT_EQ(r.texts("message"), (std::vector<wxString>{wxT("Warning, couldn't write first outfile"),
                                                       wxT("Warning, couldn't write second outfile")}));
  EXPECT_EQ(list_dir(d.path()), (names{"dirname", "src"}));
}

// Fixed: failed writes to the head went unnoticed and a failed tail write left
// both outputs behind.
TEST_F(Splice, SplitShortWritesLeaveNoOutput) {
  put("src", "head|tail");
  put("h", "old head");
  // The head is 4 bytes, so budgets 0 and 3 fail in the first output, while 4 lets it through and
  // fails at the tail. The tail is "tail" for one marker and "ail" for two, 8 or 7 bytes in total,
  // so 6 is too small for both.
  struct {
    long long budget;
    const char* message;
  } cases[] = {{0, "Warning, couldn't write first outfile"},
               {3, "Warning, couldn't write first outfile"},
               {4, "Warning, couldn't write second outfile"},
               {6, "Warning, couldn't write second outfile"}};
  for (const auto& c : cases) {
    r.clear();
    {
      ward::write_fault_scope fault(c.budget);
      EXPECT_FALSE(split_file_at_marker(wx("src"), wxT("h"), wxT("t"), wxT("|"))) << c.budget;
    }
    {
      // A new scope gives the second function the full budget again; sharing one would move its
      // failure to the first output.
      ward::write_fault_scope fault(c.budget);
      EXPECT_FALSE(split_file_at_markers(wx("src"), wxT("h"), wxT("t"), wxT("|"), wxT("t")))
          << c.budget;
    }
    EXPECT_EQ(r.texts("message"), (std::vector<wxString>(2, wxString::FromUTF8(c.message))));
    EXPECT_EQ(get("h"), "old head");
    EXPECT_EQ(list_dir(d.path()), (names{"h", "src"}));
  }
}

// Unlike seek_terminator, the limit here bounds the end of the match. The colons end at offset 6,
// so limit 6 finds them and limit 5 does not. "Xabc" is found with limit 2 because it is the first
// window. A miss sets the end to 0.
TEST_F(Splice, FindDelimiter) {
  put("f", "Xabc::def");
  uint32_t end = 99;
  EXPECT_TRUE(find_delimiter_in_file(wx("f"), wxT("X"), &end, 1000));
  EXPECT_EQ(end, 1u);
  // The delimiter must end at or before the limit; the first window always counts.
  EXPECT_TRUE(find_delimiter_in_file(wx("f"), wxT("::"), &end, 6));
  EXPECT_EQ(end, 6u);
  EXPECT_FALSE(find_delimiter_in_file(wx("f"), wxT("::"), &end, 5));
  EXPECT_EQ(end, 0u);
  EXPECT_TRUE(find_delimiter_in_file(wx("f"), wxT("Xabc"), &end, 2));
  EXPECT_EQ(end, 4u);
  // The delimiter is 10 bytes and the file 9, which counts as a silent miss.
  EXPECT_FALSE(find_delimiter_in_file(wx("f"), wxT("Xabc::defg"), &end, 1000));
  EXPECT_TRUE(r.log().empty());
  EXPECT_FALSE(find_delimiter_in_file(wx("f"), wxString(), &end, 1000));
  // The euro sign is refused as a delimiter, whereas seek_terminator accepts text outside ASCII.
  EXPECT_FALSE(find_delimiter_in_file(wx("f"), wxString::FromUTF8("\xe2\x82\xac"), &end, 1000));
  EXPECT_FALSE(find_delimiter_in_file(wx("none"), wxT("X"), &end, 1000));
  auto log = r.log();
  // The entries are indexed below, so a wrong count has to stop the test here.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].text, wxT("Zero Terminator length - are you nuts?"));
  EXPECT_EQ(log[0].seconds, 3);
  EXPECT_EQ(log[1].text, wxT("Error: Illegal symbol in delimiter\nAborting!"));
  EXPECT_EQ(log[2].text, wxT("could not open target file"));
}

TEST_F(Splice, CopyFromOffsetAndTruncateHead) {
  put("src", "0123456789");
  // An offset at or past the end gives an empty file and still succeeds. 4000000000 is above the
  // largest signed 32-bit value, so the offset must stay unsigned all the way.
  const struct {
    uint32_t offset;
    const char* out;
  } copies[] = {{0, "0123456789"}, {4, "456789"}, {10, ""}, {4000000000u, ""}};
  for (const auto& c : copies) {
    EXPECT_TRUE(copy_file_from_offset(wx("src"), wx("out"), c.offset)) << c.offset;
    EXPECT_EQ(get("out"), c.out) << c.offset;
  }
  EXPECT_TRUE(truncate_file_head(wx("src"), 3));
  EXPECT_EQ(get("src"), "3456789");
  put("neg", "abc");
  EXPECT_TRUE(truncate_file_head(wx("neg"), -1));  // taken unsigned: everything goes
  EXPECT_EQ(get("neg"), "");
  EXPECT_EQ(list_dir(d.path()), (names{"neg", "out", "src"}));
  EXPECT_TRUE(r.log().empty());

  EXPECT_FALSE(copy_file_from_offset(wx("none"), wx("out"), 0));
  EXPECT_FALSE(copy_file_from_offset(wx("src"), wx("nodir/out"), 0));
  EXPECT_FALSE(truncate_file_head(wx("none"), 1));
  EXPECT_EQ(r.texts("message"),
            (std::vector<wxString>{wxT("Error\ncould not open file to read_truncate!\nDo Nothing."),
                                   wxT("Error\ncould not open file to truncate-write!\nDo Nothing."),
                                   wxT("Error\ncould not open file to truncate!\nDo Nothing.")}));
  // A failed rename keeps the file as it was.
  {
    // With renaming made to fail, the source must stay whole, so the shortened content may not be
    // written over it in place.
    ward::rename_fault_scope renames_fail(true);
    EXPECT_FALSE(truncate_file_head(wx("src"), 1));
  }
  EXPECT_EQ(get("src"), "3456789");
}

}  // namespace
