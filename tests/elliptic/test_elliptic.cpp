// Points, built-in domains, domain tests and the domain list file.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>

#include "elliptic/elliptic.h"
#include "support/numbers.h"
#include "support/scripted_responder.h"
#include "support/test_util.h"

using ward::test::number_hex;
using ward::test::scripted_responder;
using ward::test::temp_dir;

namespace {

// Eight bytes more than q are drawn before the reduction, which keeps the bias towards small
// remainders around 2^-64 or less. The generator is passed in, so a fixed seed repeats the same
// scalars.
longnumber random_below(const longnumber& q, std::mt19937_64& rng) {
  std::vector<unsigned char> b(q.used + 8);
  for (auto& c : b) c = (unsigned char)rng();
  longnumber v;
  v.set_bytes(b.data(), (uint32_t)b.size());
  v.lonumodulo_qqq(q);
  return v;
}
// multmod_fast leaves its result in the object it is called on, so a is copied first and the
// caller's number stays unchanged.
longnumber mulmod(const longnumber& a, const longnumber& b, const longnumber& q) {
  longnumber r;
  r.copy_plain(a);
  r.multmod_fast(b, q);
  return r;
}
longnumber addmod(const longnumber& a, const longnumber& b, const longnumber& q) {
  longnumber r, t;
  r.copy_plain(a);
  t.copy_plain(b);
  r.addmod(t, q, 1);
  return r;
}

// One built-in domain: its expected name, the member function that loads it, and whether its
// coefficient a should be flagged as -3. The tables below call the loader through the member
// pointer, as in (d.*set)().
struct builtin_case {
  const char* name;
  void (ell_domain::*set)();
  int a_minus3;
};
const builtin_case kBuiltins[] = {
    {"p256r1", &ell_domain::set_p256r1, 0},
    {"stretchdom_253", &ell_domain::set_stretchdom_253, 1},
    {"holmer_768_1", &ell_domain::set_holmer_768_1, 1},
    {"stretchdom_1024", &ell_domain::set_stretchdom_1024, 1},
};

class builtin : public ::testing::TestWithParam<builtin_case> {
 protected:
  ell_domain d;
  // gtest builds a new fixture for each test, so a test may change d without touching the next
  // one. The loader overwrites the default domain that d starts with.
  void SetUp() override { (d.*GetParam().set)(); }
};

TEST_P(builtin, has_its_name_flags_and_shape) {
  EXPECT_EQ(d.name, wxString(GetParam().name));
  EXPECT_EQ(d.a_is_minus3, GetParam().a_minus3);
  // find_primitive_point needs this property: it refuses a modulus of 1 mod 4.
  EXPECT_TRUE(d.p.is_3_mod_4());
  EXPECT_TRUE(d.g.is_on_curve(d));
  EXPECT_GE(d.bits(), min_order_bits(d.p.top_bit() + 1));
}

// The safety tests every built-in must pass (CI guard for the numbers).
TEST_P(builtin, passes_check_domain_and_the_mov_test) {
  // The responder has to exist before the call under test, because saw() looks through the
  // messages recorded while it is alive.
  scripted_responder r;
  EXPECT_TRUE(check_domain(d));
  EXPECT_TRUE(r.saw("q is indeed group order."));
  // Checked in both directions: the message must appear for a domain with a = -3 and must be
  // absent for p256r1.
  EXPECT_EQ(r.saw("parameter a is -3"), GetParam().a_minus3 == 1);
  EXPECT_TRUE(mov_condition_test(d));
  EXPECT_TRUE(r.saw("towards Menezes Okamoto Vanstone attack."));
}

TEST_P(builtin, group_laws_hold_for_random_scalars) {
  std::mt19937_64 rng(11);
  const ell_domain& D = d;
  ell_point G;
  G.assign(D.g);
  // q G = O; O + G = G; G + (-G) = O; 2G = G + G
  ell_point t;
  t.assign(G);
  // mult overwrites the point it is called on, so each computation here starts from a fresh
  // assign. The last argument selects the plain (0) or the threaded (1) path.
  t.mult(D.q, D, 0);
  EXPECT_TRUE(t.neutral);
  // A default-constructed point is the neutral one, so this is the case of a neutral left operand.
  ell_point o;
  o.add(G, D);
  EXPECT_TRUE(o.equals(G));
  ell_point neg;
  neg.assign(G);
  neg.negate(D);
  EXPECT_TRUE(neg.is_on_curve(D));
  neg.add(G, D);
  EXPECT_TRUE(neg.neutral);
  ell_point g2, gg;
  g2.assign(G);
  g2.dbl(D);
  gg.assign(G);
  // Adding a point to its equal has no chord, so add must switch to the tangent by itself; dbl
  // gives the value to compare with.
  gg.add(G, D);
  EXPECT_TRUE(g2.equals(gg));
  for (int round = 0; round < 2; ++round) {
    longnumber a = random_below(D.q, rng), b = random_below(D.q, rng);
    ell_point aG, bG, abG;
    aG.assign(G);
    aG.mult(a, D, 0);
    bG.assign(G);
    bG.mult(b, D, 0);
    abG.assign(G);
    // Reducing a + b mod q does not change the multiple, because q G = O, as checked above.
    abG.mult(addmod(a, b, D.q), D, 0);
    ell_point sum;
    sum.assign(aG);
    sum.add(bG, D);
    EXPECT_TRUE(sum.equals(abG)) << "(a+b)G";
    // k (l G) = (k l) G, with l G a point off the table path; threaded = plain
    ell_point klG, klG_thr, kl;
    // bG is the point l G here, with b in the role of l and a in the role of k. The comparison
    // value kl takes one multiplication of G by a b mod q instead of two in a row.
    klG.assign(bG);
    klG.mult(a, D, 0);
    klG_thr.assign(bG);
    klG_thr.mult(a, D, 1);
    kl.assign(G);
    kl.mult(mulmod(a, b, D.q), D, 1);
    EXPECT_TRUE(klG.equals(kl)) << "k(lG)";
    EXPECT_TRUE(klG_thr.equals(klG)) << "threaded";
    EXPECT_TRUE(klG.is_on_curve(D));
    // joint k1 G + k2 Q
    ell_point joint;
    // The joint result should be a G + b (b G): the first scalar goes with the domain's base
    // point, the second with the point passed in. The separate sum below builds the same value
    // from mult and add.
    ell_mult_joint(a, b, bG, D, joint);
    ell_point want;
    want.assign(bG);
    want.mult(b, D, 0);
    want.add(aG, D);
    EXPECT_TRUE(joint.equals(want)) << "joint";
  }
  // 0 P = O
  ell_point z;
  z.assign(G);
  // A default-constructed longnumber serves as the scalar 0, the case with no set bit to start
  // from.
  longnumber zero;
  z.mult(zero, D, 1);
  EXPECT_TRUE(z.neutral);
}

// gtest accepts only letters, digits and underscores in these names, and each must be unique; the
// domain names meet both rules.
INSTANTIATE_TEST_SUITE_P(domains, builtin, ::testing::ValuesIn(kBuiltins),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ell_domain, default_is_brainpoolP256r1_as_published) {
  std::ifstream in(WARD_TEST_DATA "/brainpoolP256r1.txt");
  std::map<std::string, std::string> v;
  std::string k, h;
  while (in >> k) {
    // A comment is recognised only when # stands as a token of its own; the rest of its line is
    // then dropped. Everything else is read as pairs of key and hex value.
    if (k == "#") {
      std::getline(in, h);
      continue;
    }
    in >> h;
    v[k] = h;
  }
  ell_domain d;
  EXPECT_EQ(d.name, "p256r1");
  // A key missing from the file makes v[...] an empty string, so a lost or incomplete file fails
  // these comparisons instead of passing them.
  EXPECT_EQ(hex_of(d.p), v["p"]);
  EXPECT_EQ(hex_of(d.a), v["a"]);
  EXPECT_EQ(hex_of(d.b), v["b"]);
  EXPECT_EQ(hex_of(d.q), v["q"]);
  EXPECT_EQ(hex_of(d.g.x), v["x"]);
  EXPECT_EQ(hex_of(d.g.y), v["y"]);
  EXPECT_EQ(d.g.neutral, 0);
}

TEST(ell_domain, holmer_order_has_96_bytes_and_assign_copies_every_field) {
  ell_domain h;
  h.set_holmer_768_1();
  h.q.count();
  EXPECT_EQ(h.q.used, 96u);
  ell_domain c;
  // c starts as the default p256r1, so the equalities below hold only if assign really replaced
  // the fields. The flag, for one, has to go from 0 to 1.
  c.assign(h);
  EXPECT_EQ(c.name, "holmer_768_1");
  EXPECT_EQ(c.p.compare(h.p), 0);
  EXPECT_EQ(c.q.compare(h.q), 0);
  EXPECT_TRUE(c.g.equals(h.g));
  EXPECT_EQ(c.a_is_minus3, 1);
}

// Known answers from PARI (tests/data/elliptic_mult.txt) through ell_point.
TEST(ell_point, multiples_match_the_vectors_on_every_built_in) {
  std::map<std::string, ell_domain> doms;
  // doms[b.name] first creates a default domain in the map, then the loader fills that entry in
  // place.
  for (const auto& b : kBuiltins) (doms[b.name].*b.set)();
  std::ifstream in(WARD_TEST_DATA "/elliptic_mult.txt");
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string kind, name, k, px, py, x, y;
    // A domain line also has five fields after its name, so it fits the same variables and is
    // skipped only after reading.
    ls >> kind >> name >> k >> px >> py >> x >> y;
    if (kind != "mult") continue;
    const ell_domain& d = doms.at(name);
    for (int threaded = 0; threaded < 2; ++threaded) {
      // P is rebuilt for each pass because mult replaces it; otherwise the threaded pass would
      // multiply the result of the plain one.
      ell_point P(number_hex(px), number_hex(py));
      P.mult(number_hex(k), d, threaded);
      if (x == "inf") {
        EXPECT_TRUE(P.neutral) << name << " " << k;
      } else {
        EXPECT_EQ(hex_of(P.x), x) << name << " " << k;
        EXPECT_EQ(hex_of(P.y), y) << name << " " << k;
      }
    }
    ++n;
  }
  // Guards against a vector file that is missing or cut short, for which the loop would check too
  // little and still pass.
  EXPECT_EQ(n, 48);
}

