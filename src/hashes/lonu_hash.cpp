// Family file hashes and the hash dispatcher.
#include "hashes/lonu_hash.h"

#include <sys/types.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bytmix/bytmix.h"
#include "common/cancel.h"
#include "common/files.h"
#include "common/messages.h"
#include "common/responder.h"
#include "common/secure.h"
#include "hashes/jh.h"
#include "hashes/sha2_file.h"
#include "hashes/hashes_internal.h"
#include "longnumber/longnumber.h"

namespace ward::lonu_hash_detail {


void warn_empty(bool verbose) {
  if (verbose)
    show_message(tr("Warning:\nCannot determine hash of empty (or near empty) file\nreturning dummy!"),
                 10);
}

// Finds the length by seeking to the end and then back, so the stream must be seekable. A failed
// ftello gives -1 by itself, which callers read as unknown.
long long open_length(std::FILE* f) {
  if (!f || fseeko(f, 0, SEEK_END) != 0) return -1;
  const long long n = ftello(f);
  if (fseeko(f, 0, SEEK_SET) != 0) return -1;
  return n;
}

// Repeats fread until n bytes are there or a call brings none. A short count may mean end of file
// or an error; callers treat both as a failed read.
size_t read_bytes(std::FILE* f, unsigned char* p, size_t n) {
  size_t got = 0;
  while (got < n) {
    const size_t k = std::fread(p + got, 1, n - got, f);
    if (k == 0) break;
    got += k;
  }
  return got;
}

// Moves forward by reading, in pieces of up to 4096 bytes: a skip of 5000 takes 4096 and then 904.
// A negative skip reads nothing and succeeds, so callers that refuse one must test it beforehand.
bool skip_bytes(std::FILE* f, int32_t skip) {
  unsigned char buf[4096];
  long long left = skip;
  while (left > 0) {
    const size_t want = static_cast<size_t>(std::min<long long>(left, sizeof buf));
    if (read_bytes(f, buf, want) != want) return false;
    left -= static_cast<long long>(want);
  }
  return true;
}

// Opening checks shared by the hashers with their own frame: the file is
// open, at least `skip` bytes long (a negative skip counts as too long), and
// the skipped bytes are read.  Returns the bytes left, or -1 after a report.
long long open_and_skip(std::FILE* f, int32_t skip, bool verbose, bool report_not_open) {
  if (!f) {
    if (report_not_open || verbose) info_box("plainfile \n not opened error");
    return -1;
  }
  const long long length = open_length(f);
  // A file exactly skip bytes long passes and yields 0, which the callers handle as an empty
  // remainder.
  if (length < 0 || skip < 0 || length < skip) {
    info_box("error!\nplainfile too short.");
    return -1;
  }
  if (!skip_bytes(f, skip)) {
    info_box("cipher file read error\ncannot continue");
    return -1;
  }
  return length - skip;
}

// The short chunk comes first, so that every later block is full. For 300 bytes and s = 128, n =
// 427 / 128 = 3, z = 384 - 300 = 84 and first = 44, and 44 + 2 * 128 = 300. With 256 bytes n is 2,
// z is 0 and first is 128. s must not be 0, and callers turn away d = 0, which would give no
// blocks at all.
block_plan::block_plan(unsigned long long bytes, uint32_t s) : d(bytes), size(s) {
  n = (d + s - 1) / s;
  z = static_cast<int32_t>(static_cast<unsigned long long>(s) * n - d);
  first = s - static_cast<uint32_t>(z);
}

// Fills p[got..s-1] from the bytes that were read, each XORed with the low byte of its position.
// With got = 44, p[44] = 44 ^ p[0], p[45] = 45 ^ p[1] and p[88] = 88 ^ p[0]. got must be at least
// 1 because of the modulo; a full chunk is left as it is.
void pad_block(unsigned char* p, uint32_t got, uint32_t s) {
  for (uint32_t j = got; j < s; ++j) p[j] = static_cast<unsigned char>((j & 0xFF) ^ p[j % got]);
}

bool read_first_chunk(std::FILE* f, unsigned char* p, const block_plan& plan) {
  const size_t got = read_bytes(f, p, plan.first);
  if (got != plan.first) {
    info_box("Error reading File 8-O");
    return false;
  }
  pad_block(p, static_cast<uint32_t>(got), plan.size);
  return true;
}

bool read_full_block(std::FILE* f, unsigned char* p, uint32_t s) {
  if (ward::cancel_point()) return false;  // stopped: nothing to report
  // The block count was worked out from the file's length, so a short read here means a read error
  // or a file that shrank in the meantime.
  if (read_bytes(f, p, s) != s) {
    info_box("Error reading File 8-O");
    return false;
  }
  return true;
}

// For s = 4, p[0] takes x[3], p[1] takes x[2], and so on. p and x must be different buffers, or
// the second half would be mixed with bytes already changed.
void mirror_xor(unsigned char* p, const unsigned char* x, uint32_t s) {
  for (uint32_t i = 0; i < s; ++i) p[i] ^= x[s - 1 - i];
}

void set_hash_result(longnumber& result, const unsigned char* value, uint32_t s) {
  result.set_bytes(value, s);
  result.recount(1);
  result.grow_by(4);
}

// Application-modal progress display that hides itself at the end
// (wxPD_APP_MODAL | wxPD_AUTO_HIDE); the responder adds Cancel in a run that
// can be stopped.
constexpr long kProgressStyle = 6;

block_progress::block_progress(bool on, const char* message) {
  // When off, dlg_ stays null and advance returns at once, so callers need no test of their own.
  if (on) dlg_ = ward::current_responder().progress(tr("Hashing Progress"), tr(message), 100,
                                                    kProgressStyle);
}

block_progress::~block_progress() = default;

void block_progress::advance(unsigned long long j, unsigned long long total) {
  if (!dlg_ || refused_ || total == 0) return;
  // Whole percent, rounded down: with 250 blocks, j = 2 gives 0 and shows nothing, j = 3 gives 1.
  // Updating only when the figure grows keeps the display from being redrawn for every block.
  const unsigned p = static_cast<unsigned>(j * 100 / total);
  if (shown_ < p) {
    // A false answer only ends the updates; the hashing loop goes on until read_full_block sees
    // the cancel.
    if (!dlg_->update(static_cast<int>(p), wxString())) refused_ = true;
    shown_ = p;
  }
}

}  // namespace ward::lonu_hash_detail

