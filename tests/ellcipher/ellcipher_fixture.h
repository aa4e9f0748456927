// Shared set-up of the elliptic cipher tests: recipients on the built-in
// domains, scripted pools, and a reader that opens a cipher file as its
// recipient would (cap removed, header scanned, P = d^-1 B, body deciphered).
#pragma once

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "ellcipher/ellcipher.h"
#include "ellkeys/ellkeys_fixture.h"
#include "filecipher/filecipher.h"
#include "common/random_source.h"
#include "support/scripted_responder.h"
#include "support/test_util.h"

namespace ellcipher_test {

using namespace ellkeys_test;
using namespace ward::ellcipher;

// Scripted bytes first, then a seeded generator; every byte drawn is logged.
class script_pool {
 public:
  script_pool(uint64_t seed, std::vector<unsigned char> first = {})
      : first_(std::move(first)), rng_(seed) {}
  std::vector<unsigned char> drawn;

 private:
  std::vector<unsigned char> first_;
  std::size_t next_ = 0;
  std::mt19937_64 rng_;
  ward::random_source_scope in_force_{[this] {
    unsigned char b = next_ < first_.size() ? first_[next_++] : (unsigned char)rng_();
    drawn.push_back(b);
    return b;
  }};
};

// Every byte the same.
class constant_pool {
 public:
  explicit constant_pool(unsigned char b) : in_force_([b] { return b; }) {}

 private:
  ward::random_source_scope in_force_;
};

// The bytes of a number, least significant first, exactly n of them.
inline std::vector<unsigned char> le_bytes(const longnumber& v, size_t n) {
  std::vector<unsigned char> b(n, 0);
  for (size_t i = 0; i < n && i < v.alloc; ++i) b[i] = v.data[i];
  return b;
}

inline std::string str(const std::vector<unsigned char>& v) { return std::string(v.begin(), v.end()); }

// Recipients: one key pair on each built-in domain.
struct recipients {
  domains dom;
  ell_privkey p256, s253, holmer, s1024;
  recipients() {
    seeded_pool pool(7);
    p256 = ell_privkey::generate(dom.p256, wxT("bob-1"), wxT("Bob"));
    s253 = ell_privkey::generate(dom.s253, wxT("carol@home"), wxT("Carol"));
    holmer = ell_privkey::generate(dom.holmer, wxT("dora_768"), wxT("Dora"));
    s1024 = ell_privkey::generate(dom.s1024, wxT("erik.the.long.named.recipient"), wxT("Erik"));
  }
  const ell_domain& domain_of(const ell_privkey& k) const {
    for (const ell_domain* d : dom.all())
      if (d->name == k.domain_name) return *d;
    return dom.p256;
  }
};

inline ell_pubkey public_record(const ell_privkey& k, const ell_domain& d) {
  ell_pubkey p;
  p.set(k.q, d, k.id, k.holder);
  return p;
}

inline cipher_request request_for(const ell_privkey& k, const ell_domain& d, const wxString& algo,
                                  const wxString& plain, const wxString& target) {
  cipher_request r;
  r.plain_path = plain;
  r.target_path = target;
  r.domain = d;
  r.recipient = k.q;
  r.key_record = public_record(k, d);
  r.identifier = algo;
  r.progress = 0;
  return r;
}

class memory_sink : public ward::byte_sink {
 public:
  bool write(const unsigned char* p, std::size_t n) override {
    bytes.append(reinterpret_cast<const char*>(p), n);
    return true;
  }
  std::string bytes;
};

// What the recipient finds in a cipher file.
struct opened {
  bool ok = false;
  std::string header;  // through "X:"
  header_fields fields;
  int field_count = 0;
  std::string key;     // x(d^-1 B), significant bytes
  std::string inner;   // the deciphered inner stream with the plain bytes
};

// file: the cipher file's bytes; cap_len: bytes of the cap prefix (0 when
// clear); decapped: the header and body as decap_file restores them.
inline opened open_as_recipient(const std::string& clear_file, const ell_privkey& who,
                                const ell_domain& d) {
  opened o;
  const size_t end = clear_file.find("X:");
  if (end == std::string::npos) return o;
  o.header = clear_file.substr(0, end + 2);
  o.field_count = scan_cipher_header(o.header, o.fields);
  if (o.field_count != 5) return o;
  ell_point P = ell_point::ell_point_xy(number_hex(o.fields.bx), number_hex(o.fields.by));
  longnumber dinv;
  if (longnumber::invmod(who.d, dinv, d.q) != 1) return o;
  P.mult(dinv, d, 0);
  P.x.recount(1);
  o.key.assign(reinterpret_cast<const char*>(P.x.data), P.x.used);
  engine_values v;
  find_engine_values(wxString::FromUTF8(o.fields.algo.c_str()), v);
  ward::engine_params p;
  p.rounds = v.rounds;
  p.round_param = v.develop_rounds;
  p.block_arg = v.half_block;
  const std::string body = clear_file.substr(end + 2);
  ward::memory_source src(reinterpret_cast<const unsigned char*>(body.data()), body.size());
  memory_sink sink;
  o.ok = ward::decipher_stream(wxString::FromUTF8(o.fields.algo.c_str()),
                               reinterpret_cast<const unsigned char*>(o.key.data()),
                               (int32_t)o.key.size(), p, src, sink) == ward::cipher_status::ok;
  o.inner = sink.bytes;
  return o;
}

// The parts of an inner stream: lead-in, metainfo (up to the first "X:"),
// plain bytes.
struct inner_parts {
  std::string lead_in, meta, plain;
};
inline inner_parts split_inner(const std::string& inner) {
  inner_parts p;
  p.lead_in = inner.substr(0, 30);
  const size_t x = inner.find("X:", 30);
  if (x == std::string::npos) return p;
  p.meta = inner.substr(30, x - 30);
  p.plain = inner.substr(x + 2);
  return p;
}

}  // namespace ellcipher_test