TEST(ell_point, neutral_point_counts_as_on_the_curve_and_stays_neutral) {
  ell_domain d;
  ell_point o;
  EXPECT_TRUE(o.is_on_curve(d));
  o.mult(number_hex("1234"), d, 1);
  EXPECT_TRUE(o.neutral);
  // For p256r1 the pair (1, 1) does not satisfy the equation. It shows that the answer for the
  // neutral point above is a special case and not a blanket yes.
  ell_point off(number_hex("01"), number_hex("01"));
  EXPECT_FALSE(off.is_on_curve(d));
}

// ---- domain tests on made-up domains ------------------------------------

ell_domain small_domain(const char* p, const char* a, const char* b, const char* q,
                        const char* x, const char* y) {
  // All numbers are hex strings: "43" is 67, "49" is 73 and "5b" is 91. The tests depend on
  // set_from_hex taking numbers that form no valid domain, so that the later checks are the ones
  // to refuse them.
  ell_domain d;
  d.set_from_hex("small", p, a, b, q, x, y);
  return d;
}

// make is a plain function pointer, so the lambdas in the table must not capture anything. Each
// domain is built only when its test runs.
struct refusal_case {
  const char* what;
  ell_domain (*make)();
  const char* message;
};

// Each entry is meant to reach one particular check. Modulus 41 is 65 = 5 * 13, and (1, 1) still
// solves y^2 = x^3 there, so the point check cannot be what stops it. In the first entry the point
// gives 1 against 1 + 2 + 3 = 6.
const refusal_case kRefusals[] = {
    {"point off the curve", [] { return small_domain("43", "02", "03", "05", "01", "01"); },
     "Aborting: d0 is not even in ellipse."},
    {"p not prime", [] { return small_domain("41", "00", "00", "05", "01", "01"); },
     "Aborting: \nMod-parameter p is not prime."},
    {"q not prime", [] { return small_domain("43", "00", "00", "09", "01", "01"); },
     "Unsafe: \nClaimed group order q is not prime."},
    // y^2 = x^3 over 67: (1, 1) lies on it
    {"singular", [] { return small_domain("43", "00", "00", "05", "01", "01"); },
     "INSECURE: \nCurve is singular!!\nplease discard."},
    {"q equals p", [] { return small_domain("43", "02", "03", "43", "01", "1a"); },
     "Unsafe: \ngroup order q equals modulus p\n(anomalous curve).\nplease discard."},
    {"q too small",
     [] {
       // Only q is replaced; curve and base point stay those of p256r1. Since 5 is prime, the size
       // test is what has to refuse it.
       ell_domain d;
       d.q.set_uint(5);
       return d;
     },
     "Unsafe: \ngroup order q is too small\nfor the size of modulus p.\nplease discard."},
    {"q not the order",
     [] {
       ell_domain d;
       d.set_stretchdom_253();
       ell_domain o;
       d.q.copy_plain(o.q);  // p256r1's order: prime, right size, wrong curve
       return d;
     },
     "Unsafe: \nunsound arithmetics\nq presumably is not true prime group order."},
};

