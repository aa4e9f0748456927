// The domain list editor's work on the session's list and default domain:
// sorts, moves, deletion, storing under a MAC, exit-and-discard, export,
// import and the analysis, on a secrets folder and key tray of their own.
#include "domain_fixture.h"

#include <cstdio>
#include <string>
#include <vector>

#include <wx/defs.h>
#include <wx/filefn.h>

#include "common/file_commit.h"
#include "common/files.h"
#include "common/messages.h"
#include "elliptic/elliptic.h"
#include "filecipher/lockfile.h"
#include "keys/domain_editor.h"
#include "keys/domain_alert.h"
#include "session/process_state.h"
#include "session/session_state.h"
#include "support/fault_driver.h"
#include "support/output_points.h"
#include "support/scripted_responder.h"
#include "support/test_util.h"

using namespace ward::keys;
using namespace domain_test;

namespace {

using editor = editor_fixture;

// ---- list lines, sorts, moves, deletion, default ----

TEST_F(editor, LineShowsNameAndGroupOrderBits) {
  // A default-constructed domain is already the complete p256r1, and later tests lean on that when
  // they fill the list with a bare ell_domain(). The width printed is that of the group order,
  // ff07 for the small curve, hence 16.
  ell_domain d;
  EXPECT_EQ(domain_line(d), wxT("p256r1      256 bit group order"));
  EXPECT_EQ(domain_line(small_curve()), wxT("small      16 bit group order"));
}

// a256 and c256 tie on size, so they show whether equal entries keep their order. They stay a256
// before c256 in both directions. A descending sort made by reversing the ascending result would
// put c256 first and fail the second row.
TEST_F(editor, SortsAreStableBubbleSorts) {
  const struct {
    bool ascending;
    std::vector<std::string> order;
  } cases[] = {
      {true, {"b255", "a256", "c256", "d512"}},
      {false, {"d512", "a256", "c256", "b255"}},
  };
  for (const auto& c : cases) {
    list().clear();
    fill({sized("a256", 256), sized("b255", 255), sized("c256", 256), sized("d512", 512)});
    sort_domains(list(), c.ascending);
    EXPECT_EQ(names(list()), c.order) << c.ascending;
  }
}

// The moves return editor_redisplay even when nothing moved: no selection, an index past the end,
// an entry already in place, or an empty list. The result therefore tells the caller to draw the
// list again, not that its order changed.
TEST_F(editor, MovesAndShortSortsChangeOnlyWhatTheySay) {
  using move = int (*)(int);
  const struct {
    const char* what;
    int entries;
    move op;
    int sel;
    std::vector<std::string> order;
  } cases[] = {
      {"top of the third", 3, move_domain_to_top, 2, {"c", "a", "b"}},
      {"bottom of the first", 3, move_domain_to_bottom, 0, {"b", "c", "a"}},
      {"top of the first", 3, move_domain_to_top, 0, {"a", "b", "c"}},
      {"bottom of the last", 3, move_domain_to_bottom, 2, {"a", "b", "c"}},
      {"top without selection", 3, move_domain_to_top, -1, {"a", "b", "c"}},
      {"bottom past the end", 3, move_domain_to_bottom, 3, {"a", "b", "c"}},
      {"top on one entry", 1, move_domain_to_top, 0, {"a"}},
      {"bottom on an empty list", 0, move_domain_to_bottom, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    list().clear();
    const char* n[3] = {"a", "b", "c"};
    // Each entry is one bit smaller than the one before (256, 255, 254), so a move that sorted
    // ascending by size would give c, b, a, which no row expects.
    for (int i = 0; i < c.entries; ++i) fill({sized(n[i], 256 - i)});
    EXPECT_EQ(c.op(c.sel), editor_redisplay);
    EXPECT_EQ(names(list()), c.order);
  }
  // With zero or one entry there is no neighbouring pair to compare, the edge where a loop bound
  // of size minus one goes wrong.
  for (int entries : {0, 1}) {
    list().clear();
    if (entries) fill({sized("only", 9)});
    sort_domains(list(), true);
    sort_domains(list(), false);
    EXPECT_EQ(list().size(), entries);
  }
}

TEST_F(editor, DefaultIsACopyThatSurvivesDeletion) {
  fill({ell_domain(), small_curve()});
  // With two entries the valid indexes are 0 and 1, so -1 and 2 are the nearest wrong ones on each
  // side. A refusal must also leave the earlier default standing.
  EXPECT_FALSE(set_default_domain(-1));
  EXPECT_FALSE(set_default_domain(2));
  EXPECT_EQ(session::current_domain().name, wxT("p256r1"));
  ASSERT_TRUE(set_default_domain(1));
  EXPECT_TRUE(said.saw(wxT("Domain \"small\"\nset as new default domain ")));
  EXPECT_FALSE(delete_domain(-1));
  EXPECT_FALSE(delete_domain(2));
  // The entry that was made default goes away here. If the session held a pointer or an index into
  // the list, the checks below would see a dead or a different domain.
  ASSERT_TRUE(delete_domain(1));
  EXPECT_EQ(names(list()), std::vector<std::string>{"p256r1"});
  const ell_domain& def = session::current_domain();
  EXPECT_EQ(def.name, wxT("small"));
  EXPECT_EQ(hex_of(def.q), "ff07");
  // The curve test uses the modulus, both coefficients and the point, so it shows that the copy
  // took over more than the name and the order.
  EXPECT_TRUE(def.g.is_on_curve(def));
}

// ---- storing and exit-and-discard ----

TEST_F(editor, PermanentListReadsBackUnderItsMac) {
  // The names are deliberately out of order, so reading them back shows that storing keeps the
  // order of the session's list.
  fill({small_curve("s2"), ell_domain(), small_curve("s1")});
  ASSERT_TRUE(make_list_permanent());
  EXPECT_TRUE(said.saw(wxT("Wrote new domains-file\nand secured it with MAC.")));
  EXPECT_TRUE(mac_valid());
  ellipse_list back;
  back.read_file(stored_list_path(), 0);
  EXPECT_EQ(names(back), (std::vector<std::string>{"s2", "p256r1", "s1"}));

  list().clear();
  ASSERT_TRUE(make_list_permanent());
  // An empty list is still written as a file with its end marker and still gets a MAC, so a reader
  // can tell it from a file that is absent.
  EXPECT_EQ(ward::test::read_text(stored()), " \n END ");
  EXPECT_TRUE(mac_valid());
  ellipse_list empty;
  empty.read_file(stored_list_path(), 1);
  EXPECT_EQ(empty.size(), 0);
  EXPECT_TRUE(said.saw(wxT("ellipse list file read properly")));
}

TEST_F(editor, PermanentFailsQuietlyWithoutConfirmation) {
  fill({small_curve()});
  // The folder is named but not created, so opening the list file for writing fails. The session's
  // list must survive that, and no success message may appear.
  secrets_dir = dir.wxfile("missing");
  EXPECT_FALSE(make_list_permanent());
  EXPECT_TRUE(said.saw(wxT("could not open domain-list file for writing")));
  EXPECT_FALSE(said.saw(wxT("Wrote new domains-file")));
  EXPECT_EQ(list().size(), 1);
}

// "Make changes permanent" over a stored list of one domain, from a session
// list of two: the old and the new list with the old MAC.
class permanent : public editor {
 protected:
  // The order matters: the first pair is stored and its bytes are kept before the session's list
  // is replaced. new_list then holds the text that a successful run should leave on disk, so the
  // checks can tell old from new by comparing bytes.
  void SetUp() override {
    editor::SetUp();
    fill({small_curve("s1")});
    ASSERT_TRUE(make_list_permanent());
    old_list = ward::test::read_text(stored());
    old_mac = ward::test::read_text(stored() + ".mac");
    list().clear();
    fill({small_curve("s2"), ell_domain()});
    ASSERT_TRUE(list().file_text(new_list));
  }
  // Runs before each attempt. A run that succeeded leaves the new pair behind, and without this
  // reset the next attempt would start from it and could never show the old one. Clearing the
  // messages keeps one run's success text out of the next run's check.
  void put_old() {
    ward::test::write_text(stored(), old_list);
    ward::test::write_text(stored() + ".mac", old_mac);
    said.clear();
  }
  // A new start's recovery, then: a list under its MAC, the old or the new
  // one, and nothing else in the folder.  True for the new one.
  bool after_start() {
    // Recovery has to come first, since an interrupted change may have left files that only
    // recovery settles. The exact folder listing then fails on any leftover, and "tray" is in it
    // because the key tray lies inside the same folder.
    EXPECT_TRUE(ward::recover_folder(secrets_dir));
    EXPECT_TRUE(mac_valid());
    const std::string now = ward::test::read_text(stored());
    EXPECT_TRUE(now == old_list || now == new_list);
    EXPECT_EQ(ward::test::list_dir(dir.path()),
              (std::vector<std::string>{"ellipse_list.els", "ellipse_list.els.mac", "tray"}));
    return now == new_list;
  }
  std::string old_list, old_mac, new_list;
};

// A process killed at each fault point, then a new start: the old list with
// its MAC or the new one with its MAC, so the start raises no alert.
// Before, list and MAC were two changes: a kill between them left the new
// list under the old MAC.
TEST_F(permanent, AKillAtEveryPointLeavesAListUnderItsMac) {
  int olds = 0, news = 0;
  // The driver takes three steps: put the old pair back, run the store, and judge what is left.
  // The judge sees only the folder, as the killed process can report nothing.
  const auto counts = ward::test::kill_at_every_point(
      [&] { put_old(); }, [&] { make_list_permanent(); },
      [&](int n) {
        SCOPED_TRACE("killed at point " + std::to_string(n));
        const bool fresh = after_start();
        // Run 0 is the one without a kill, so it must end with the new list. It returns early to
        // stay out of the counts, which are for killed runs alone.
        if (n == 0) {
          EXPECT_TRUE(fresh);  // the whole run
          return;
        }
        olds += !fresh;
        news += fresh;
      });
  // Both outcomes have to occur. If every kill left the old pair, no fault point would lie behind
  // the moment the change takes effect; if every kill left the new one, none would lie before it.
  EXPECT_GT(olds, 0);
  EXPECT_GT(news, 0);
  std::printf("make_list_permanent: %d kill points, %d kills, %d old pairs, %d new pairs\n",
              counts.points, counts.kills, olds, news);
}

// Each fault point failing in turn: the old list with its MAC, or the new
// one with its MAC; a failure shows no success.
TEST_F(permanent, EachFailingPointLeavesAListUnderItsMac) {
  int failed = 0;
  // Unlike a kill, a failing point lets the call return, so its result can be held against the
  // disk as well.
  const int points = ward::test::fail_at_every_point(
      [&] { put_old(); }, [&] { return make_list_permanent(); },
      [&](int n, ward::fault_point kind, bool ok) {
        SCOPED_TRACE("point " + std::to_string(n) + " (" + ward::test::point_name(kind) + ")");
        // The return value must agree with what a new start finds: true exactly when the new list
        // is in place. A false over a new list, or a true over the old one, fails here, and the
        // success message is tied to the same value.
        EXPECT_EQ(after_start(), ok);
        EXPECT_EQ(said.saw(wxT("Wrote new domains-file")), ok);
        failed += !ok;
      });
  // Guards against a driver that reaches hardly any point, in which case the checks above would
  // pass without having tested much. A run may also succeed despite its failing point, so failed
  // runs are counted apart from points.
  EXPECT_GT(failed, 5);
  std::printf("make_list_permanent: %d fault points, %d failed runs\n", points, failed);
}

// The rows follow the order of trust: a MAC that holds, then a signature on the list, and the
// alert only when both are lacking. The signed and the accepted list start without a MAC and end
// with a valid one, so discarding writes it. The other three answers leave the list without a MAC
// file.
TEST_F(editor, ExitAndDiscardTable) {
  enum mac_state { valid, absent };
  const struct {
    const char* what;
    bool with_mac;
    bool signed_list;
    int alert;  // 99: the alert must not be raised
    std::vector<std::string> list;
    mac_state mac;
    const char* message;
  } rows[] = {
      {"valid MAC", true, false, 99, {"s1", "s2"}, valid, "ellipse list file read properly"},
      {"maintainer signature", false, true, 99, {"s1", "s2"}, valid, "Mac-File not found."},
      {"alert: accept", false, false, ward::dom_mac_accept, {"s1", "s2"}, valid, nullptr},
      {"alert: check all", false, false, ward::dom_mac_check_all, {"s2", "mine"}, absent,
       "not implemented yet"},
      {"alert: minilist", false, false, ward::dom_mac_minilist,
       {"mine", "stretchdom_253", "stretchdom_1024"}, absent, nullptr},
      {"alert: close box", false, false, wxID_CANCEL, {"mine", "stretchdom_253"}, absent,
       nullptr},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    said.clear();
    list().clear();
    fill({small_curve("s1"), small_curve("s2")});
    // This writes the list alone, without a MAC. The next steps remove a MAC left by an earlier
    // row and, where the row asks for one, store the same list again under a new MAC.
    ASSERT_TRUE(list().write_file(stored_list_path()));
    const std::string bytes = ward::test::read_text(stored());
    ward::remove_file(stored_list_path() + wxT(".mac"));
    if (r.with_mac) {
      ASSERT_TRUE(make_list_permanent());
    }
    // The session's changes: one deleted, one added, another default.
    list().remove_at(0);
    // With s1 removed, the session now holds s2 and mine. That is why "check all" expects exactly
    // this pair: it leaves the session's list as it was.
    fill({small_curve("mine")});
    session::current_domain().assign(small_curve("mine"));
    int raised = 0;
    // The hook stands in for the alert window and counts its calls, so a row can also prove that
    // the alert stayed away.
    ward::domain_alert_scope alert{[&](wxWindow*) {
      ++raised;
      return r.alert;
    }};
    // The signature holds only for the stored list's own path, so a check run on some other file
    // would not pass by accident.
    ward::domain_signature_check_scope signature{
        [&](const wxString& path) { return r.signed_list && path == stored_list_path(); }};

    EXPECT_EQ(discard_session_changes(nullptr), editor_no_choice);
    EXPECT_EQ(names(list()), r.list);
    EXPECT_EQ(raised, r.alert == 99 ? 0 : 1);
    EXPECT_EQ(mac_valid(), r.mac == valid);
    EXPECT_EQ(ward::test::exists(stored() + ".mac"), r.mac == valid);
    // Whatever the answer, discarding must not rewrite the stored list; only its MAC may change.
    EXPECT_EQ(ward::test::read_text(stored()), bytes);
    // The default goes back to p256r1 in every row, even where the session's own domains stay in
    // the list.
    EXPECT_EQ(session::current_domain().name, wxT("p256r1"));
    EXPECT_EQ(session::current_domain().bits(), 256);
    if (r.message) {
      EXPECT_TRUE(said.saw(wxString::FromUTF8(r.message)));
    }
  }
}

// ---- export and import ----

// The domain export through every fault point of its run, over an older file.
TEST_F(editor, ExportAtEachFaultPointIsWholeOrAsItWas) {
  fill({small_curve()});
  ward::test::output_case c;
  c.folder = dir.file("tray");
  c.target = dir.file("tray/small.els");
  // The older text is put back before each run, so a failed export can be told from a whole one
  // and from a half-written file.
  c.prepare = [&] { ward::test::write_text(c.target, "an older domain file"); };
  c.write = [&] { return export_domain(0); };
  // The expected text is worked out before any fault is set, so a failure cannot spoil the value
  // it is compared with.
  const std::string text = domain_list_text({&list().at(0)});
  c.whole = [&](const std::string& t) { return t == text; };
  c.ui = &said;
  c.done = wxT("wrote domain file named: ");
  c.name = "domain export";
  ward::test::drive_output(c);
}

TEST_F(editor, ExportIsByteExact) {
  ell_domain ten;
  // The arguments are name, modulus, both coefficients, group order and the point's x and y. The
  // point (2, 20624) fits this curve: 8 + 10*2 + 0 = 28, and 20624 squared is 28 modulo 65519. In
  // the file 0a and 02 keep their leading zero, while the zero coefficient shrinks from 00 to a
  // single 0.
  ten.set_from_hex(wxT("ten"), "ffef", "0a", "00", "ff07", "02", "5090");
  fill({ten, small_curve()});
  ASSERT_TRUE(export_domain(0));
  EXPECT_EQ(ward::test::read_text(dir.file("tray/ten.els")),
            " \nID: ten \nMODUL: ffef \ncoeff_A: 0a \ncoeff_B: 0 \nq_MODUL: ff07 \n"
            "X0: 02 \nY0: 5090 \n \n END ");
  EXPECT_TRUE(said.saw(wxT("wrote domain file named: ten.els\n to keytray directory")));

  ell_domain back;
  ASSERT_TRUE(read_domain_file(back, dir.file("tray/ten.els").c_str()));
  EXPECT_EQ(back.name, wxT("ten"));
  for (const auto& f : {std::make_pair(&back.a, "0a"), std::make_pair(&back.b, "0"),
                        std::make_pair(&back.p, "ffef"), std::make_pair(&back.q, "ff07"),
                        std::make_pair(&back.g.x, "02"), std::make_pair(&back.g.y, "5090")})
    EXPECT_EQ(hex_of(*f.first), f.second);

  // The refused indexes must not leave a file either, so the folder listing after them still shows
  // the one export.
  EXPECT_FALSE(export_domain(-1));
  EXPECT_FALSE(export_domain(2));
  EXPECT_EQ(ward::test::list_dir(dir.file("tray")), std::vector<std::string>{"ten.els"});
}

TEST_F(editor, NameWithSeparatorWritesNoFile) {
  // The folder "a" exists, so a path built from the name, tray/a/b.els, could be opened. The
  // refusal must therefore come from the separator in the name and not from a missing folder.
  ASSERT_TRUE(wxMkdir(dir.wxfile("tray/a")));
  ell_domain d = small_curve("a/b");
  fill({d});
  EXPECT_FALSE(export_domain(0));
  EXPECT_TRUE(said.saw(wxT("could not open domain file for writing")));
  EXPECT_TRUE(ward::test::list_dir(dir.file("tray/a")).empty());
  EXPECT_EQ(ward::test::list_dir(dir.file("tray")), std::vector<std::string>{"a"});
}

TEST_F(editor, ExportedDomainImportsOnceWithIdenticalNumbers) {
  fill({small_curve()});
  ASSERT_TRUE(export_domain(0));
  const std::string exported = ward::test::read_text(dir.file("tray/small.els"));

  // Another installation's list.
  list().clear();
  fill({ell_domain()});
  said.answer_file(dir.wxfile("tray/small.els"));
  EXPECT_EQ(import_domains(), editor_redisplay);
  ASSERT_EQ(names(list()), (std::vector<std::string>{"p256r1", "small"}));
  // Writing the imported entry again and comparing the text covers the name and all numbers at
  // once.
  EXPECT_EQ(domain_list_text({&list().at(1)}), exported);
  EXPECT_FALSE(step_message_seen());

  said.clear();
  // The same file a second time: the name is already in the list, so nothing is added and the
  // result is 0, which does not ask for a redisplay.
  said.answer_file(dir.wxfile("tray/small.els"));
  EXPECT_EQ(import_domains(), 0);
  EXPECT_TRUE(said.saw(wxT("domain named : \"small\" \nis already in domain list.\nnot imported.")));
  EXPECT_EQ(list().size(), 2);
  const std::vector<ward::test::shown> log = said.log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front().kind, "file");
  EXPECT_EQ(log.front().text, wxT("Choose a domain-file to load"));
  EXPECT_EQ(log.front().folder, dir.wxfile("tray/"));
}

TEST_F(editor, ImportPathRefusals) {
  // Folders of 99 characters until the path reaches 600 with the file name.
  wxString base = dir.wx();
  // Each pass adds 100 characters, a slash and 99 letters, because file systems commonly limit a
  // single name to 255. From a base of 20 the loop stops at 520; pad is then 79, and 520 + 1 + 75
  // + 4 gives 600. One more letter gives 601.
  while (base.length() + 100 < 600 - 12) {
    base += wxT("/") + wxString(wxT('d'), 99);
    ASSERT_TRUE(wxMkdir(base));
  }
  const size_t pad = 600 - base.length() - 1;
  const wxString at600 = base + wxT("/") + wxString(wxT('f'), pad - 4) + wxT(".els");
  const wxString at601 = base + wxT("/") + wxString(wxT('f'), pad - 3) + wxT(".els");
  ASSERT_EQ(at600.length(), 600u);
  ASSERT_EQ(at601.length(), 601u);
  ell_domain s = small_curve();
  ellipse_list one;
  one.add(s, 0);
  // Both files exist with the same good content, so length is the only thing that separates the
  // accepted path from the refused one.
  ASSERT_TRUE(one.write_file(at600));
  ASSERT_TRUE(one.write_file(at601));

  const struct {
    wxString path;
    int result;
    const char* message;
  } cases[] = {
      {wxString(), 0, nullptr},
      {at601, 0, "malformed filename too long\naborting!"},
      {dir.wxfile("tray/none.els"), 0, "Error, File does not exist!\n do nothing"},
      {at600, editor_redisplay, "ellipse list file read properly"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.utf8_string());
    said.clear();
    said.answer_file(c.path);
    EXPECT_EQ(import_domains(), c.result);
    const size_t shown = said.texts("message").size() + said.texts("info").size();
    if (c.message) {
      EXPECT_TRUE(said.saw(wxString::FromUTF8(c.message)));
    } else {
      // A cancelled chooser gives an empty path, and that must end without a word.
      EXPECT_EQ(shown, 0u);
    }
  }
  EXPECT_EQ(names(list()), std::vector<std::string>{"small"});
}

TEST_F(editor, UnsoundImportedDomainsAreRefusedByName) {
  // A prime of the right size that is not the group order, and a base point
  // off the curve: both pass the reader and fail the soundness test.
  ell_domain bad_q, bad_point = small_curve("offcurve");
  bad_q.set_from_hex(wxT("wrongorder"), "ffef", "04", "0c", "ff0d", "02", "5090");
  // One step off the true y: 20625 squared is 41277 modulo 65519, while x = 2 needs 28.
  bad_point.g.y.from_hex(L"5091");
  ellipse_list file;
  // The good domain sits between the two bad ones, so the import has to go on after a refusal and
  // still take what follows.
  for (const ell_domain& d : {bad_q, small_curve("good"), bad_point}) file.add(d, 0);
  ASSERT_TRUE(file.write_file(dir.wxfile("tray/peer.els")));
  fill({ell_domain()});

  said.answer_file(dir.wxfile("tray/peer.els"));
  EXPECT_EQ(import_domains(), editor_redisplay);
  EXPECT_EQ(names(list()), (std::vector<std::string>{"p256r1", "good"}));
  const std::vector<wxString> msgs = said.texts("message");
  int naming = 0;
  for (const wxString& m : msgs)
    if (m.Contains(wxT("\"wrongorder\"")) && m.Contains(wxT("\"offcurve\""))) ++naming;
  // Exactly one message names both refused domains; one message for each would leave the count at
  // 0.
  EXPECT_EQ(naming, 1);
  EXPECT_TRUE(said.saw(wxT("failed the soundness test")));
  EXPECT_FALSE(step_message_seen());

  // Only unsound news: the list keeps its size and the editor stays.
  said.clear();
  ellipse_list only_bad;
  only_bad.add(bad_q, 0);
  ASSERT_TRUE(only_bad.write_file(dir.wxfile("tray/bad.els")));
  said.answer_file(dir.wxfile("tray/bad.els"));
  EXPECT_EQ(import_domains(), 0);
  EXPECT_EQ(list().size(), 2);
}

TEST_F(editor, QuietCheckGivesTheSameVerdicts) {
  ell_domain composite;
  composite.set_from_hex(wxT("composite"), "5b", "01", "5a", "59", "01", "01");
  ell_domain off = small_curve("off");
  off.g.y.from_hex(L"5091");
  const struct {
    ell_domain d;
    bool sound;
  } cases[] = {{small_curve(), true}, {ell_domain(), true}, {composite, false}, {off, false}};
  for (const auto& c : cases) {
    // The loud check of the case before has filled the log, so it must be emptied before silence
    // can be tested.
    said.clear();
    EXPECT_EQ(check_domain(c.d, true), c.sound) << c.d.name;
    EXPECT_TRUE(said.log().empty()) << c.d.name;
    EXPECT_EQ(check_domain(c.d), c.sound) << c.d.name;
    EXPECT_FALSE(said.log().empty()) << c.d.name;
  }
}

// ---- analysis and parameters ----

TEST_F(editor, AnalysisRepairsABrokenBasePointInTheEntry) {
  ell_domain broken = small_curve();
  broken.g.y.from_hex(L"5091");
  fill({broken});
  // The default gets the same broken point, so the end of the test can show that the repair
  // reaches the list entry and not this copy.
  session::current_domain().assign(broken);
  analyze_domain(0);
  EXPECT_TRUE(said.saw(wxT("Domain is not even sound!\nrecommended to delete domain!\ntry temporary fix!")));
  // 65519 is 3 modulo 4, so the search that the test below finds refused for 65521 can run here.
  // At x = 2 the right side is 8 + 8 + 12 = 28, and hex 5090, or 20624, is a root of it.
  EXPECT_TRUE(said.saw(wxT("Found primitive point:\nDox: 02\nDoy: 5090")));
  EXPECT_TRUE(said.saw(wxT("Found:\nSound arithmetics!")));
  bool mov = false;
  for (const ward::test::shown& s : said.log())
    mov = mov || (s.kind == "progress" && s.text == wxT("MOV condition test"));
  EXPECT_TRUE(mov);
  // 65519 has order dividing 65286 modulo 65287: the strength test fails.
  EXPECT_TRUE(said.saw(wxT("Domain seems sound\nbut failed crypto-strength test")));
  EXPECT_EQ(hex_of(list().at(0).g.y), "5090");
  EXPECT_EQ(hex_of(session::current_domain().g.y), "5091");

  said.clear();
  said.answer_box(wxOK);
  // Shows the entry after the repair, so Y0 reads 5090 and not the broken 5091.
  show_selected_parameters(0);
  const std::vector<ward::test::shown> log = said.log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].kind, "box");
  EXPECT_EQ(log[0].text,
            wxT("Domain Name:   small\nCurvePar A: 04\nCurvePar B: 0c\nPrime Module p: ffef\n"
                "Galois Group order q: ff07\nStart with primitive Point X0: 02\nand Y0: 5090\n"));
}

