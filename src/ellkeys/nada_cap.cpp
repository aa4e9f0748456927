// NADA cap keys, the cap keystream and cap removal (docs/formats.md,
// "NADA cap keys").
//
//   intrinsic cap key = develop_mix_twice(5) of "nada_cap_i-1" | u32 |x| | x | u32 |y| | y,
//                       cut to the cap key length (x, y significant bytes of
//                       the recipient's point)
//   extrinsic cap key = kyprep (legacy) or kyprep_long of the cap word with the
//                       first 256 salt bytes, factor and domain as given
//   counter start     = co_develop_ln2_b(counter, cap key; 2 rounds, 3 lanes,
//                       key byte 1) over the counter's first counter_len bytes
//   keystream block n = k_develop_v4_memblo(512, counter after its n-th
//                       increment, key = cap key, 2 rounds, function 13)
#include <cstring>
#include <vector>

#include "bytmix/bytmix.h"
#include "bytmix/lonu_mix.h"
#include "common/files.h"
#include "common/messages.h"
#include "common/secure.h"
#include "ellkeys/ell_keys.h"
#include "elliptic/elliptic_internal.h"
#include "ellkeys/kyprep.h"
#include "ellkeys/nada_cap.h"

using namespace ward::ellkeys_detail;

namespace {

// Grows a short counter buffer to counter_len, then develops those bytes in place under the cap
// key. The result depends on both the old counter bytes and the key, so the cap key must be final
// before this is called.
bool develop_counter(longnumber& counter, uint32_t counter_len, const longnumber& cap_key,
                     uint32_t key_len) {
  if (counter.alloc < counter_len && !counter.resize(counter_len, 0)) {
    show_message(tr("Alert!!\ncouldn't alloc buffer in cap_prep!\nAborting"), 15);
    return false;
  }
  secret_bytes key = fixed_bytes(cap_key, key_len);
  int ok = co_develop_ln2_b(counter.data, (int32_t)counter_len, key.data(), (int32_t)key.size(),
                            2, 3, 1);
  key.clear();
  // The development wrote straight into data, so the cached byte count is dropped and taken anew
  // before the counter is used as a number.
  counter.counted = 0;
  counter.recount_always();
  if (!ok) {
    show_message(tr("Alert!!\ncouldn't develop counter in cap_prep!\nAborting"), 15);
    return false;
  }
  return true;
}

// The cap key as a number of exactly len bytes (two zero bytes above).
void set_cap_key(longnumber& cap_key, const longnumber& src, uint32_t len) {
  // A key with leading zero bytes still fills len bytes; for len = 512 the buffer becomes 514
  // bytes, the top two zero.
  secret_bytes b = fixed_bytes(src, len);
  b.push_back(0);
  b.push_back(0);
  cap_key.lock_memory();
  set_number(cap_key, b);
}

}  // namespace

bool cap_prep_pubkey(const ell_pubkey& key, longnumber& counter, uint32_t counter_len,
                     longnumber& cap_key, uint32_t cap_key_len_bytes) {
  secret_bytes M;
  put_text(M, "nada_cap_i-1");
  secret_bytes x = sig_bytes(key.q.x), y = sig_bytes(key.q.y);
  // The lengths keep the border between x and y unambiguous: without them a 1-byte x with a 2-byte
  // y could give the same input as a 2-byte x with a 1-byte y.
  put_u32(M, (uint32_t)x.size());
  put_bytes(M, x);
  put_u32(M, (uint32_t)y.size());
  put_bytes(M, y);
  longnumber t;
  t.lock_memory();
  set_number(t, M);
  M.clear();
  // A zero key length is refused before any development and shares the message of a failed one.
  if (cap_key_len_bytes == 0 || !t.develop_mix_twice(5, nullptr, cap_key_len_bytes, 0, 0)) {
    show_message(tr("Alert!!\ncouldn't develop counter in cap_prep!\nAborting"), 15);
    return false;
  }
  set_cap_key(cap_key, t, cap_key_len_bytes);
  t.wipe();
  return develop_counter(counter, counter_len, cap_key, cap_key_len_bytes);
}