class refusal : public ::testing::TestWithParam<refusal_case> {};

TEST_P(refusal, check_domain_stops_with_its_message) {
  scripted_responder r;
  ell_domain d = GetParam().make();
  EXPECT_FALSE(check_domain(d));
  EXPECT_TRUE(r.saw(GetParam().message)) << GetParam().what;
}

// No name generator here, because the texts in what contain spaces. gtest numbers the cases, and
// the failure output prints what instead.
INSTANTIATE_TEST_SUITE_P(domains, refusal, ::testing::ValuesIn(kRefusals));

TEST(mov_condition_test, small_embedding_degree_is_found) {
  // p = 67 = 2 mod 5 and 2^4 = 16 = 1 mod 5: embedding degree 4
  scripted_responder r;
  // The powers of 2 mod 5 run 2, 4, 3, 1, so no degree below 4 may be reported. The base point is
  // on the curve: 26^2 = 676 = 6 mod 67, and 1 + 2 + 3 = 6.
  ell_domain d = small_domain("43", "02", "03", "05", "01", "1a");
  EXPECT_FALSE(mov_condition_test(d));
  EXPECT_TRUE(r.saw("Insecure domain found at: 4"));
}

TEST(find_primitive_point, searches_upward_from_x_when_p_is_3_mod_4) {
  scripted_responder r;
  ell_domain d;
  ell_point pt(number_hex("02"), number_hex("05"));
  // The point is passed in as the start and replaced by the one found. A point already on the
  // curve has to come back unchanged, as the second half checks.
  EXPECT_TRUE(find_primitive_point(pt, d));
  EXPECT_TRUE(pt.is_on_curve(d));
  EXPECT_TRUE(r.saw("Found primitive point:\nDox: "));
  ell_point on;
  on.assign(d.g);
  EXPECT_TRUE(find_primitive_point(on, d));
  EXPECT_TRUE(on.equals(d.g));
}