using namespace ward::lonu_hash_detail;

// The dummy is made from the text tr returns, so changing that text changes the number. The
// callers in this group of hashers return false along with it, so it must not be taken for a hash.
void set_empty_file_value(longnumber& result) {
  result.set_from_wxstring(
      tr("Empty File. Inserting dummy value for empty file. This is a very short value compared "
         "to the regular value!"));
}

// ---------------------------------------------------------------------------
// The thirteen chained family hashes

namespace {

// Pairs the id a caller passes with the number that selects the branches below and is handed on to
// k_develop_v4.
struct family_member {
  const char* id;
  uint32_t number;
};

// The numbers cannot be reassigned freely: develop_first splits them at 6, family_file_hash treats
// 12 and above differently, and vorta_4_or_5 passes 0 and 1 to the same k_develop_v4.
const family_member kFamily[] = {
    {"Vorta_x2", 2}, {"Vorta_x5", 3},  {"Vorta_o2", 4}, {"Vorta_o5", 5}, {"Vorta_l", 6},
    {"Vorta_lx", 7}, {"Vorta_lx3", 8}, {"Vorta_lc", 9}, {"Vorta_ld", 10}, {"Vorta_lb", 11},
    {"Vorta_c", 12}, {"Vorta_d", 13},  {"Vorta_b", 14},
};

// Returns 0 for an id that is not in the table, which no member uses; family_file_hash then falls
// back to 9.
uint32_t family_number(const wxString& id) {
  for (const family_member& m : kFamily)
    if (id == tr(m.id)) return m.number;
  return 0;
}

// Shows the message whatever the verbose setting and returns false, so that an error exit fits in
// one return statement.
bool fail(const char* message) {
  info_box(message);
  return false;
}

// Only 11 and 14, which take the default branch, have different texts for a single block and for
// the first of several.
const char* first_block_message(uint32_t num, bool single) {
  switch (num) {
    case 2: return "Err1 in get_lonu_hash_.._x(2)";
    case 3: return "Err2 in get_lonu_hash_.._x(5)";
    case 4: return "Err2 in get_lonu_hash_.._o(2)";
    case 5: return "Err2 in get_lonu_hash_.._o(5)";
    case 6: return "Err2 in get_lonu_hash_.._lean";
    case 7: return "Err2 in get_lonu_hash_.._lean_x";
    case 8: return "Err2 in get_lonu_hash_.._lean_x3";
    case 9: case 12: return "Err2 in get_lonu_hash_.._c//lc";
    case 10: case 13: return "Err2 in get_lonu_hash_.._d//ld";
    default: return single ? "Err2 in get_lonu_hash_.._lean_b" : "Err2 in get_lonu_hash_.._lean_lb";
  }
}

// Three passes of the member's first-block (or single-block) development.
// Folded members (7..14): C := P, then per pass a co-development of P with
// the 4 bytes of z, the mirror XOR of C into P and a closing development.
bool develop_first(uint32_t num, unsigned char* P, unsigned char* C, uint32_t s, int32_t z,
                   bool single) {
  const int32_t L = static_cast<int32_t>(s);
  // Members 2 to 6 are developed in place and use neither C nor z. C is left as it was, so the
  // caller has to copy P into it before the chain starts.
  if (num <= 6) {
    for (int pass = 0; pass < 3; ++pass) {
      int ok;
      switch (num) {
        case 2: ok = develop_x(P, L, 2, 2); break;
        case 3: ok = develop_x(P, L, 2, 5); break;
        case 4: ok = develop_o(P, L, 2, 2, 0); break;
        case 5: ok = develop_o(P, L, 2, 5, 2); break;
        default: ok = develop_l2(P, L, 2); break;
      }
      if (!ok) return fail(first_block_message(num, single));
    }
    return true;
  }
  const uint32_t uz = static_cast<uint32_t>(z);
  // The pad length as four bytes, lowest first: z = 300 gives 2C 01 00 00 in hex. Feeding it in
  // makes the amount of padding part of the hash.
  const unsigned char zb[4] = {static_cast<unsigned char>(uz), static_cast<unsigned char>(uz >> 8),
                               static_cast<unsigned char>(uz >> 16),
                               static_cast<unsigned char>(uz >> 24)};
  // Taken before any development and not updated in the loop, so each of the three passes folds in
  // the same starting block.
  std::memcpy(C, P, s);
  for (int pass = 0; pass < 3; ++pass) {
    int ok;
    switch (num) {
      case 7: ok = co_develop_l2(P, L, zb, 4, 2); break;
      case 8: ok = co_develop_l(P, L, zb, 4, 3, 3, 1); break;
      case 9: case 12:
        // Members 9 and 12 are the only ones whose co-development function depends on whether the
        // file is a single block.
        ok = single ? co_develop_ln2(P, L, zb, 4, 3, 3, 1) : co_develop_l(P, L, zb, 4, 3, 3, 1);
        break;
      case 10: case 13: ok = co_develop_ln2(P, L, zb, 4, 3, 4, 1); break;
      default: ok = co_develop_ln2(P, L, zb, 4, 3, 2, 1); break;
    }
    // The fold and the closing development run only after the co-development succeeded. Their own
    // result replaces ok, so the one test below covers both calls.
    if (ok) {
      mirror_xor(P, C, s);
      if (num == 11 || num == 14)
        ok = develop_ln2_thr(P, L, 1, 2, 1, 1);
      else
        ok = develop_l2(P, L, single ? 1 : 2);
    }
    if (!ok) return fail(first_block_message(num, single));
  }
  return true;
}

// One chain step: P holds the new block, C the chain value, r the rounds.
// Afterwards C is the new chain value (for 2..11 also in P).
bool chain_step(uint32_t num, unsigned char* P, unsigned char* C, unsigned char* S, uint32_t s,
                int32_t r, memblo& work) {
  const int32_t L = static_cast<int32_t>(s);
  switch (num) {
    case 2: case 3: case 4: case 5:
      // The chain value goes in twice, through both pairs of length and pointer arguments; the
      // members below pass it in one pair and leave the other empty.
      if (!k_develop_v4(L, P, L, C, L, C, r, num)) return fail("Unknown Error 3 in Hashing Vorta_(x/o)5");
      break;
    case 6:
      // work is set up once per file and reused for every block, so it belongs to the caller and
      // not to this step.
      if (!k_develop_v4_memblo(L, P, L, C, 0, nullptr, r, 6, &work))
        return fail("Unknown Error 3 in Hashing Vorta_l");
      break;
    case 7:
      if (!k_develop_v4(L, P, 0, nullptr, L, C, r, 7)) return fail("Unknown Error 3 in Hashing Vorta_lx");
      // C must still hold the old chain value here, which is why the copy of P into C waits until
      // the end of the function.
      mirror_xor(P, C, s);
      if (!develop_l2(P, L, 1)) return fail("Unknown Error 3 in Hashing Vorta_lx");
      break;
    case 8: case 9: case 10:
      if (!k_develop_v4(L, P, 0, nullptr, L, C, r, num))
        return fail("Unknown Error 3 in Hashing Vorta_(lx3/lc/ld)");
      mirror_xor(P, C, s);
      if (!develop_l2(P, L, 2)) return fail("Unknown Error 3 in Hashing Vorta_(lx/lc/ld)");
      break;
    case 11:
      if (!k_develop_v4(L, P, 0, nullptr, L, C, r, 11)) return fail("Unknown Error 3 in Hashing Vorta_(lb)");
      mirror_xor(P, C, s);
      if (!develop_ln2_thr(P, L, 2, 1, 1, 1)) return fail("Unknown Error 3 in Hashing Vorta_(lb)");
      break;
    default: {
      // 12, 13, 14: the block is developed and folded, then the chain value
      // is developed with the block appended.
      const bool b = num == 14;
      // P is about to be developed in place, and the fold afterwards needs the block as it was
      // read.
      std::memcpy(S, P, s);
      if (!develop_ln2_thr(P, L, r, num == 12 ? 3 : (num == 13 ? 4 : 2), 1, 1))
        return fail(b ? "Unknown Error 3c in Hashing Vorta_b" : "Unknown Error 3a in Hashing Vorta_c//d");
      mirror_xor(P, S, s);
      if (!k_develop_v4(L, C, 0, nullptr, L, P, r, num))
        return fail(b ? "Unknown Error 3d in Hashing Vorta_b" : "Unknown Error 3b in Hashing Vorta_c//d");
      // Leaves before the final copy: the new chain value was made in C itself, and copying P over
      // it would destroy it.
      return true;
    }
  }
  std::memcpy(C, P, s);
  return true;
}

}  // namespace