// The stretching bounds the inputs: kyprep and kyprep_long refuse a key length outside 5 to 2000
// or a factor outside 0 to 800 with their own message, and the one below follows it.
bool cap_prep_stretched(const wxString& word, const longnumber& salt, longnumber& counter,
                        uint32_t counter_len, longnumber& cap_key, const ell_domain& dom,
                        int32_t factor, uint32_t cap_key_len_bytes, int legacy) {
  // The salt enters as exactly its first 256 bytes, however it is held.
  longnumber S;
  // The stretching takes in the salt's allocated length and each allocated byte, so the same salt
  // held in a 258-byte buffer would otherwise give another key.
  set_number(S, fixed_bytes(salt, cap_salt_len));
  longnumber k;
  k.lock_memory();
  bool ok = legacy ? kyprep(k, word, &S, &dom, factor, (int32_t)cap_key_len_bytes, 1)
                   : kyprep_long(k, word, &S, &dom, factor, (int32_t)cap_key_len_bytes, 0);
  if (!ok) {
    show_message(legacy ? tr("Alert!!\nlegacy keyprep for cap failed!\nAborting")
                        : tr("Alert!!\nkeyprep_long  for cap failed!\nAborting"),
                 15);
    return false;
  }
  // The stretched number may sit in a buffer a few bytes longer than asked for; set_cap_key brings
  // it to the same form as the intrinsic key.
  set_cap_key(cap_key, k, cap_key_len_bytes);
  k.wipe();
  return develop_counter(counter, counter_len, cap_key, cap_key_len_bytes);
}

// pos_ starts at the end of the block, so the first next() makes a block before it hands out a
// byte. Counter and cap key are held by reference and must outlive the stream.
cap_keystream::cap_keystream(longnumber& counter, const longnumber& cap_key)
    : counter_(counter), key_(cap_key), pos_(cap_counter_len) {
  std::memset(block_, 0, sizeof block_);
}

cap_keystream::~cap_keystream() { ward::wipe(block_, sizeof block_); }

// The counter is incremented before its bytes are taken, so the prepared start value itself yields
// no block. The development runs on the copy in block_; counter_ changes only by the increment,
// and block n therefore depends on the start plus n, not on the block before.
bool cap_keystream::refill() {
  counter_.increment();
  secret_bytes c = fixed_bytes(counter_, cap_counter_len);
  std::memcpy(block_, c.data(), cap_counter_len);
  c.clear();
  secret_bytes key = fixed_bytes(key_, cap_key_len);
  int ok = k_develop_v4_memblo((int32_t)cap_counter_len, block_, 0, nullptr, (int32_t)cap_key_len,
                               key.data(), 2, 13, nullptr);
  pos_ = 0;
  return ok != 0;
}

// Bytes 1 to 512 come from the first block; the request for byte 513 finds pos_ at 512 and makes
// the second.
bool cap_keystream::next(unsigned char& b) {
  if (pos_ >= cap_counter_len && !refill()) return false;
  b = block_[pos_++];
  return true;
}

