/*
 * Holds an RSA key with a record of how far it has been tested, and applies it to whole messages
 * block by block. state is 0 for an unverified key, 1 for a public part, 2 when e, d and n passed
 * the trial power and 3 when p and q passed it too; the block functions choose their arithmetic by
 * it. prep_rsa pads a message and raises its blocks to d, and deciph_e_rsa raises them to e and
 * removes the padding. Block lengths are taken from a number's allocation, not its value, so zero
 * bytes at the top must be kept.
 */
#include "tools/rsa_key.h"

#include <string>
#include <vector>

#include "common/files.h"
#include "common/messages.h"
#include "common/random_source.h"
#include "common/secure.h"
#include "longnumber/crt_number.h"

using ward::tools::rsa_padding;
using ward::tools::rsa_test_value;

namespace {

uint32_t significant(const longnumber& x) { return x.recount(1); }

// Filters out 0 and 1, which cannot serve as a modulus or prime factor, before the key tests
// compute any power.
bool below_two(const longnumber& x) {
  const uint32_t u = significant(x);
  return u == 0 || (u == 1 && x.data[0] < 2);
}

// A number holding exactly these bytes (its allocation is their count; no
// bytes: zero in one byte).
void set_block_bytes(longnumber& x, const unsigned char* bytes, uint32_t count) {
  if (count == 0) {
    x.resize_nowarn(1);
    x.setzero();
    return;
  }
  // The exact allocation matters: clean_checked and deciph_e_rsa take the length from alloc, and a
  // top byte that happens to be zero still belongs to its block.
  x.set_bytes(bytes, count);
}

// The value of x as count bytes, least significant first (x below 256^count).
void get_block_bytes(const longnumber& x, unsigned char* out, uint32_t count) {
  const uint32_t used = x.recount(1);
  for (uint32_t i = 0; i < count; ++i) out[i] = i < used ? x.data[i] : 0;
}

// The destructor wipes the bytes on each way out, early error returns included. The vector keeps
// its first size, so no regrown copy is left behind.
struct wiped_bytes {
  std::vector<unsigned char> b;
  explicit wiped_bytes(std::size_t n) : b(n, 0) {}
  ~wiped_bytes() { ward::wipe(b.data(), b.size()); }
  unsigned char* data() { return b.data(); }
};

bool write_text_file(const wxString& name, const wxString& text) {
  const wxScopedCharBuffer bytes = text.utf8_str();
  ward::atomic_file out(name);
  return out.ok() && out.write(bytes.data(), bytes.length()) && out.commit();
}

wxString decimal_of(longnumber& x) {
  std::wstring w;
  if (!x.to_decimal_b(w)) return wxString();
  return wxString(w);
}

// Room for message bytes in B blocks of L bytes, k of them random each,
// after the 4-byte count.
uint64_t payload_room(uint64_t blocks, int32_t L, int32_t k) {
  // Callers make sure that k is below L. Two blocks of 10 bytes with k = 3 give 14 payload bytes,
  // less 4 for the count: 10. The test for less than 4 keeps the unsigned subtraction from
  // wrapping.
  const uint64_t all = blocks * static_cast<uint64_t>(L - k);
  return all < 4 ? 0 : all - 4;
}

}  // namespace

// ---- the record ------------------------------------------------------------------------------

rsa_key::rsa_key()
    : state(0), e(8), n(8), d(8), p(8), q(8), blosiz(0), id(wxT("rsa_id?")), holder(wxT("NAME?")) {
  lock_secrets();
}

rsa_key::rsa_key(const wxString& id_, const wxString& holder_, uint32_t blosiz_,
                 const longnumber& e_, const longnumber& n_)
    : state(1), e(e_), n(n_), d(8), p(8), q(8), blosiz(blosiz_), id(id_), holder(holder_) {
  lock_secrets();
}

rsa_key::rsa_key(const wxString& id_, const wxString& holder_, uint32_t blosiz_,
                 const longnumber& e_, const longnumber& n_, const longnumber& d_)
    : state(0), e(e_), n(n_), d(d_), p(8), q(8), blosiz(blosiz_), id(id_), holder(holder_) {
  lock_secrets();
  // A blosiz of 0 asks for the largest value that n permits.
  if (blosiz == 0) blosiz = check_blosiz();
  state = test_public() ? 2 : 0;
}