// Hashes an open file into a number, in the plain form when keys is null and as a MAC otherwise.
// length counts the whole file, skip included, and the stream must stand at its start, since the
// skipped bytes are read from the current position. The first chunk is padded and developed, and
// every further block is chained to it.
bool family_file_hash(longnumber& result, std::FILE* file, long long length, uint32_t block_size,
                      const wxString& hash_id, bool verbose, int32_t skip,
                      const family_mac_keys* keys) {
  const uint32_t s = block_size;
  memblo work;
  work.assign(static_cast<int32_t>(s), 4);
  if (!file) {
    if (verbose) info_box("plainfile \n not opened error");
    return false;
  }
  // Sizes are passed on as int32_t, so a value above 0x7FFFFFFF would turn negative.
  if (s == 0 || s > 0x7FFFFFFFu) {
    info_box("illegal block size in hashing");
    return false;
  }
  // length equal to skip is refused as well, since nothing would be left to hash. An unknown
  // length of -1 also fails here.
  if (skip < 0 || length <= skip || !skip_bytes(file, skip)) {
    info_box("cipher file read error\ncannot continue");
    return false;
  }
  const block_plan plan(static_cast<unsigned long long>(length - skip), s);
  ward::secret_bytes P(s), C(s), S(s);  // the keyed form holds MAC key material

  block_progress progress(verbose, "Hashing time may be the bottleneck :-)");
  uint32_t num = family_number(hash_id);
  if (num == 0) {
    if (verbose) show_message(tr("Error, unknown hash\ndefaulting to Vorta_lc"), 3);
    num = 9;
  }
  const bool single = plan.n == 1;
  if (single && verbose) info_box("warning!!\n File is very small!!\npadding necessary");
  if (!read_first_chunk(file, P.data(), plan)) return false;
  const int32_t L = static_cast<int32_t>(s);
  // The raw key goes in before the first development, so the copy that develop_first keeps for its
  // folds already contains it.
  if (keys && !co_develop_ln2(P.data(), L, keys->raw, keys->raw_len, 2, 3, 1))
    return fail("error in co_develop_ln2)");
  if (!develop_first(num, P.data(), C.data(), s, plan.z, single)) return false;
  if (!single) {
    // The developed first block becomes the first chain value. For the folded members this
    // replaces the starting copy that develop_first left in C.
    std::memcpy(C.data(), P.data(), s);
    const unsigned long long chained = plan.n - 1;
    for (unsigned long long j = 1; j <= chained; ++j) {
      progress.advance(j, chained);
      if (!read_full_block(file, P.data(), s)) return false;
      // The last block gets one round more. With n = 3 there are two chained blocks: j = 1 runs
      // with r = 2 and j = 2 with r = 3.
      const int32_t r = j == chained ? 3 : 2;
      if (!chain_step(num, P.data(), C.data(), S.data(), s, r, work)) return false;
    }
  }
  // Numbers 12..14 end in C (for one block: the padded, keyed first chunk in
  // the keyed form); the others in P.
  const bool ends_in_c = num >= 12 && (keys || !single);
  if (keys && !ends_in_c) {
    if (!co_develop_ln2(P.data(), L, keys->developed, keys->developed_len, 2, 3, 1))
      return fail("error in co_develop_ln2)");
  }
  // An unkeyed single block of members 12 to 14 is taken from P, because no chain step has run to
  // put a result into C.
  set_hash_result(result, ends_in_c ? C.data() : P.data(), s);
  return true;
}

