// Curve domains: construction, copies and preparation.
#include <string>

#include "elliptic/elliptic.h"
#include "elliptic/elliptic_internal.h"

using namespace ward::ell_detail;

ell_domain::ell_domain() : a_is_minus3(0) { set_p256r1(); }

ell_domain::ell_domain(const ell_domain& other) : a_is_minus3(0) { assign(other); }

ell_domain& ell_domain::operator=(const ell_domain& other) {
  assign(other);
  return *this;
}

ell_domain::~ell_domain() { p.free_lean(); }

void ell_domain::assign(const ell_domain& source) {
  // Without this test a self-assignment would free the lean tables of p before copying from them.
  if (&source == this) return;
  name = source.name;
  a.copy_plain(source.a);
  b.copy_plain(source.b);
  p.free_lean();
  p.copy(source.p, 1);
  q.copy_plain(source.q);
  g.assign(source.g);
  a_is_minus3 = source.a_is_minus3;
}

// The size is that of the group order q, not of the modulus p.
int32_t ell_domain::bits() const { return q.top_bit() + 1; }

bool ell_domain::set_from_hex(const wxString& dname, const char* hp, const char* ha,
                              const char* hb, const char* hq, const char* hx, const char* hy) {
  auto wide = [](const char* s) { return std::wstring(s, s + std::char_traits<char>::length(s)); };
  // All six numbers are parsed into temporaries first, so one malformed string leaves the domain
  // unchanged.
  longnumber np, na, nb, nq, nx, ny;
  if (!np.from_hex(wide(hp)) || !na.from_hex(wide(ha)) || !nb.from_hex(wide(hb)) ||
      !nq.from_hex(wide(hq)) || !nx.from_hex(wide(hx)) || !ny.from_hex(wide(hy)))
    return false;
  name = dname;
  p.free_lean();
  p.copy_plain(np);
  a.copy_plain(na);
  b.copy_plain(nb);
  q.copy_plain(nq);
  g = ell_point(nx, ny);
  // Must come last, since the flag for a and the lean tables are derived from the new p and a.
  prepare();
  return true;
}

void ell_domain::prepare() {
  // a = -3 exactly when a + 3 = p (a taken as given, not reduced)
  size_t n = word_count(p);
  std::vector<u64> pw = to_words(p, n + 1), aw = to_words(a, n + 1);
  // The sum a + 3 is formed word by word with c as carry and compared with p. Example: p = 23 and
  // a = 20 set the flag, while a = 43, the same value mod 23, does not.
  unsigned __int128 c = 3;
  bool eq = true;
  for (size_t i = 0; i < aw.size(); ++i) {
    c += aw[i];
    u64 w = (u64)c;
    c >>= 64;
    u64 pi = i < pw.size() ? pw[i] : 0;
    eq = eq && w == pi;
  }
  for (size_t i = aw.size(); i < pw.size(); ++i) eq = eq && pw[i] == 0;
  a_is_minus3 = (n > 0 && eq && c == 0) ? 1 : 0;
  // Old tables are freed before new ones are made, so prepare may be called again after any change
  // of p or a.
  p.free_lean();
  p.make_lean_tables();
}