rsa_key::rsa_key(const wxString& id_, const wxString& holder_, uint32_t blosiz_,
                 const longnumber& e_, const longnumber& p_, const longnumber& q_,
                 const longnumber& d_)
    : state(0), e(e_), n(p_), d(d_), p(p_), q(q_), blosiz(blosiz_), id(id_), holder(holder_) {
  lock_secrets();
  // n starts as a copy of p and becomes the modulus here, before check_blosiz measures it and
  // test_public uses it.
  n.squeeze(q);
  if (blosiz == 0) blosiz = check_blosiz();
  // The stronger test goes first. If the factors fail, the key can still be usable through n and d
  // as state 2; if both tests fail it stays 0.
  if (test_private())
    state = 3;
  else if (test_public())
    state = 2;
}

// The state is taken over with the numbers, so a copy is not tested again.
rsa_key::rsa_key(const rsa_key& other)
    : state(other.state),
      e(other.e),
      n(other.n),
      d(other.d),
      p(other.p),
      q(other.q),
      blosiz(other.blosiz),
      id(other.id),
      holder(other.holder) {
  lock_secrets();
}

rsa_key& rsa_key::operator=(const rsa_key& other) {
  if (this == &other) return *this;
  id = other.id;
  holder = other.holder;
  blosiz = other.blosiz;
  state = other.state;
  e.copy_plain(other.e);
  n.copy_plain(other.n);
  p.copy_plain(other.p);
  q.copy_plain(other.q);
  d.copy_plain(other.d);
  return *this;
}

// The numbers wipe their buffers when they are released.
rsa_key::~rsa_key() = default;

void rsa_key::lock_secrets() {
  d.lock_memory();
  p.lock_memory();
  q.lock_memory();
}

// Raises a fixed value to e and then to d, and expects it back. This shows that the two exponents
// undo each other under p and q; it is a trial on one value, not a proof that p and q are prime.
bool rsa_key::test_private() {
  if (below_two(p) || below_two(q)) return false;
  longnumber x(8), expected(8);
  x.set_uint(rsa_test_value);
  expected.set_uint(rsa_test_value);
  crt_powmod(x, e, p, q);
  crt_powmod(x, d, p, q);
  return x.compare(expected) == 0;
}

// The same round trip with n alone, for keys whose factors are absent or did not pass.
bool rsa_key::test_public() {
  if (below_two(n)) return false;
  longnumber x(8), expected(8);
  x.set_uint(rsa_test_value);
  expected.set_uint(rsa_test_value);
  x.powmod(e, n);
  x.powmod(d, n);
  return x.compare(expected) == 0;
}

uint32_t rsa_key::check_blosiz() {
  const uint32_t used = significant(n);
  // One byte less than n, so that a block of this size is below the modulus: 128 significant bytes
  // give 127. The result is the upper bound, while blosiz itself changes only when it exceeds it.
  uint32_t most = used == 0 ? 0 : used - 1;
  if (most > 65535) most = 65535;
  if (blosiz > most) {
    info_box(tr("blosiz was defective \n and had to be resized!"));
    blosiz = most;
  }
  return most;
}

bool rsa_key::export_public() {
  if (state == 0) {
    info_box(tr("Key not verfied, cannot export!"));
    return false;
  }
  // The id names a file of the working folder and nothing else.
  if (!ward::bare_file_name(id)) {
    info_box(tr("Key id is no plain file name,\ncannot export!"));
    return false;
  }
  // Only e and n go into the text, even when the key also holds d, p and q.
  const wxString text = wxT("id: ") + id + wxT("  Name: ") + holder + wxT("  \n") + wxT(" e: ") +
                        decimal_of(e) + wxT("  n: ") + decimal_of(n) + wxT(" ");
  if (!write_text_file(id + wxT(".r_exp"), text)) {
    info_box(tr("File could not be opened for writing 8-O "));
    return false;
  }
  return true;
}