// ---------------------------------------------------------------------------
// Dispatcher

bool get_lonu_hash(longnumber& result, const wxString& file_name, uint32_t block_size,
                   const wxString& hash_id, bool verbose, int32_t skip) {
  if (!ward::file_exists(file_name)) {
    if (verbose) show_message(tr("file to hash does not exist!\nDo Nothing."), 3);
    return false;
  }
  file_ptr f(ward::open_file(file_name, "rb"));
  const long long length = open_length(f.get());
  // f is tested first because a file that could not be opened has length -1 and would otherwise
  // count as empty. The separate test for 0 catches an empty file when skip is negative.
  if (f && (length == 0 || length <= skip)) {
    warn_empty(verbose);
    set_empty_file_value(result);
    return false;
  }
  // Hashers of their own; the caller's verbose and block size do not reach
  // them.
  if (hash_id == wxT("Nzjab_6_2")) return get_lonu_hash_nzjab_6_2(result, file_name, 128, 0, skip);
  if (hash_id == wxT("Vorta_3")) return get_lonu_hash_vorta_3(result, file_name, 128, 0, skip);
  if (hash_id == wxT("sha2")) return get_lonu_hash_sha(result, file_name, 256, true, skip);
  if (hash_id == wxT("sha4")) return get_lonu_hash_sha(result, file_name, 512, true, skip);
  if (hash_id == wxT("JH")) return get_lonu_hash_jh(result, file_name, 512, 1, skip);
  // open_length has put the stream back at 0, as family_file_hash needs. Ids that match nothing
  // above end up here too and get its fallback.
  return family_file_hash(result, f.get(), length, block_size, hash_id, verbose, skip, nullptr);
}

