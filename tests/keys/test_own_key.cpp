// The private key workbench's rules without a display: the secret "Make New
// Key" draws, and the checks "Store internally" makes before filing.
#include "ellkeys/ell_keys.h"
#include "keys/own_key.h"
#include "keys/privkey_transfer.h"
#include "keys_fixture.h"

using namespace ward::keys;
using namespace ward::test;
using namespace keys_test;

namespace {

class own_key_test : public store_fixture {
 protected:
  // Counts every draw from the random pool.
  ward::random_source_scope counted{[this] {
    ++draws;
    return static_cast<unsigned char>(rng());
  }};
  int draws = 0;
};

// Before, a new key's secret could be drawn from 4 bytes whatever the
// domain: every test passed with 4- and 5-byte secrets.
TEST_F(own_key_test, ANewSecretTakesTheOrdersLengthAndThreeBytesAndLiesBelowTheOrder) {
  for (const ell_domain* dom : {&p256, &s253}) {
    const int expected = static_cast<int>(dom->q.recount_always()) + 3;
    for (int i = 0; i < 8; ++i) {
      SCOPED_TRACE(dom->name.utf8_string() + " " + std::to_string(i));
      draws = 0;
      longnumber d;
      make_new_secret(*dom, d);
      EXPECT_EQ(draws, expected);
      EXPECT_GT(d.recount_always(), 0u);
      EXPECT_LT(d.compare(dom->q), 0);
      EXPECT_GE(d.recount_always(), dom->q.used - 2);  // a short secret is all but impossible
      d.wipe();
    }
  }
}

// On an order of 2 only the secret 1 is a key: a zero is drawn again, four
// bytes at a time.
TEST_F(own_key_test, AZeroSecretIsDrawnAgain) {
  ell_domain tiny;
  tiny.q.set_uint(2);
  longnumber one;
  one.set_uint(1);
  bool redrawn = false;
  for (int i = 0; i < 16; ++i) {
    draws = 0;
    longnumber d;
    make_new_secret(tiny, d);
    EXPECT_EQ(d.compare(one), 0) << i;
    EXPECT_EQ(draws % 4, 0) << i;
    redrawn = redrawn || draws > 4;
  }
  EXPECT_TRUE(redrawn);  // 16 tries: about half draw twice
}

TEST_F(own_key_test, StoreRules) {
  empty_stores();
  ell_privkey stored = ell_privkey::generate(p256, wxT("taken-0000"), wxT("T"));
  ASSERT_TRUE(append_privkey_record(stored.id, stored.holder, stored.domain_name, stored.d));
  const ell_privkey fresh = ell_privkey::generate(p256, wxT("x"), wxT("x"));
  const wxString suffix = id_suffix(fresh.q);
  struct row {
    const char* what;
    const wchar_t *id, *holder;
    int answer;  // the suffix question's answer; -1: not asked
    bool zero_secret;
    own_key_store result;
    const wchar_t* seen;      // a message shown
    const wchar_t* filed_id;  // the ID filed or refused; for the field: blanks kept
  } rows[] = {
      {"placeholder ID", L"ID?", L"Jo", -1, false, own_key_store::refused,
       L"Surely you don't want to save a key with ID \"ID?...\"", nullptr},
      {"placeholder name", L"Jo", L"NAME?", -1, false, own_key_store::refused,
       L"Surely you don't want to save a key with Name \"NAME?...\"", nullptr},
      {"suffix fixed", L"my key-1234", L"Jo Doe", 0, false, own_key_store::stored,
       L"Fixing, then proceeding", L"my key"},
      {"suffix kept", L"kept", L"Jo Doe", 1, false, own_key_store::stored,
       L"Well then, so be it", L"kept"},
      {"secret zero modulo q", L"zero", L"Jo", 1, true, own_key_store::refused,
       L"zero modulo the domain's order", nullptr},
      {"ID taken", L"taken-0000", L"Jo", 1, false, own_key_store::refused,
       L"ID in use already for private key", nullptr},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.what);
    said.clear();
    if (c.answer >= 0) said.answer_ask(c.answer);
    ell_privkey key = fresh;
    if (c.zero_secret) key.d.copy(p256.q, 0);
    own_key_fields fields{c.id, c.holder, wxT("p256r1")};
    EXPECT_EQ(store_own_key(key, fields, suffix, p256), c.result);
    EXPECT_TRUE(said.saw(c.seen));
    EXPECT_EQ(said.pending(), 0u);
    if (c.result != own_key_store::stored) continue;
    const wxString field = wxString(c.filed_id) + (c.answer == 0 ? suffix : wxString());
    EXPECT_EQ(fields.id, field);
    EXPECT_EQ(key.id, blanks_to_underscores(field));
    EXPECT_EQ(key.holder, wxT("Jo_Doe"));
    EXPECT_EQ(key_id_in_use(key.id, 0), 1);
    ell_privkey back;
    ASSERT_TRUE(load_privkey_by_id(back, key.id));
    EXPECT_EQ(back.d.compare(fresh.d), 0);
  }
  // The public part beside it.
  ell_privkey key = fresh;
  key.id = wxT("pub-part");
  EXPECT_TRUE(file_own_public_part(key));
  EXPECT_EQ(key_id_in_use(key.id, 0), 2);
  expect_no_plain_store();
}

}  // namespace
