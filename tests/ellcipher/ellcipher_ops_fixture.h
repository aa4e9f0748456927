// The armed session for the encipher and decipher operations, with a locked
// private key store of four keys on two domains, the session's key loaded
// and a folder for the files; a decipher session whose window answers from a
// script; and a writer of hand-made cipher files (any stored name, any inner
// stream).
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/messages.h"
#include "common/random_source.h"
#include "ellcipher/decipher_session.h"
#include "ellcipher/ellcipher.h"
#include "ellcipher/encipher_op.h"
#include "ellkeys/key_session.h"
#include "ellkeys/store_file.h"
#include "ellkeys/store_records.h"
#include "filecipher/lockfile.h"
#include "session/process_state.h"
#include "session/session_state.h"
#include "support/scripted_responder.h"
#include "support/session_fixture.h"
#include "support/test_util.h"

namespace ellcipher_ops_test {

using names = std::vector<std::string>;
using ward::test::number_hex;
using ward::test::read_text;
using ward::test::write_text;

inline wxString wx(const std::string& s) { return wxString::FromUTF8(s.data(), s.size()); }
inline std::string utf8(const wxString& s) {
  const wxScopedCharBuffer b = s.utf8_str();
  return std::string(b.data(), b.length());
}

// The decipher dialog without its window: the file field, the checkbox and
// the cap question come from the test.
class scripted_session : public ward::ellcipher::decipher_session {
 public:
  struct cap_answer {
    wxString word;
    bool legacy;
    int result;
  };
  wxString field;
  bool enforce = false;
  std::deque<cap_answer> cap_answers;
  std::vector<wxString> cap_prompts, cap_prefills;
  int close_requests = 0;

 protected:
  wxString file_field() const override { return field; }
  bool enforce_only() const override { return enforce; }
  int ask_cap_word(const wxString& prompt, wxString& word, bool& legacy) override {
    cap_prompts.push_back(prompt);
    cap_prefills.push_back(word);
    if (cap_answers.empty()) {
      ADD_FAILURE() << "unexpected cap question";
      return 0;
    }
    const cap_answer a = cap_answers.front();
    cap_answers.pop_front();
    word = a.word;
    legacy = a.legacy;
    return a.result;
  }
  void request_close() override { ++close_requests; }
};

class ops_fixture : public ward::test::armed_session {
 protected:
  ops_fixture() : armed_session(20240612) {}
  void SetUp() override {
    armed_session::SetUp();
    dora = ell_privkey::generate(s253, wxT("dora_768"), wxT("Dora Explorer"));
    erik = ell_privkey::generate(current_domain, wxT("erik"), wxT("Erik"));
    bob = ell_privkey::generate(current_domain, wxT("bob-1"), wxT("Bob the Builder"));
    carol = ell_privkey::generate(s253, wxT("carol@home"), wxT("Carol"));
    ASSERT_NO_FATAL_FAILURE(file_keys({&dora, &erik, &bob, &carol}));
    current_privkey = bob;
    current_pubkey = public_of(bob);
    cipher_work_path = wxString();
    cryptpath = work.wx();
    def_cip_index = -1;
  }

  // The private store holding exactly these keys, in order (blanks of the
  // holder filed as "_").
  void file_keys(std::vector<const ell_privkey*> keys, const char* domain_override = nullptr) {
    std::string name_text = "  ", key_text = "  ";
    for (const ell_privkey* k : keys) {
      const std::string id = ward::keys::store_token(k->id);
      const std::string holder = ward::keys::store_token(k->holder);
      const std::string dom = domain_override ? domain_override : utf8(k->domain_name);
      std::string d;
      ASSERT_TRUE(ward::keys::make_d_field(k->d, ward::session::secret_file_key(), d));
      name_text += ward::keys::priv_name_append(id, holder);
      key_text += ward::keys::priv_key_append(id, holder, dom, d);
    }
    ASSERT_TRUE(ward::keys::priv_name_store().write(name_text));
    ASSERT_TRUE(ward::keys::priv_key_store().write(key_text));
    ASSERT_TRUE(ward::keys::pub_name_store().write("  "));
    ASSERT_TRUE(ward::keys::pub_key_store().write("  "));
  }