// ---------------------------------------------------------------------------
// Vorta_4 and Vorta_5

namespace {

// One body for both hashes. five selects the development function and the last argument of
// k_develop_v4, and it also decides which messages appear: Vorta_5 reports an unopened file even
// when not verbose, and only Vorta_5 shows progress.
bool vorta_4_or_5(longnumber& result, const wxString& file_name, uint32_t s, bool verbose,
                  int32_t skip, bool five) {
  file_ptr f(ward::open_file(file_name, "rb"));
  const long long left = open_and_skip(f.get(), skip, verbose, five);
  if (left < 0) return false;
  if (left == 0) {
    warn_empty(verbose);
    set_empty_file_value(result);
    return false;
  }
  if (s == 0 || s > 0x7FFFFFFFu) return fail("illegal block size in hashing");
  const block_plan plan(static_cast<unsigned long long>(left), s);
  const int32_t L = static_cast<int32_t>(s);
  std::vector<unsigned char> P(s), C(s);
  block_progress progress(five && verbose, "Hashing time is the bottleneck :-)");
  // Develops P in place. The lambda refers to P itself, so it works on whatever block P holds when
  // it is called.
  auto develop = [&]() { return five ? develop_x5(P.data(), L, 2, 5) : develop_e(P.data(), L, 2); };
  if (plan.n == 1) {
    if (five)
      info_box("warning!!\n File is too small!!\npadding necessary");
    else if (verbose)
      show_message(tr("warning!!\n File is too small!!\npadding necessary"), 3);
  }
  if (!read_first_chunk(f.get(), P.data(), plan)) return false;
  if (plan.n == 1) {
    // A single block has no chain to pass through, so it is developed three times; the first of
    // several blocks is developed once.
    for (int pass = 0; pass < 3; ++pass)
      if (!develop())
        return fail(five ? "Unknown Error 1 in Hashing Vorta_5" : "Unknown Error 1 in Hashing Vorta_4");
  } else {
    if (!develop())
      return fail(five ? "Unknown Error 2 in Hashing Vorta_5" : "Unknown Error 2 in Hashing Vorta_4");
    std::memcpy(C.data(), P.data(), s);
    const unsigned long long chained = plan.n - 1;
    for (unsigned long long j = 1; j <= chained; ++j) {
      progress.advance(j, chained);
      if (!read_full_block(f.get(), P.data(), s)) return false;
      const int32_t r = j == chained ? 3 : 2;
      if (!k_develop_v4(L, P.data(), L, C.data(), L, C.data(), r, five ? 1 : 0))
        return fail(five ? "Unknown Error 3 in Hashing Vorta_5" : "Unknown Error 3 in Hashing Vorta_4");
      std::memcpy(C.data(), P.data(), s);
    }
  }
  // P holds the result in both cases: the developed single block, or the last chain value, which
  // the loop copies to C but leaves in P.
  set_hash_result(result, P.data(), s);
  return true;
}

}  // namespace

