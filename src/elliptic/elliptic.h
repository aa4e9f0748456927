// Elliptic-curve engine: points, curve domains, the domain list and the
// domain safety tests.
//
// Curves are y^2 = x^3 + a x + b over the prime field of p, with a base
// point g of prime order q.  Arithmetic runs on a fixed-width Montgomery
// engine per domain (curve_fast.h); the longnumber fields are the interface.
// Scalar multiplication runs in constant time (the scalar may be a key):
// the base point through a precomputed table of its multiples, other points
// by fixed windows of signed odd digits.  Verification's joint multiple
// (public scalars) runs in variable time.
//
// Nothing here throws; failures the user should see go through show_message
// and info_box at the place they are found.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <wx/string.h>

#include "longnumber/longnumber.h"

class ell_domain;

// Affine point; `neutral` marks the point at infinity (x, y then unused).
class ell_point {
 public:
  longnumber x, y;
  uint8_t neutral;

  // The neutral point.
  ell_point();
  // (x, y), not neutral, without a curve test.
  ell_point(const longnumber& px, const longnumber& py);
  static ell_point ell_point_xy(const longnumber& px, const longnumber& py);

  // Copies x, y and the flag; false when a copy fails.
  bool assign(const ell_point& other);
  // True for the neutral point, else when y^2 = x^3 + a x + b (mod p).
  bool is_on_curve(const ell_domain& d) const;
  // this := k * this on d, in time independent of k and of the point.
  // threaded is accepted for its callers and changes nothing: a worker
  // thread for the doublings only added its start-up (same result).
  void mult(const longnumber& k, const ell_domain& d, int threaded);
  // this := this + other, this := 2 * this, this := -this on d.
  void add(const ell_point& other, const ell_domain& d);
  void dbl(const ell_domain& d);
  void negate(const ell_domain& d);
  // Same point (both neutral, or equal coordinates).
  bool equals(const ell_point& other) const;
};

// Projective point in Jacobian coordinates: (X/Z^2, Y/Z^3).
class ell_point_proj {
 public:
  longnumber X, Y, Z;
  uint8_t neutral;

  ell_point_proj();  // neutral
  void from_affine(const ell_point& p);  // Z = 1
  bool to_affine(ell_point& out, const ell_domain& d) const;
  void add(const ell_point_proj& other, const ell_domain& d);
  void dbl(const ell_domain& d);
};

// A named curve domain.  Default: brainpoolP256r1 named "p256r1".
class ell_domain {
 public:
  wxString name;
  longnumber a, b, p, q;
  ell_point g;
  uint8_t a_is_minus3;  // a == p - 3

  ell_domain();
  ell_domain(const ell_domain& other);
  ell_domain& operator=(const ell_domain& other);
  ~ell_domain();

  // Copies every field, p with its lean tables.
  void assign(const ell_domain& source);
  // Bit length of q (index of its top set bit + 1).
  int32_t bits() const;

  // The built-in domains.
  void set_p256r1();
  void set_stretchdom_253();
  void set_stretchdom_1024();
  void set_holmer_768_1();

  // Sets every field from hex texts (most significant digit first) and
  // prepares the domain; false when a text holds no hex digit.
  bool set_from_hex(const wxString& dname, const char* hp, const char* ha, const char* hb,
                    const char* hq, const char* hx, const char* hy);
  // The a = -3 flag and the lean tables of p.
  void prepare();
};

// k1 * d.g + k2 * Q (one table-driven and one windowed multiple, added);
// the verification primitive, variable time (public scalars only).
void ell_mult_joint(const longnumber& k1, const longnumber& k2, const ell_point& Q,
                    const ell_domain& d, ell_point& out);

// The owning list of known domains, unique by name (exact, case-sensitive).
class ellipse_list {
 public:
  ellipse_list();
  ~ellipse_list();
  ellipse_list(const ellipse_list&) = delete;
  ellipse_list& operator=(const ellipse_list&) = delete;

  int size() const { return (int)items_.size(); }
  // The entry at i (0 <= i < size()).
  const ell_domain& at(int i) const { return *items_[(size_t)i]; }
  // The entry itself, for repairs in place.
  ell_domain& at(int i) { return *items_[(size_t)i]; }

  bool contains(const wxString& dname) const;
  // Copies the domain of that name into out and returns its index; -1 with
  // out unchanged when there is none.
  int get_by_name(ell_domain& out, const wxString& dname) const;
  // Appends a prepared copy unless the name is present; the list size
  // afterwards, or -1 for a missing domain or a failed enlargement.  A
  // refused duplicate leaves the list unchanged (message when verbose).
  int add(const ell_domain* d, int verbose);
  int add(const ell_domain& d, int verbose) { return add(&d, verbose); }
  // Index operations: the index, or -1 (nothing changed) when outside.
  int remove_at(int i);
  int move_to_front(int i);
  int move_to_back(int i);
  int swap(int i, int j);  // j, or -1
  void clear();

  // 1 when written, 0 after a message (nothing written).
  int write_file(const wxString& path) const;
  // The bytes write_file writes; false after the message of a domain that
  // would not read back.
  bool file_text(std::string& text) const;
  // Adds every record of the file (without emptying the list first); the
  // value of the last add made, 0 when none.
  int read_file(const wxString& path, int verbose);

 private:
  std::vector<ell_domain*> items_;
};

// ---- domains read from outside (domain files, lists, imports) -------------
// Limits (docs/formats.md, "Domain list"): a domain file or a list file
// larger than this is refused unread; a list reads at most this many records.
inline constexpr std::size_t max_domain_file_bytes = 16 << 10;
inline constexpr std::size_t max_domain_list_bytes = 1 << 20;
inline constexpr int max_domain_list_records = 256;
// The largest modulus the curve engine computes on.
inline constexpr int32_t max_modulus_bits = 2048;

// A name the domain readers take: non-empty UTF-8 without control
// characters (name_utf8 holds the bytes the file gave; a zero byte or a
// control character would not survive the list writer).
bool readable_domain_name(const std::string& name_utf8);
// p and q pass a probable-prime test (trial division, two Miller-Rabin
// rounds); check_domain tests them thoroughly.
bool domain_primes_pass(const ell_domain& d);
// Why a domain read from outside is refused, checked before any arithmetic
// on it: its name (readable_domain_name), p even, below 3 or over 2048 bits,
// X0 or Y0 not below p, then p or q failing the probable-prime test.
// nullptr when it may be taken.
const char* domain_refusal(const ell_domain& d, const std::string& name_utf8);

// The bytes of a domain list file holding these domains in this order
// (" \n", seven lines per domain, " END ").
std::string domain_list_text(const std::vector<const ell_domain*>& domains);

// The domain safety tests; each reports its findings itself (check_domain
// only when not quiet).
bool check_domain(const ell_domain& d, bool quiet = false);
bool mov_condition_test(const ell_domain& d);
// Leaves a point on the curve unchanged; else searches x, x+1, ... for a
// point on the curve (p = 3 mod 4 only) and writes it into pt.  A p or q
// that fails the probable-prime test is refused before any search.
bool find_primitive_point(ell_point& pt, const ell_domain& d);
// Reads a single-domain file (.elps, or an exported .els record) into d.
bool read_domain_file(ell_domain& d, const char* path);

// Smallest bit length q may have for a modulus of pbits bits (the cofactor
// #E/q then stays below 2^9): pbits - 8.
int32_t min_order_bits(int32_t pbits);
