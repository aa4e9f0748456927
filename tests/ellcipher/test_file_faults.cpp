// The elliptic file operations under failing and interrupted system calls:
// each failable point (open, read, write, sync, link, rename, close, remove)
// of a run fails in turn, and a run is killed at each point in turn and the
// folder then swept as the next run sweeps it.  Encipher (clear, capped,
// separate file, signed) writes over an existing cipher file; decipher
// (counter, capped block, signed compound) restores over an existing
// document by the "_old" rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>

#include <wx/filename.h>

#include "ellcipher/sign_encipher.h"
#include "ellcipher_ops_fixture.h"
#include "support/fault_driver.h"

namespace {

using namespace ellcipher_ops_test;
using namespace ward::ellcipher;
using folder = std::map<std::string, std::string>;

folder contents(const std::string& dir) {
  folder f;
  for (const std::string& n : ward::test::list_dir(dir)) f[n] = read_text(dir + "/" + n);
  return f;
}

void fill(const std::string& dir, const folder& f) {
  for (const std::string& n : ward::test::list_dir(dir)) std::remove((dir + "/" + n).c_str());
  for (const auto& e : f) write_text(dir + "/" + e.first, e.second);
}

// Names and sizes, for a message that stays readable.
std::string describe(const folder& f) {
  std::string d;
  for (const auto& e : f) d += e.first + " (" + std::to_string(e.second.size()) + ") ";
  return d;
}

// Temporary names in the system's temporary folder.
int temporaries_in_tmpdir() {
  int n = 0;
  for (const std::string& e : ward::test::list_dir(std::string(wxFileName::GetTempDir().fn_str())))
    if (ward::is_atomic_temp_name(e)) ++n;
  return n;
}

const std::string old_cipher = "an older cipher file, to be replaced whole or kept";
const std::string old_document = "the document as it was before the restore";

struct operation {
  const char* name;
  folder work;  // the folder the run starts from
  std::function<bool()> run;
  // The files a run may leave, each old, new or (for what the restore moves
  // aside) the old bytes under "_old"; nothing else.
  std::vector<std::string> outputs;
};

class FileFaults : public ops_fixture {
 protected:
  void SetUp() override {
    ops_fixture::SetUp();
    for (int i = 0; i < 3000; ++i) document.push_back(static_cast<char>('a' + (i * 7) % 26));
  }

  bool enciphered() const {
    return ui.saw(wxT("enciphered")) &&
           !ui.saw(wxT("encipherin failed"));
  }
  bool restored() const {
    return ui.saw(wxT("Plainfile restored successfully")) ||
           ui.saw(wxT("successfully deciphered!")) || ui.saw(wxT("splitting successful!"));
  }
  bool success_shown() const {
    return restored() || ui.saw(wxT("concatenated signature and file successfully enciphered!")) ||
           enciphered();
  }

  encipher_fields plain_fields(const wxString& id) { return fields_for(bob, id, "doc.txt"); }
  sign_encipher_fields signed_fields() {
    sign_encipher_fields f;
    f.document = work.wxfile("doc.txt");
    f.output = work.wxfile("cipher");
    f.hash_choice = 3;    // skein
    f.cipher_choice = 5;  // threefish
    f.recipient = public_of(bob);
    return f;
  }

  // The cipher file a complete encipher run writes.
  std::string cipher_of(const std::function<bool()>& encipher) {
    fill(work.path(), {{"doc.txt", document}});
    EXPECT_TRUE(encipher());
    ui.clear();
    return read_text(work.file("cipher"));
  }