// Reads the optional salt and the 512 counter bytes, prepares the keystream from them, and
// deciphers byte by byte until the end mark shows up. cap_len is set on success only; the failing
// exits leave it as the caller passed it.
int decap_file(const wxString& word, const wxString& capped_path, const wxString& snippet_path,
               const wxString& end_mark, const ell_point& recipient, uint32_t& cap_len,
               int verbose, int header_only, int legacy) {
  // An empty mark would match after the first byte. The limit of 50 counts characters, while the
  // search below compares UTF-8 bytes.
  if (end_mark.empty() || end_mark.length() > 50) {
    show_message(tr("error, end mark missing or too long\nAborting"), 5);
    return 0;
  }
  std::FILE* in = ward::open_file(capped_path, "rb");
  if (!in) {
    show_message(tr("could not open capped file\nAborting"), 5);
    return 0;
  }
  // This exact word selects the recipient's point, so it cannot serve as a cap word. An intrinsic
  // cap carries no salt, and its file begins with the counter bytes.
  const bool intrinsic = word == wxT("intrinsic");
  unsigned char salt_bytes[cap_salt_len];
  secret_bytes primer(cap_counter_len);
  bool ok = true;
  if (!intrinsic) ok = std::fread(salt_bytes, 1, cap_salt_len, in) == cap_salt_len;
  ok = ok && std::fread(primer.data(), 1, cap_counter_len, in) == cap_counter_len;
  if (!ok) {
    std::fclose(in);
    if (verbose) show_message(tr("Error, file to cap exhausted!\n end mark not encountered!"), 5);
    return 0;
  }
  longnumber counter, cap_key;
  counter.lock_memory();
  cap_key.lock_memory();
  set_number(counter, primer);
  if (intrinsic) {
    ell_pubkey key;
    key.q.assign(recipient);
    ok = cap_prep_pubkey(key, counter, cap_counter_len, cap_key, cap_key_len);
  } else {
    longnumber salt;
    salt.set_bytes(salt_bytes, cap_salt_len);
    ell_domain dom;
    dom.set_stretchdom_1024();
    // The domain and the 13 rounds both enter the derived key, so a cap made with other values
    // gives a different keystream and the mark is not found.
    ok = cap_prep_stretched(word, salt, counter, cap_counter_len, cap_key, dom, 13, cap_key_len,
                            legacy);
  }
  if (!ok) {
    std::fclose(in);
    return 0;
  }
  const std::string mark = std::string(end_mark.utf8_str().data());
  ward::atomic_file out(snippet_path);
  if (!out.ok()) {
    std::fclose(in);
    show_message(tr("could not open decap snippet\nAborting"), 5);
    return 0;
  }
  cap_keystream stream(counter, cap_key);
  std::string head;
  bool found = false;
  int c;
  // The size is tested before a byte is read, so a mark that ends exactly at byte 3000 is still
  // found and byte 3001 is not consumed.
  while (head.size() < decap_max_header && (c = std::fgetc(in)) != EOF) {
    unsigned char k;
    if (!stream.next(k)) {
      std::fclose(in);
      out.discard();
      show_message(tr("Alert, keydevelop failed for cap!"), 5);
      return 0;
    }
    head.push_back((char)((unsigned char)c ^ k));
    // Only the tail is compared, after each new byte, so the first occurrence of the mark ends the
    // loop and the mark stays part of head.
    if (head.size() >= mark.size() &&
        head.compare(head.size() - mark.size(), mark.size(), mark) == 0) {
      found = true;
      break;
    }
  }
  if (!found) {
    std::fclose(in);
    out.discard();
    ward::wipe(head);
    if (verbose) show_message(tr("Error, file to cap exhausted!\n end mark not encountered!"), 5);
    return 0;
  }
  // The header was read one byte at a time, so the file position now stands right behind the mark
  // and the copy below goes on from there without the keystream.
  bool written = out.write(head);
  if (written && !header_only) {
    char buf[65536];
    size_t n;
    while (written && (n = std::fread(buf, 1, sizeof buf, in)) > 0) written = out.write(buf, n);
    // fread gives 0 at the end of the file and on a read error alike; ferror tells them apart, so
    // a truncated copy is not committed.
    written = written && !std::ferror(in);
  }
  std::fclose(in);
  if (!written || !out.commit()) {
    show_message(tr("could not write decap snippet\nAborting"), 5);
    return 0;
  }
  // This is the offset in the capped file where the unchanged rest begins: with a 100-byte header
  // it is 256 + 512 + 100 = 868, or 612 for an intrinsic cap.
  cap_len = (intrinsic ? 0 : cap_salt_len) + cap_counter_len + (uint32_t)head.size();
  ward::wipe(head);
  if (verbose) show_message(tr("decapping successful :-)"), 2);
  return 1;
}