  const ell_domain& domain_of(const ell_privkey& k) const {
    return k.domain_name == s253.name ? s253 : current_domain;
  }
  ell_pubkey public_of(const ell_privkey& k) const {
    ell_pubkey p;
    p.set(k.q, domain_of(k), k.id, k.holder);
    return p;
  }

  // "Do Encipher" with the recipient's fields as the dialog shows them.
  ward::ellcipher::encipher_fields fields_for(const ell_privkey& k, const wxString& identifier,
                                              const std::string& plain,
                                              const std::string& cipher = "cipher") {
    ward::ellcipher::encipher_fields f;
    f.plain_path = work.wxfile(plain);
    for (int i = 0; i < ward::ellcipher::cipher_choice_count; ++i)
      if (ward::ellcipher::cipher_choice_identifier(i) == identifier) f.choice = i;
    f.key_id = k.id;
    f.domain_name = k.domain_name;
    f.ax = wx(hex_of(k.q.x));
    f.ay = wx(hex_of(k.q.y));
    f.cipher_path = work.wxfile(cipher);
    return f;
  }
  // The cap question answered with word (the legacy flag clear).
  static ward::ellcipher::cap_question answer(const wxString& word, int result = 1) {
    return [word, result](wxString& w, bool& l) {
      w = word;
      l = false;
      return result;
    };
  }

  // A cipher file to k made by hand: the clear or capped header of the
  // format, then the body of the given inner stream (any metainfo) and plain
  // bytes.
  void craft(const ell_privkey& k, const wxString& algo, const std::string& inner,
             const std::string& plain, const std::string& cipher = "cipher",
             const wxString& cap_word = wxString()) {
    const ell_domain& D = domain_of(k);
    longnumber r;
    r.makerandom_below_nonzero(D.q);
    ell_point P;
    P.assign(D.g);
    P.mult(r, D, 0);
    ell_point B;
    B.assign(k.q);
    B.mult(r, D, 0);
    const std::string header = ward::ellcipher::cipher_header_text(k.id, D.name, B, algo);
    std::string outer = header;
    if (!cap_word.empty()) {
      outer.clear();
      ASSERT_TRUE(ward::ellcipher::write_nada_cap(outer, header, cap_word, 0, public_of(k),
                                                  ward::ellcipher::cap_options()));
    }
    write_text(work.file(cipher), outer);
    write_text(work.file(".inner"), inner);
    write_text(work.file(".plain"), plain);
    P.x.recount(1);
    ward::ellcipher::engine_values v;
    ward::ellcipher::find_engine_values(algo, v);
    if (algo == wxT("Nzjab_6_2")) v = {65, 4, 2};
    ASSERT_TRUE(encipher_file_hdr(work.wxfile(cipher), work.wxfile(".inner"), work.wxfile(".plain"),
                                  P.x.data, (int32_t)P.x.used, v.rounds, v.develop_rounds,
                                  v.half_block, 1, algo, 0));
    remove(work.file(".inner").c_str());
    remove(work.file(".plain").c_str());
  }
  // An inner stream as the writer lays it out, with this stored name.
  static std::string inner_of(const std::string& stored, const std::string& lead_in = "") {
    std::string lead = lead_in.empty() ? std::string(30, 'L') : lead_in;
    return lead + " fnam: " + stored + "     " + " X:";
  }

  // Deciphers the file named by the field as "Do Decipher" does.
  void decipher(scripted_session& s, const std::string& cipher = "cipher") {
    s.field = work.wxfile(cipher);
    s.OnDoDecipher();
  }

  std::vector<std::string> files() const { return ward::test::list_dir(work.path()); }

  ward::test::temp_dir work;
  ell_privkey dora, erik, bob, carol;
};

}  // namespace ellcipher_ops_test