bool write_rsa_sig(const wxString& file_name, longnumber& number) {
  if (!write_text_file(file_name, wxT("rsg: ") + decimal_of(number))) {
    info_box(tr("sig_text \n not opened error"));
    return false;
  }
  return true;
}

// ---- padding ---------------------------------------------------------------------------------
//
// B blocks of L bytes, P = L - k payload bytes each, B = ceil((N + 4) / P):
// bytes 0-3 hold N (little-endian), the message follows at the offsets 0 ..
// P-1 of each block, and the k top bytes of every block and everything
// after the message are random.

int rsa_pad(longnumber& message, int32_t L, int32_t k) {
  // At least five payload bytes per block must remain, so the count fits in the first block with
  // room for a message byte. This also refuses an L of 4 or less, negative values included, which
  // prep_rsa relies on when the modulus is tiny.
  if (k < 0 || k > L - 5) {
    info_box(tr("too much padding error! \n nothing left for codin!"));
    return -1;
  }
  const uint32_t N = significant(message);
  const uint32_t P = static_cast<uint32_t>(L - k);
  // Rounds up. With N = 10, L = 10 and k = 3, P is 7 and (10 + 4 + 6) / 7 gives 2 blocks, 20 bytes
  // in total.
  const uint64_t blocks = (static_cast<uint64_t>(N) + 4 + P - 1) / P;
  const uint64_t total = blocks * static_cast<uint64_t>(L);
  if (total > 0x7fffffffu) {
    info_box(tr("too much padding error! \n nothing left for codin!"));
    return -1;
  }
  wiped_bytes area(static_cast<std::size_t>(total));
  unsigned char* out = area.data();
  for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(N >> (8 * i));
  int runs = 0;
  uint64_t pos = 4;
  for (uint32_t m = 0; m < N;) {
    // In that example message bytes go to 4-6, random bytes to 7-9, and the other seven message
    // bytes to 10-16. With k = 0 the remainder never equals P, so nothing is inserted.
    if (pos % static_cast<uint64_t>(L) == P) {
      ward::random_bytes(out + pos, static_cast<std::size_t>(k));
      pos += static_cast<uint64_t>(k);
      ++runs;
    } else {
      out[pos++] = message.data[m++];
    }
  }
  // Covers the unused payload and the top bytes of the last block in one draw, here 17-19. The
  // return value counts such random stretches, 2 in this case.
  if (pos < total) {
    ward::random_bytes(out + pos, static_cast<std::size_t>(total - pos));
    ++runs;
  }
  set_block_bytes(message, out, static_cast<uint32_t>(total));
  return runs;
}

namespace {

// clean_rsa with the refusals told apart from an empty message.
bool clean_checked(longnumber& padded, int32_t L, int32_t k, uint32_t& count) {
  const uint32_t length = padded.alloc;
  if (L <= 0 || length < 4 || length % static_cast<uint32_t>(L) != 0) {
    info_box(tr("Inconsisten Blocklength \n -> aborting clean_rsa()"));
    return false;
  }
  if (k < 0 || k >= L) {
    info_box(tr("too much padding error! \n nothing left for codin!"));
    return false;
  }
  const unsigned char* in = padded.data;
  const uint32_t N = static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 |
                     static_cast<uint32_t>(in[2]) << 16 | static_cast<uint32_t>(in[3]) << 24;
  // The count is read from the number: one larger than its blocks can hold
  // would read past it.
  if (N > payload_room(length / static_cast<uint32_t>(L), L, k)) {
    info_box(tr("Message count larger than its blocks \n -> aborting clean_rsa()"));
    return false;
  }
  const uint32_t P = static_cast<uint32_t>(L - k);
  wiped_bytes message(N);
  uint32_t pos = 4;
  // Retraces the layout of rsa_pad: positions whose offset in the block is P or more are skipped,
  // and the loop stops at the Nth message byte without reading the random tail.
  for (uint32_t m = 0; m < N; ++pos)
    if (pos % static_cast<uint32_t>(L) < P) message.data()[m++] = in[pos];
  set_block_bytes(padded, message.data(), N);
  count = N;
  return true;
}

}  // namespace