TEST(find_primitive_point, refuses_p_of_1_mod_4) {
  scripted_responder r;
  // 73 is prime and (1, 1) is off the curve, so a search would be needed, and only the remainder
  // mod 4 speaks against it.
  ell_domain d = small_domain("49", "02", "03", "05", "01", "01");  // p = 73
  ell_point pt(number_hex("01"), number_hex("01"));
  EXPECT_FALSE(find_primitive_point(pt, d));
  EXPECT_TRUE(r.saw("module is not 3 mod4"));
}

// ---- the domain list ----------------------------------------------------

std::string record(const ell_domain& d) {
  // Mirrors the list writer's layout byte for byte, including the blank before each line end.
  // Other tests cut this text at labels such as "coeff_B:" or "Y0:", so a changed label affects
  // them too.
  return "ID: " + std::string(d.name.utf8_str()) + " \nMODUL: " + hex_of(d.p) +
         " \ncoeff_A: " + hex_of(d.a) + " \ncoeff_B: " + hex_of(d.b) + " \nq_MODUL: " +
         hex_of(d.q) + " \nX0: " + hex_of(d.g.x) + " \nY0: " + hex_of(d.g.y) + " \n \n";
}

TEST(ellipse_list, file_layout_and_byte_exact_round_trip) {
  scripted_responder r;
  temp_dir t;
  ellipse_list l;
  for (const auto& b : kBuiltins) {
    ell_domain d;
    (d.*b.set)();
    // The second argument decides whether a refused duplicate is reported: 0 stays silent, 1 shows
    // the message.
    l.add(d, 0);
  }
  ASSERT_EQ(l.write_file(t.wxfile("a.els")), 1);
  std::string expect = " \n";
  for (int i = 0; i < l.size(); ++i) expect += record(l.at(i));
  expect += " END ";
  EXPECT_EQ(ward::test::read_text(t.file("a.els")), expect);

  ellipse_list back;
  EXPECT_EQ(back.read_file(t.wxfile("a.els"), 0), 4);
  EXPECT_TRUE(r.saw("ellipse list file read properly"));
  ASSERT_EQ(back.write_file(t.wxfile("b.els")), 1);
  // Writing the list again after reading it and comparing bytes shows that neither order nor
  // digits changed on the way.
  EXPECT_EQ(ward::test::read_bytes(t.file("b.els")), ward::test::read_bytes(t.file("a.els")));
  ell_domain got;
  // The return value is the index in the list, 2 for the third entry. The record has no field for
  // a = -3, so the flag checked next has to be derived again while reading.
  EXPECT_EQ(back.get_by_name(got, "holmer_768_1"), 2);
  EXPECT_EQ(got.a_is_minus3, 1);

  ellipse_list empty;
  ASSERT_EQ(empty.write_file(t.wxfile("e.els")), 1);
  EXPECT_EQ(ward::test::read_text(t.file("e.els")), " \n END ");
  EXPECT_EQ(empty.read_file(t.wxfile("e.els"), 0), 0);
}