bool get_lonu_hash_vorta_4(longnumber& result, const wxString& file_name, uint32_t block_size,
                           bool verbose, int32_t skip) {
  return vorta_4_or_5(result, file_name, block_size, verbose, skip, false);
}

bool get_lonu_hash_vorta_5(longnumber& result, const wxString& file_name, uint32_t block_size,
                           bool verbose, int32_t skip) {
  return vorta_4_or_5(result, file_name, block_size, verbose, skip, true);
}

// ---------------------------------------------------------------------------
// First generation: Nzjab_6_2 and Vorta_3

namespace {

// Every block after the first, X, replaced by kbytmix1_keyed(X) under the
// result M so far, passes times (one more for the last block); M is the
// result.
bool keyed_blocks(std::FILE* f, const block_plan& plan, std::vector<unsigned char>& A,
                  std::vector<unsigned char>& B, std::vector<unsigned char>& M, int passes) {
  // A holds the block, B takes the output of each pass and M is the key; all three need plan.size
  // bytes. M must hold the result of block 1 on entry, and with a single block the loop does not
  // run, so that result stands.
  const uint32_t s = plan.size;
  const int32_t L = static_cast<int32_t>(s);
  for (unsigned long long k = 2; k <= plan.n; ++k) {
    if (!read_full_block(f, A.data(), s)) return false;
    // With passes = 2 and three blocks, block 2 goes through 2 passes and block 3 through 3.
    const int c = k == plan.n ? passes + 1 : passes;
    for (int i = 0; i < c; ++i) {
      if (!kbytmix1_keyed(L, A.data(), B.data(), L, M.data())) return fail("Unknown Error in Hashing");
      // Swapping makes the output the input of the next pass without copying. M stays the same
      // through all passes of one block.
      A.swap(B);
    }
    // The finished block becomes the key for the next one. A is left with the old key, which the
    // next read overwrites.
    M.swap(A);
  }
  return true;
}

// H1 = kbytmix1 twice (three times for a single block); every later block
// X is replaced c times by kbytmix1_keyed(X) under the previous result.
bool nzjab_blocks(std::FILE* f, const block_plan& plan, unsigned char* out) {
  const uint32_t s = plan.size;
  const int32_t L = static_cast<int32_t>(s);
  std::vector<unsigned char> A(s), B(s), M(s);
  if (!read_first_chunk(f, A.data(), plan)) return false;
  const int first_passes = plan.n == 1 ? 3 : 2;
  for (int pass = 0; pass < first_passes; ++pass) {
    if (!kbytmix1(L, A.data(), B.data())) return fail("Unknown Error in Hashing");
    A.swap(B);
  }
  // keyed_blocks expects the first block's result in M. For a single block this is already the
  // final value.
  M.swap(A);
  if (!keyed_blocks(f, plan, A, B, M, 2)) return false;
  std::memcpy(out, M.data(), s);
  return true;
}

// H1 = develop_b with 2 rounds (three times for a single block); every later
// block is k_develop_b under the previous result with c rounds.
bool vorta_3_blocks(std::FILE* f, const block_plan& plan, unsigned char* out) {
  const uint32_t s = plan.size;
  const int32_t L = static_cast<int32_t>(s);
  // There is no scratch buffer as in nzjab_blocks, because develop_b and k_develop_b change A in
  // place.
  std::vector<unsigned char> A(s), M(s);
  if (!read_first_chunk(f, A.data(), plan)) return false;
  if (plan.n == 1) {
    for (int pass = 0; pass < 3; ++pass)
      if (!develop_b(A.data(), L, 2)) return fail("Unknown Error 1 in Hashing Vorta_3");
  } else if (!develop_b(A.data(), L, 2)) {
    return fail("Unknown Error 2 in Hashing Vorta_3");
  }
  M.swap(A);
  for (unsigned long long k = 2; k <= plan.n; ++k) {
    if (!read_full_block(f, A.data(), s)) return false;
    // M, the previous result, is the key; the last block runs with 3 rounds and the ones before it
    // with 2.
    if (!k_develop_b(A.data(), L, M.data(), L, k == plan.n ? 3 : 2))
      return fail("Unknown Error 3 in Hashing Vorta_3");
    M.swap(A);
  }
  std::memcpy(out, M.data(), s);
  return true;
}

// Shared frame of the two oldest hashes: it opens the file, plans the blocks and stores the
// number, while nzjab chooses the block function. Apart from the dummy for an empty remainder,
// result is set only after the whole file was hashed, so an error leaves it as it was.
bool first_generation(longnumber& result, const wxString& file_name, int32_t block_size,
                      unsigned char verbose, int32_t skip, bool nzjab) {
  file_ptr f(ward::open_file(file_name, "rb"));
  const long long left = open_and_skip(f.get(), skip, verbose != 0, false);
  if (left < 0) return false;
  if (left == 0) {
    warn_empty(verbose != 0);
    set_empty_file_value(result);
    return false;
  }
  // The size is signed here, so this test also stops negative values before the cast to uint32_t
  // would make them huge.
  if (block_size < 2) return fail("illegal block size in hashing");
  const uint32_t s = static_cast<uint32_t>(block_size);
  const block_plan plan(static_cast<unsigned long long>(left), s);
  if (plan.n == 1 && verbose) {
    if (nzjab)
      info_box("warning!!\n File is too small!!\npadding necessary");
    else
      show_message(tr("warning!!\n File is too small!!\npadding necessary"), 3);
  }
  std::vector<unsigned char> out(s);
  if (!(nzjab ? nzjab_blocks(f.get(), plan, out.data()) : vorta_3_blocks(f.get(), plan, out.data())))
    return false;
  set_hash_result(result, out.data(), s);
  return true;
}

}  // namespace