  std::vector<operation> operations() {
    const auto counter = [this] {
      return encipher_from_fields(plain_fields(wxT("V_cnt_1c")), answer(wxString())) ==
             encipher_result::enciphered;
    };
    const auto capped_block = [this] {
      encipher_fields f = plain_fields(wxT("Vorta_lc"));
      f.cap = true;
      return encipher_from_fields(f, answer(wxT("intrinsic"))) == encipher_result::enciphered;
    };
    const auto separate = [this] {
      return encipher_legacy_from_fields(plain_fields(wxT("aes"))) == encipher_result::enciphered;
    };
    const auto sign = [this] {
      return sign_then_encipher(signed_fields(), answer(wxString())) ==
             sign_encipher_result::enciphered;
    };
    const auto decipher_run = [this] {
      scripted_session s;
      // A header that cannot be read is taken for a cap: the question is
      // given up.
      s.cap_answers = {{wxString(), false, 0}};
      decipher(s);
      return restored();
    };
    const folder to_encipher = {{"doc.txt", document}, {"cipher", old_cipher}};
    const std::vector<std::string> cipher_out = {"cipher"};
    std::vector<operation> ops = {
        {"encipher, counter", to_encipher, counter, cipher_out},
        {"encipher, capped block", to_encipher, capped_block, cipher_out},
        {"encipher, separate file", to_encipher, separate, cipher_out},
        {"sign and encipher", to_encipher, sign, cipher_out},
    };
    const std::vector<std::string> restore_out = {"cipher", "doc.txt", "doc.txt_old"};
    ops.push_back({"decipher, counter", {{"cipher", cipher_of(counter)}, {"doc.txt", old_document}},
                   decipher_run, restore_out});
    ops.push_back({"decipher, capped block",
                   {{"cipher", cipher_of(capped_block)}, {"doc.txt", old_document}}, decipher_run,
                   restore_out});
    ops.push_back({"decipher, signed compound",
                   {{"cipher", cipher_of(sign)}, {"doc.txt", old_document}},
                   decipher_run,
                   {"cipher", "doc.txt", "doc.txt_old", "doc.txt.ecsg", "doc.txt.sf"}});
    return ops;
  }

  // Every operation with files made without names, then with named
  // temporaries (file systems without O_TMPFILE).
  std::vector<std::pair<bool, operation>> runs() {
    std::vector<std::pair<bool, operation>> all;
    for (bool unnamed : {true, false})
      for (operation& op : operations()) all.emplace_back(unnamed, std::move(op));
    return all;
  }

  // Files holding the document or the stored name in clear where no output
  // of the run may hold them.
  std::vector<std::string> leaks(const operation& op) const {
    std::vector<std::string> found;
    for (const auto& e : contents(work.path())) {
      const bool output = std::find(op.outputs.begin(), op.outputs.end(), e.first) !=
                          op.outputs.end();
      const bool input = op.work.count(e.first) && op.work.at(e.first) == e.second;
      if (input || (output && e.first != "cipher")) continue;
      if (e.second.find("fnam:") != std::string::npos ||
          e.second.find(document.substr(0, 200)) != std::string::npos)
        found.push_back(e.first);
    }
    return found;
  }