// Returns 0 both for a refusal and for an empty message; deciph_e_rsa calls clean_checked directly
// to tell them apart.
uint32_t clean_rsa(longnumber& padded, int32_t L, int32_t k) {
  uint32_t count = 0;
  return clean_checked(padded, L, k, count) ? count : 0;
}

// ---- block powers ----------------------------------------------------------------------------

bool prep_rsa(longnumber& message, const rsa_key& key) {
  const uint32_t S = significant(key.n);
  // A block one byte shorter than n is below it whatever its bytes are. Each block grows by a byte
  // in the power: with S = 128, 127 bytes go in and 128 come out.
  const int32_t L = static_cast<int32_t>(S) - 1;
  if (rsa_pad(message, L, rsa_padding) < 0) return false;
  if (message.alloc % static_cast<uint32_t>(L) != 0) {
    info_box(tr("inconsistent length in enciph\n out of prep_rsa!"));
    return false;
  }
  if (key.state != 2 && key.state != 3) {
    info_box(tr("signature needs private key!!?!"));
    return false;
  }
  const uint32_t blocks = message.alloc / static_cast<uint32_t>(L);
  wiped_bytes out(static_cast<std::size_t>(blocks) * S);
  longnumber x(S);
  x.lock_memory();
  for (uint32_t b = 0; b < blocks; ++b) {
    // L bytes and a zero byte on top: below n.
    set_block_bytes(x, message.data + static_cast<std::size_t>(b) * L, static_cast<uint32_t>(L));
    x.resize_nowarn(S);
    // State 3 means that p and q passed their test, so the power can be computed from the factors;
    // state 2 has to use n.
    if (key.state == 3)
      crt_powmod(x, key.d, key.p, key.q);
    else
      x.powmod(key.d, key.n);
    // A result with fewer significant bytes is filled with zeros to S, so deciph_e_rsa can cut the
    // output at multiples of S.
    get_block_bytes(x, out.data() + static_cast<std::size_t>(b) * S, S);
  }
  x.wipe();
  set_block_bytes(message, out.data(), blocks * S);
  return true;
}

bool deciph_e_rsa(longnumber& cipher, const rsa_key& key) {
  const uint32_t S = significant(key.n);
  // Keeps S from being zero in the division below and S - 1 from being an empty block.
  if (S < 2) {
    info_box(tr("inconsistent length in deciph\n out Blockmodulus!"));
    return false;
  }
  const uint32_t length = cipher.alloc;
  const uint32_t blocks = length / S;
  // One spare byte beyond the whole blocks is accepted and ignored: with S = 128, 257 bytes count
  // as two blocks, while 258 are refused.
  if (length > blocks * S + 1) {
    info_box(tr("inconsistent length in deciph\n out Blockmodulus!"));
    return false;
  }
  wiped_bytes out(static_cast<std::size_t>(blocks) * (S - 1));
  wiped_bytes top(S);
  longnumber x(S);
  for (uint32_t b = 0; b < blocks; ++b) {
    set_block_bytes(x, cipher.data + static_cast<std::size_t>(b) * S, S);
    if (key.state == 3)
      crt_powmod(x, key.e, key.p, key.q);
    else
      x.powmod(key.e, key.n);
    get_block_bytes(x, top.data(), S);
    // prep_rsa put a zero byte on top of each block before its power, so another value here means
    // that the cipher and the key do not belong together.
    if (top.data()[S - 1] != 0) {
      info_box(tr("error in deciph_e_rsa \n hibyte not zero"));
      return false;
    }
    std::copy(top.data(), top.data() + S - 1, out.data() + static_cast<std::size_t>(b) * (S - 1));
  }
  // The padding is removed in a separate number, so cipher keeps its content until all checks have
  // passed.
  longnumber message(8);
  set_block_bytes(message, out.data(), blocks * (S - 1));
  uint32_t count = 0;
  if (!clean_checked(message, static_cast<int32_t>(S) - 1, rsa_padding, count)) return false;
  set_block_bytes(cipher, message.data, count);
  return true;
}