bool get_lonu_hash_nzjab_6_2(longnumber& result, const wxString& file_name, int32_t block_size,
                             unsigned char verbose, int32_t skip) {
  return first_generation(result, file_name, block_size, verbose, skip, true);
}

bool get_lonu_hash_vorta_3(longnumber& result, const wxString& file_name, int32_t block_size,
                           unsigned char verbose, int32_t skip) {
  return first_generation(result, file_name, block_size, verbose, skip, false);
}

// Not interchangeable with get_lonu_hash_nzjab_6_2: the first block uses kbytmix_n, and each stage
// has one pass more, 4 for a single block, otherwise 3, then 3 per later block and 4 for the last.
// It takes no skip, and an empty file is an error without a dummy value.
bool get_lonu_hash_nzjab_6_2_old(const wxString& file_name, longnumber& result,
                                 int32_t block_size) {
  file_ptr f(ward::open_file(file_name, "rb"));
  if (!f) return fail("Document \n not opened error");
  const long long length = open_length(f.get());
  if (length <= 0) return fail("Error reading File 8-O");
  if (block_size < 2) return fail("illegal block size in hashing");
  const uint32_t s = static_cast<uint32_t>(block_size);
  const int32_t L = block_size;
  const block_plan plan(static_cast<unsigned long long>(length), s);
  if (plan.n == 1) show_message(tr("warning!!\n File is too small!!\npadding necessary"), 4);
  std::vector<unsigned char> A(s), B(s), M(s);
  if (!read_first_chunk(f.get(), A.data(), plan)) return false;
  const int first_passes = plan.n == 1 ? 4 : 3;
  for (int pass = 0; pass < first_passes; ++pass) {
    if (!kbytmix_n(L, A.data(), B.data(), 1)) return fail("Unknown Error in Hashing");
    A.swap(B);
  }
  M.swap(A);
  if (!keyed_blocks(f.get(), plan, A, B, M, 3)) return false;
  // Only the bytes are set; the recount and the four spare bytes that set_hash_result adds are
  // left out here.
  result.set_bytes(M.data(), s);
  return true;
}