TEST(ellipse_list, reader_messages) {
  temp_dir t;
  ell_domain d;
  std::string rec = " \n" + record(d);
  // Every case starts with one complete record, and added is 1 throughout: what was read before a
  // fault stays in the list.
  struct {
    const char* text_tail;  // appended to one record
    const char* message;
    int added;
  } cases[] = {
      {"", "ellipse list file read but no end statement found ?!", 1},
      {"ID: broken MODUL: 43 coeff_A: ", "error reading ellipse list file.\naborting", 1},
      {" END ", "ellipse list file read properly", 1},
  };
  for (const auto& c : cases) {
    scripted_responder r;
    ward::test::write_text(t.file("l.els"), rec + c.text_tail);
    ellipse_list l;
    l.read_file(t.wxfile("l.els"), 0);
    EXPECT_TRUE(r.saw(c.message)) << c.message;
    EXPECT_EQ(l.size(), c.added);
  }
  scripted_responder r;
  ellipse_list l;
  EXPECT_EQ(l.read_file(t.wxfile("missing.els"), 0), 0);
  EXPECT_TRUE(r.saw("could not open domain-list file"));
}

TEST(ellipse_list, duplicates_are_refused) {
  scripted_responder r;
  ellipse_list l;
  ell_domain d;
  EXPECT_EQ(l.add(d, 1), 1);
  EXPECT_EQ(l.add(d, 0), 1);
  EXPECT_FALSE(r.saw("is already in domain list"));
  // The return value is 1 for the first add and for a refused duplicate alike, so a caller cannot
  // tell them apart by it. Only -1, as for the null pointer below, stands out.
  EXPECT_EQ(l.add(d, 1), 1);
  EXPECT_TRUE(r.saw("domain named : \"p256r1\" \nis already in domain list.\nnot imported."));
  EXPECT_EQ(l.add(nullptr, 0), -1);
  EXPECT_EQ(l.size(), 1);
  // a file holding the same domain twice adds it once
  temp_dir t;
  ward::test::write_text(t.file("d.els"), " \n" + record(d) + record(d) + " END ");
  ellipse_list f;
  EXPECT_EQ(f.read_file(t.wxfile("d.els"), 1), 1);
  EXPECT_EQ(f.size(), 1);
}

TEST(ellipse_list, index_operations) {
  ellipse_list l;
  const char* names[] = {"A", "B", "C", "D"};
  for (const char* n : names) {
    ell_domain d;
    // All four entries share the numbers of p256r1 and differ in name only, so the duplicate check
    // must go by name for them to get in.
    d.name = n;
    l.add(d, 0);
  }
  // l is captured by reference, so each call spells out the list as it stands then. The expected
  // strings build on each other, starting from ABCD, and the steps cannot be reordered.
  auto order = [&] {
    std::string s;
    for (int i = 0; i < l.size(); ++i) s += std::string(l.at(i).name.utf8_str());
    return s;
  };
  EXPECT_EQ(l.move_to_front(2), 2);
  EXPECT_EQ(order(), "CABD");
  EXPECT_EQ(l.move_to_back(0), 0);
  EXPECT_EQ(order(), "ABDC");
  EXPECT_EQ(l.swap(0, 3), 3);
  EXPECT_EQ(order(), "CBDA");
  EXPECT_EQ(l.remove_at(1), 1);
  EXPECT_EQ(order(), "CDA");
  // Three entries are left, so 3 is the first index out of range. Such a call returns -1 and must
  // leave the list as it was, which the last order() confirms.
  EXPECT_EQ(l.remove_at(3), -1);
  EXPECT_EQ(l.move_to_front(-1), -1);
  EXPECT_EQ(l.swap(0, 5), -1);
  EXPECT_EQ(order(), "CDA");
  EXPECT_TRUE(l.contains("D"));
  EXPECT_FALSE(l.contains("d"));
  ell_domain out;
  EXPECT_EQ(l.get_by_name(out, "x"), -1);
  // A failed lookup must not touch the output, which still holds its default domain.
  EXPECT_EQ(out.name, "p256r1");
  l.clear();
  EXPECT_EQ(l.size(), 0);
}