TEST_F(editor, AnalysisStopsOnWhatCannotBeFixed) {
  // 91 = 7 * 13; (1, 1) lies on y^2 = x^3 + x + 90 modulo 91.
  ell_domain composite;
  composite.set_from_hex(wxT("composite"), "5b", "01", "5a", "59", "01", "01");
  // 65521 = 1 mod 4: no search for a new point.
  ell_domain one_mod_4;
  one_mod_4.set_from_hex(wxT("onemod4"), "fff1", "04", "0c", "ff07", "02", "5091");
  const struct {
    ell_domain d;
    const char* last;
  } cases[] = {{composite, "Could not fix!"}, {one_mod_4, "cannot fix!"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.last);
    list().clear();
    said.clear();
    fill({c.d});
    analyze_domain(0);
    const std::vector<wxString> msgs = said.texts("message");
    ASSERT_FALSE(msgs.empty());
    // The last message decides: the analysis must end on the refusal, with no later step reporting
    // after it.
    EXPECT_EQ(msgs.back(), wxString::FromUTF8(c.last));
    EXPECT_FALSE(said.saw(wxT("Domain passed all Tests")));
    // A failed repair must leave the entry's point as it was, without a half-found replacement.
    EXPECT_EQ(hex_of(list().at(0).g.y), hex_of(c.d.g.y));
  }
}

TEST_F(editor, NoSelectionDoesNothingOrSaysSo) {
  fill({small_curve()});
  analyze_domain(-1);
  analyze_domain(1);
  // The log is checked before the parameters are asked for, since the analysis ignores a bad index
  // silently while the parameter display reports it.
  EXPECT_TRUE(said.log().empty());
  show_selected_parameters(-1);
  EXPECT_TRUE(said.saw(wxT("No domain selected!\nAborting")));
}

}  // namespace