// Hashes the whole file in 65-byte blocks and returns the value as decimal text. For 100 bytes the
// plan is n = 2, z = 30 and first = 35: the padded first chunk gets 3 passes, and the second block
// gets 4 keyed ones.
bool get_lonu_hash_state65(wxString& text, const wxString& file_name, int32_t prefix,
                           unsigned char verbose) {
  constexpr uint32_t s = 65;
  file_ptr f(ward::open_file(file_name, "rb"));
  if (!f) {
    if (verbose) info_box("plainfile \n not opened error");
    return false;
  }
  const long long length = open_length(f.get());
  // An unknown length of -1 is handled like an empty file. text then holds the dummy sentence, so
  // the return value has to be checked before text is used as a hash.
  if (length <= 0) {
    warn_empty(verbose != 0);
    text = tr("Empty File. Inserting dummy value for empty file. This is a very short value "
              "compared to the regular value!");
    return false;
  }
  const block_plan plan(static_cast<unsigned long long>(length), s);
  if (plan.n == 1 && verbose) info_box("warning!!\n File is too small!!\npadding necessary");
  state65 a{}, b{}, m{};
  unsigned char buf[s];
  // A block maps to a state as 64 body bytes plus the last byte in extra; from_state is the exact
  // reverse, so nothing is lost on the way.
  auto to_state = [](const unsigned char* p, state65& st) {
    std::memcpy(st.body, p, 64);
    st.extra = p[64];
  };
  auto from_state = [](const state65& st, unsigned char* p) {
    std::memcpy(p, st.body, 64);
    p[64] = st.extra;
  };
  if (!read_first_chunk(f.get(), buf, plan)) return false;
  to_state(buf, a);
  const int first_passes = plan.n == 1 ? 4 : 3;
  for (int pass = 0; pass < first_passes; ++pass) {
    // develop writes its output to b, which is copied back so that the next pass continues from
    // it.
    a.develop(b);
    a = b;
  }
  m = a;
  unsigned char key[s], x[s], y[s];
  for (unsigned long long k = 2; k <= plan.n; ++k) {
    if (!read_full_block(f.get(), x, s)) return false;
    // kbytmixx_keyed works on plain bytes, so the previous result is unpacked into key once per
    // block and stays fixed for its passes.
    from_state(m, key);
    const int c = k == plan.n ? 4 : 3;
    for (int i = 0; i < c; ++i) {
      if (!kbytmixx_keyed(65, x, y, 65, key, 2)) return fail("Unknown Error in Hashing");
      std::memcpy(x, y, s);
    }
    to_state(x, m);
  }
  from_state(m, buf);
  longnumber value;
  value.set_bytes(buf, s);
  std::wstring decimal;
  value.to_decimal_b(decimal);
  text = wxString(decimal.c_str());
  // Only the value 1 adds the label; any other prefix leaves the bare decimal number.
  if (prefix == 1) text = tr("s_65: ") + text;
  return true;
}