  std::string document;
};

// A failure anywhere: a message, no success, the folder as it was.  Where a
// failing call cannot change the outcome (a folder sync after the file
// stands, a read the run does not need), the run succeeds whole.
TEST_F(FileFaults, EveryFailingCallIsReportedAndLeavesTheFolderAsItWas) {
  for (const auto& [unnamed, op] : runs()) {
    SCOPED_TRACE(std::string(op.name) + (unnamed ? "" : ", named temporaries"));
    ward::unnamed_files_scope kind(unnamed);
    int failed = 0, absorbed = 0;
    const int points = ward::test::fail_at_every_point(
        [&] {
          fill(work.path(), op.work);
          ui.clear();
          for (int i = 0; i < 4; ++i) ui.answer_box(wxOK);
        },
        op.run,
        [&](int n, ward::fault_point p, bool ok) {
          SCOPED_TRACE(std::to_string(n) + ": " + ward::test::point_name(p));
          if (ok) {
            ++absorbed;
            EXPECT_TRUE(leaks(op).empty());
            return;
          }
          ++failed;
          EXPECT_FALSE(success_shown());
          EXPECT_FALSE(ui.log().empty());
          folder now = contents(work.path());
          // A compound whose split failed stays whole beside the document.
          if (now.count("doc.txt.sf") && now["doc.txt.sf"].find(document) != std::string::npos)
            now.erase("doc.txt.sf");
          EXPECT_TRUE(now == op.work) << describe(now) << "/ " << describe(op.work);
        });
    EXPECT_GT(failed, 5);
    std::printf("[ faults   ] %s%s: %d points, %d failed, %d absorbed\n", op.name,
                unnamed ? "" : " (named)", points, failed, absorbed);
  }
}

// A kill anywhere, then the next run's sweep: every output old or whole, no
// working file in the folder or the temporary folder, nothing in clear.
TEST_F(FileFaults, AKillAtEveryPointLeavesOldOrWholeFilesAndNothingElse) {
  const int tmp_before = temporaries_in_tmpdir();
  for (const auto& [unnamed, op] : runs()) {
    SCOPED_TRACE(std::string(op.name) + (unnamed ? "" : ", named temporaries"));
    ward::unnamed_files_scope kind(unnamed);
    std::map<std::string, std::set<std::string>> seen;  // output -> contents after kills
    int leftovers = 0;
    const auto counts = ward::test::kill_at_every_point(
        [&] {
          fill(work.path(), op.work);
          ui.clear();
          for (int i = 0; i < 4; ++i) ui.answer_box(wxOK);
        },
        [&] { op.run(); },
        [&](int n) {
          SCOPED_TRACE(n);
          leftovers += ward::sweep_folder(work.wx());
          for (const auto& e : contents(work.path())) {
            const bool output = std::find(op.outputs.begin(), op.outputs.end(), e.first) !=
                                op.outputs.end();
            EXPECT_TRUE(output || op.work.count(e.first)) << e.first;
            if (!op.work.count(e.first) || op.work.at(e.first) != e.second)
              seen[e.first].insert(e.second);
          }
          EXPECT_EQ(leaks(op), std::vector<std::string>{});
        });
    // What a kill leaves under an output's name is what the complete run
    // leaves there, or the old file moved aside.
    const folder whole = contents(work.path());
    for (const auto& e : seen)
      for (const std::string& bytes : e.second) {
        const bool moved_aside = e.first == "doc.txt_old" && bytes == old_document;
        const bool complete = whole.count(e.first) && whole.at(e.first) == bytes;
        const bool compound = e.first == "doc.txt.sf" && bytes.find(document) != std::string::npos;
        EXPECT_TRUE(moved_aside || complete || compound) << e.first << ": " << bytes.size();
      }
    std::printf("[ kills    ] %s%s: %d points, %d kills, %d left for the sweep\n", op.name,
                unnamed ? "" : " (named)", counts.points, counts.kills, leftovers);
  }
  EXPECT_EQ(temporaries_in_tmpdir(), tmp_before);
}

// Watched at every fault point: no name but the run's inputs and outputs
// ever stands in the folder, and each output is put in place by one link
// (and one rename when it replaces a file).  Before, an encipher made
// ".cipher.partXXXXXX", "s2nd_<tag>XXXXXX" (the stored name and lead-in in
// clear) and a second temporary, renamed twice.
TEST_F(FileFaults, EachOutputIsOneTemporaryWithoutANameLinkedOnce) {
  for (operation& op : operations()) {
    SCOPED_TRACE(op.name);
    for (bool replacing : {false, true}) {
      folder start = op.work;
      const std::string replaced = start.count("doc.txt") && start.count("cipher") &&
                                           start["doc.txt"] == document
                                       ? "cipher"
                                       : "doc.txt";
      if (!replacing && start.count(replaced)) start.erase(replaced);
      if (!replacing && replaced == "cipher") continue;  // the encipher rows always replace
      fill(work.path(), start);
      ui.clear();
      int links = 0, renames = 0;
      std::set<std::string> names_seen;
      bool ok = false;
      {
        ward::fault_hook_scope watch([&](ward::fault_point p) {
          if (p == ward::fault_point::link) ++links;
          if (p == ward::fault_point::rename) ++renames;
          for (const std::string& n : ward::test::list_dir(work.path())) names_seen.insert(n);
        });
        ok = op.run();
      }
      ASSERT_TRUE(ok);
      // A complete cipher file replacing another takes a temporary name
      // between its link and the rename over the old one.
      const auto whole_before_rename = [&](const std::string& n) {
        return replaced == "cipher" && ward::is_atomic_temp_name(n) && n.rfind(".cipher.", 0) == 0;
      };
      for (const std::string& n : names_seen)
        EXPECT_TRUE(start.count(n) || whole_before_rename(n) ||
                    std::find(op.outputs.begin(), op.outputs.end(), n) != op.outputs.end())
            << n;
      // The restore moves an existing document aside first ("_old"); the
      // signed compound's restore and its two pieces are three outputs.
      const int outputs = op.outputs.size() > 3 ? 3 : 1;
      EXPECT_EQ(links, outputs);
      EXPECT_EQ(renames, replaced == "cipher" ? 1 : (replacing ? 1 : 0)) << replacing;
    }
  }
}

}  // namespace