// ---- single-domain files -------------------------------------------------

TEST(read_domain_file, reads_elps_with_byte_pairs_and_exported_els) {
  scripted_responder r;
  temp_dir t;
  ell_domain ref;
  ref.set_stretchdom_253();
  // Turns "abcd" into "ab cd ", so the reader has to join the tokens of a number until the next
  // label. The digits must come in pairs; hex_of supplies whole bytes.
  auto pairs = [](const std::string& h) {
    std::string s;
    for (size_t i = 0; i < h.size(); i += 2) s += h.substr(i, 2) + " ";
    return s;
  };
  std::string elps = "ID: sd253\n MODUL: " + pairs(hex_of(ref.p)) + "\n coeff_A: " +
                     pairs(hex_of(ref.a)) + "\n coeff_B: " + pairs(hex_of(ref.b)) +
                     "\n q_MODUL: " + pairs(hex_of(ref.q)) + "\n X0: " + pairs(hex_of(ref.g.x)) +
                     "\n Y0: " + pairs(hex_of(ref.g.y)) + "\n";
  ward::test::write_text(t.file("d.elps"), elps);
  ell_domain d;
  EXPECT_TRUE(read_domain_file(d, t.file("d.elps").c_str()));
  EXPECT_EQ(d.name, "sd253");
  EXPECT_EQ(d.q.compare(ref.q), 0);
  EXPECT_TRUE(d.g.equals(ref.g));
  EXPECT_EQ(d.a_is_minus3, 1);

  ward::test::write_text(t.file("e.els"), " \n" + record(ref) + " END ");
  ell_domain e;
  EXPECT_TRUE(read_domain_file(e, t.file("e.els").c_str()));
  EXPECT_EQ(e.name, "stretchdom_253");
  EXPECT_TRUE(e.g.equals(ref.g));
}

TEST(read_domain_file, messages_for_bad_files) {
  temp_dir t;
  ell_domain ref;
  std::string full = record(ref);
  // The records are cut just before a label, and the message must name the first field that is
  // missing. The last case is complete but very short.
  struct {
    std::string text;
    const char* message;
  } cases[] = {
      {"", "error, could not read name"},
      {"ID: x\nMODUL: zz", "error, could not read Modul p"},
      {full.substr(0, full.find("coeff_B:")), "error, could not read coefficient b"},
      {full.substr(0, full.find("Y0:")), "error, could not read Point Y0"},
      {"ID: s\nMODUL: 43\ncoeff_A: 02\ncoeff_B: 03\nq_MODUL: 05\nX0: 01\nY0: 1a\n",
       "Warning, very low byte-# read"},
  };
  for (const auto& c : cases) {
    scripted_responder r;
    ward::test::write_text(t.file("f.elps"), c.text);
    ell_domain d;
    // The result is left unchecked because the table mixes errors with a mere warning; only the
    // message counts here.
    read_domain_file(d, t.file("f.elps").c_str());
    EXPECT_TRUE(r.saw(c.message)) << c.message;
  }
  scripted_responder r;
  ell_domain d;
  EXPECT_FALSE(read_domain_file(d, t.file("none.elps").c_str()));
  EXPECT_TRUE(r.saw("could not open elliptic-domain-file"));
}

TEST(read_domain_file, point_off_the_curve_is_replaced_by_a_found_one) {
  scripted_responder r;
  temp_dir t;
  ell_domain ref;
  std::string rec = record(ref);
  // Only Y0 is exchanged, so X0 and the curve stay valid and the search has a usable start. Unlike
  // check_domain, the reader repairs the point and succeeds.
  size_t y = rec.find("Y0: ");
  rec = rec.substr(0, y) + "Y0: 05 \n";
  ward::test::write_text(t.file("g.elps"), rec);
  ell_domain d;
  EXPECT_TRUE(read_domain_file(d, t.file("g.elps").c_str()));
  EXPECT_TRUE(r.saw("supposedly primitive point d0 is not on curve"));
  EXPECT_TRUE(d.g.is_on_curve(d));
}

// ---- domains from outside: bounds before arithmetic ------------------------

// A record with the numbers of d under another name (bytes as given).
std::string record_named(const std::string& name, const ell_domain& d) {
  // Splices the name in as raw bytes. A std::string can carry invalid UTF-8 and a zero byte into
  // the file, and the first " \nMODUL:" marks where the old name ends.
  std::string r = record(d);
  return "ID: " + name + r.substr(r.find(" \nMODUL:"));
}

// Before: every read reduced the fields bit by bit and, with the base point
// off the curve, tried 1000 square roots modulo a p nobody had tested: a
// 1 KB .elps with p = 2^2048 - 1 took 7.75 s, a 1 MB one about 90 s.
TEST(domain_bounds, hostile_domain_files_are_refused_at_once) {
  temp_dir t;
  ell_domain p256;
  // On y^2 = x^3 + x + 1 the point (1, 2) gives 4 against 3. It is off the curve, so a reader that
  // skipped the bounds would go on to the point search.
  const std::string tail = "coeff_A: 01\ncoeff_B: 01\nq_MODUL: 05\nX0: 01\nY0: 02\n";
  ell_domain big_x = p256, composite_q = p256;
  // Coordinates run from 0 to p - 1, so p itself is the smallest value to refuse.
  big_x.g.x.copy_plain(p256.p);
  // Two steps keep q odd, so the refusal must come from a primality test and not from a look at
  // the lowest bit.
  composite_q.q.increment();
  composite_q.q.increment();
  // 512 hex digits make exactly 2048 bits, the widest modulus allowed, so that case must fail on
  // primality. The 513-digit one, 1 followed by 2048 bits, is a single bit over and odd, so only
  // its width is wrong.
  const struct {
    const char* what;
    std::string text;
    const char* message;
  } cases[] = {
      {"1 KB, p = 2^2048 - 1", "ID: big\nMODUL: " + std::string(512, 'f') + "\n" + tail,
       "Domain refused:\nmodulus p or order q is not prime"},
      {"1 MB", "ID: huge\nMODUL: " + std::string(1 << 20, 'f') + "\n" + tail,
       "domain file too large\n(over 16 KiB): not read"},
      {"p of 2049 bits", "ID: wide\nMODUL: 1" + std::string(511, '0') + "1\n" + tail,
       "Domain refused:\nmodulus p not odd, or over 2048 bits"},
      {"p even", "ID: even\nMODUL: " + std::string(64, 'e') + "\n" + tail,
       "Domain refused:\nmodulus p not odd, or over 2048 bits"},
      {"X0 = p", record_named("x_is_p", big_x), "Domain refused:\nbase point X0, Y0 not below p"},
      {"q composite", record_named("composite_q", composite_q),
       "Domain refused:\nmodulus p or order q is not prime"},
      {"name not UTF-8", record_named("\xff\xfe", p256),
       "Domain refused:\ndomain name empty, not UTF-8\nor with a control character"},
      // Before: a zero byte cut the name in two, the list writer wrote the
      // first part only.
      {"name with a zero byte", record_named(std::string("p2\0" "56", 5), p256),
       "Domain refused:\ndomain name empty, not UTF-8\nor with a control character"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    scripted_responder r;
    ward::test::write_text(t.file("h.elps"), c.text);
    ell_domain d;
    // Starts as true, so the check below passes only if the reader really returned false.
    bool read = true;
    const double ms =
        ward::test::ms_taken([&] { read = read_domain_file(d, t.file("h.elps").c_str()); });
    EXPECT_FALSE(read);
    EXPECT_TRUE(r.saw(c.message));
    EXPECT_FALSE(r.saw("attempts"));  // no point search
    // Sanitizers slow the code down a lot, so the time limit holds for plain builds only.
    if (!ward::test::sanitizer_build) {
      EXPECT_LT(ms, 10.0);
    }
  }
}

TEST(domain_bounds, no_point_search_modulo_a_composite) {
  scripted_responder r;
  // p = 91 = 7 * 13 (3 mod 4), the point off the curve
  ell_domain d = small_domain("5b", "02", "03", "05", "01", "01");
  // 91 = 4 * 22 + 3 passes the test for 3 mod 4, and (1, 1) is off the curve, so only the
  // primality test can prevent the search.
  ell_point pt(number_hex("01"), number_hex("01"));
  EXPECT_FALSE(find_primitive_point(pt, d));
  EXPECT_TRUE(r.saw("modulus p or order q is not prime:\nno base point is searched"));
  EXPECT_FALSE(r.saw("attempts"));
}

// Before: a name that was not UTF-8 became an empty name, which the list
// wrote as "ID:  " and read back as nothing: two domains in, none out.
TEST(domain_bounds, the_list_leaves_out_refused_domains_and_reads_the_rest) {
  scripted_responder r;
  temp_dir t;
  ell_domain p256, s253, weak;
  s253.set_stretchdom_253();
  weak.name = "weak";
  weak.q.increment();
  weak.q.increment();
  // \xc3 opens a two-byte UTF-8 sequence that \x28 cannot continue. The good record stands last,
  // so the reader has to carry on past both refused ones to reach it.
  ward::test::write_text(t.file("l.els"), " \n" + record_named("\xc3\x28", p256) + record(weak) +
                                              record(s253) + " END ");
  ellipse_list l;
  EXPECT_EQ(l.read_file(t.wxfile("l.els"), 0), 1);
  ASSERT_EQ(l.size(), 1);
  EXPECT_EQ(l.at(0).name, "stretchdom_253");
  EXPECT_TRUE(r.saw("domain \"(no readable name)\" not taken from the list:\n"
                    "domain name empty, not UTF-8\nor with a control character"));
  EXPECT_TRUE(r.saw("domain \"weak\" not taken from the list:\nmodulus p or order q is not prime"));
  EXPECT_TRUE(r.saw("ellipse list file read properly"));
}

TEST(domain_bounds, the_list_reads_at_most_256_domains_and_1_MiB) {
  temp_dir t;
  const ell_domain tiny = small_domain("43", "02", "03", "05", "01", "1a");
  std::string text = " \n";
  // The loop runs to 256 inclusive and writes 257 records, one over the limit. The names must
  // differ, or the duplicate check would drop records before the limit is reached.
  for (int i = 0; i <= 256; ++i) text += record_named("d" + std::to_string(i), tiny);
  ward::test::write_text(t.file("many.els"), text + " END ");
  {
    scripted_responder r;
    ellipse_list l;
    EXPECT_EQ(l.read_file(t.wxfile("many.els"), 0), 256);
    EXPECT_TRUE(r.saw("the domain list holds over 256 domains:\nthe rest is not read"));
  }
  // One blank over 1 MiB before the end mark is enough: the size alone must refuse the file.
  ward::test::write_text(t.file("big.els"), std::string((1 << 20) + 1, ' ') + " END ");
  scripted_responder r;
  ellipse_list l;
  EXPECT_EQ(l.read_file(t.wxfile("big.els"), 0), 0);
  EXPECT_TRUE(r.saw("domain-list file too large\n(over 1 MiB): not read"));
}

// The writer refuses a list its reader would not read back as written.
TEST(domain_bounds, the_list_writer_writes_only_what_reads_back) {
  temp_dir t;
  ell_domain good, blank, wide;
  // Fields in the file are separated by white space, so a blank inside the name would end it early
  // on reading.
  blank.name = "two words";
  wide.name = "wide";
  wide.p.from_hex(std::wstring(500, L'f'));  // 500 hex digits: over the reader's 498
  const struct {
    const ell_domain* odd;
    const char* name;
  } cases[] = {{&blank, "two words"}, {&wide, "wide"}};
  for (const auto& c : cases) {
    scripted_responder r;
    ellipse_list l;
    // The valid domain goes in first to show that one bad entry stops the whole list: no file with
    // just the good part may be left behind.
    l.add(good, 0);
    l.add(*c.odd, 0);
    EXPECT_EQ(l.write_file(t.wxfile("w.els")), 0) << c.name;
    EXPECT_FALSE(ward::test::exists(t.file("w.els"))) << c.name;
    EXPECT_TRUE(r.saw(std::string("domain list not written:\nthe domain \"") + c.name +
                      "\"\nwould not read back (name or numbers too long)"));
  }
}

}  // namespace
