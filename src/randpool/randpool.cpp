/*
 * Keeps a hidden state and hands out bytes from a buffer derived from it. Each source of entropy
 * (clock, system bytes, a file's hash, typed text) goes through mix_in, which ends in
 * develop_output to step the state and refill the buffer; next_byte then drains that buffer and
 * triggers the next refill. State, buffer, position and counter are shared under lock_. The
 * private helpers expect the caller to hold it, while public methods take it themselves. Because
 * std::mutex is not recursive, a method must not call another locking method while holding it.
 */
#include "randpool/randpool.h"

#include <cstring>
#include <ctime>

#include "bytmix/bytmix.h"
#include "common/builtin.h"
#include "common/clock.h"
#include "common/files.h"
#include "common/messages.h"
#include "common/random_source.h"
#include "common/responder.h"
#include "common/secure.h"
#include "hashes/lonu_hash.h"
#include "longnumber/longnumber.h"

randpool global_pool;

namespace {

using u8 = unsigned char;

// Keystream of the pool file: the key word and the file's nonce expanded to
// the pool's length.
bool file_keystream(const u8* nonce, u8* ks) {
  // The seed array leaves 64 bytes for the key word, so a longer one would overrun it once the 32
  // nonce bytes follow. The same nonce gives the same keystream, which is why load and save can
  // both use a plain XOR.
  const std::size_t klen = std::strlen(ward::builtin::key_word);
  u8 seed[64 + 32];
  std::memcpy(seed, ward::builtin::key_word, klen);
  std::memcpy(seed + klen, nonce, 32);
  u8* x = develop_l_malloc(static_cast<int32_t>(klen + 32), seed, 2, randpool::pool_size);
  ward::wipe(seed, sizeof seed);
  if (!x) return false;
  std::memcpy(ks, x, randpool::pool_size);
  ward::wipe_and_free(x, randpool::pool_size);
  return true;
}

}  // namespace

namespace ward {
void install_global_pool() {
  set_installed_random_source([](unsigned char* out, std::size_t n) {
    randpool::get_bytes(global_pool, out, n);
  });
}
}  // namespace ward

// The zero state is only a placeholder: out_len_ of 0 marks a pool that has produced nothing yet,
// and next_byte and reseed test it to seed from the system first.
randpool::randpool() {
  std::memset(state_, 0, sizeof state_);
  std::memset(out_, 0, sizeof out_);
}

randpool::~randpool() {
  ward::wipe(state_, sizeof state_);
  ward::wipe(out_, sizeof out_);
  counter_ = 0;
  pos_ = out_len_ = 0;
}

// One development: the counter goes into the state, the state is developed
// one way (two lanes), and the output buffer is a further one-way development
// of the new state, so handed-out bytes never show the state itself.
bool randpool::develop_output() {
  ++counter_;
  // The counter enters the first eight state bytes, lowest byte first: at 258 state_[0] is XORed
  // with 2, state_[1] with 1 and the other six with 0. The input to the development thus changes
  // even if a state should recur.
  for (int i = 0; i < 8; ++i) state_[i] ^= static_cast<u8>(counter_ >> (8 * i));
  if (!develop_ln2(state_, pool_size, 1, 2, 11, 1)) return false;
  std::memcpy(out_, state_, pool_size);
  if (!develop_l(out_, pool_size, 1, 2, 7, 0)) return false;
  out_len_ = pool_size;
  pos_ = 0;
  return true;
}

// Finishing with develop_output discards what was left of the old buffer, so the next byte drawn
// already depends on the new data.
bool randpool::mix_in(const u8* data, int32_t length) {
  if (!co_develop_ln2(state_, pool_size, data, length, 2, 2, 3)) return false;
  return develop_output();
}

// An unprimed pool that is asked for bytes (engines and tools run without
// the start-up sequence) seeds itself from the operating system.
void randpool::seed_from_os() {
  // This replaces the state instead of mixing into it, so it suits only a pool without output.
  // not_loaded stays 1, and ensure_ready will still load or prime later.
  u8 seed[pool_size];
  ward::os_random_bytes(seed, sizeof seed);
  std::memcpy(state_, seed, pool_size);
  ward::wipe(seed, sizeof seed);
  develop_output();
}

unsigned char randpool::next_byte() {
  if (out_len_ == 0) seed_from_os();
  u8 b = out_[pos_++];
  // With 2011 bytes in the buffer, the refill comes once pos_ reaches 2008, right after the byte
  // at index 2007 was taken. Refilling here, after the read, means the next call finds a fresh
  // buffer at position 0.
  if (pos_ >= out_len_ - 3) develop_output();
  return b;
}

unsigned char randpool::get_byte(randpool& pool) {
  unsigned char b = 0;
  get_bytes(pool, &b, 1);
  return b;
}

void randpool::get_bytes(randpool& pool, unsigned char* out, std::size_t n) {
  // When the scripted source supplies the bytes, the pool is neither locked nor advanced.
  if (ward::scripted_random(out, n)) return;
  std::lock_guard<std::mutex> hold(pool.lock_);
  for (std::size_t i = 0; i < n; ++i) out[i] = pool.next_byte();
}

void randpool::remix_time() {
  std::lock_guard<std::mutex> hold(lock_);
  int64_t t[3] = {static_cast<int64_t>(ward::now_seconds()), ward::current_clock().now_ms(),
                  static_cast<int64_t>(std::clock())};
  mix_in(reinterpret_cast<const u8*>(t), sizeof t);
}

bool randpool::load(const wxString& path) {
  if (ward::file_size(path) != file_size) return false;
  std::FILE* f = ward::open_file(path, "rb");
  if (!f) return false;
  u8 buf[file_size];
  bool ok = std::fread(buf, 1, file_size, f) == static_cast<size_t>(file_size);
  std::fclose(f);
  if (!ok) return false;
  u8 ks[pool_size];
  if (!file_keystream(buf, ks)) return false;
  std::lock_guard<std::mutex> hold(lock_);
  // XOR with the keystream undoes what save did. The nonce is the first 32 bytes of buf, so the
  // state starts at offset 32.
  for (int32_t i = 0; i < pool_size; ++i) state_[i] = buf[32 + i] ^ ks[i];
  ward::wipe(ks, sizeof ks);
  ward::wipe(buf, sizeof buf);
  // The file's key is built in, so its contents are no secret: fresh bytes
  // from the system make later draws unpredictable all the same.
  u8 fresh[64];
  ward::os_random_bytes(fresh, sizeof fresh);
  // Besides adding fresh bytes, this fills the output buffer. Without it out_len_ could still be
  // 0, and the first draw would overwrite the loaded state through seed_from_os.
  ok = mix_in(fresh, sizeof fresh);
  ward::wipe(fresh, sizeof fresh);
  if (ok) not_loaded = 0;
  return ok;
}

bool randpool::save(const wxString& path) {
  remix_time();
  u8 buf[file_size];
  u8 ks[pool_size];
  // The nonce is drawn before the lock below is taken, since get_bytes locks the pool itself. The
  // disk write likewise waits until the lock is released, so it does not hold up other draws.
  randpool::get_bytes(*this, buf, 32);  // nonce
  if (!file_keystream(buf, ks)) return false;
  {
    std::lock_guard<std::mutex> hold(lock_);
    for (int32_t i = 0; i < pool_size; ++i) buf[32 + i] = state_[i] ^ ks[i];
    // The saved state is never used again for output.
    develop_output();
  }
  ward::wipe(ks, sizeof ks);
  ward::atomic_file out(path);
  // The && chain reaches commit only after the whole buffer was written.
  bool ok = out.ok() && out.write(buf, sizeof buf) && out.commit();
  ward::wipe(buf, sizeof buf);
  return ok;
}

bool randpool::prime(const wxString& file, const wxString& text) {
  longnumber h;
  if (!get_lonu_hash(h, file, pool_size, wxT("Vorta_lb"), true, 0)) return false;
  wxScopedCharBuffer t = text.utf8_str();
  const std::size_t tlen = t.length();
  const std::size_t hlen = h.alloc;
  // The seed is laid out as hash, text, 64 system bytes and two 8-byte times. The text may be
  // empty; the other offsets follow from hlen and tlen, so a new part must change both the size
  // and the offsets behind it.
  std::vector<u8> seed(hlen + tlen + 64 + 16);
  std::memcpy(seed.data(), h.data, hlen);
  if (tlen) std::memcpy(seed.data() + hlen, t.data(), tlen);
  ward::os_random_bytes(seed.data() + hlen + tlen, 64);
  int64_t tm[2] = {static_cast<int64_t>(ward::now_seconds()), ward::current_clock().now_ms()};
  std::memcpy(seed.data() + hlen + tlen + 64, tm, sizeof tm);
  std::lock_guard<std::mutex> hold(lock_);
  // A new pool: its first state is the file's hash expanded over the pool.
  std::memset(state_, 0, sizeof state_);
  // The copy is capped at the pool's size, and a shorter hash leaves the zeros from the line above
  // in the remainder.
  std::memcpy(state_, h.data, std::min<std::size_t>(hlen, pool_size));
  bool ok = mix_in(seed.data(), static_cast<int32_t>(seed.size()));
  ward::wipe(seed);
  if (ok) not_loaded = 0;
  return ok;
}

bool randpool::reseed(const wxString& text) {
  wxScopedCharBuffer t = text.utf8_str();
  std::vector<u8> seed(t.length() + 64 + 16);
  if (t.length()) std::memcpy(seed.data(), t.data(), t.length());
  ward::os_random_bytes(seed.data() + t.length(), 64);
  int64_t tm[2] = {static_cast<int64_t>(ward::now_seconds()), ward::current_clock().now_ms()};
  std::memcpy(seed.data() + t.length() + 64, tm, sizeof tm);
  std::lock_guard<std::mutex> hold(lock_);
  // A pool without output would still hold its zero start state, so it gets system bytes before
  // the sentence is mixed in. Unlike prime, this keeps the existing state and leaves not_loaded
  // alone.
  if (out_len_ == 0) seed_from_os();
  bool ok = mix_in(seed.data(), static_cast<int32_t>(seed.size()));
  ward::wipe(seed);
  return ok;
}

bool randpool::fill_longnumber(longnumber& n, int32_t count) {
  if (count < 0) return false;
  // This may open dialogs and must run before any lock is taken, because load and prime lock the
  // pool themselves.
  if (not_loaded && !ensure_ready()) return false;
  if (!n.resize_nowarn(static_cast<uint32_t>(count))) return false;
  randpool::get_bytes(*this, n.data, static_cast<std::size_t>(count));
  n.counted = 0;
  n.recount(1);
  return true;
}

bool randpool::ensure_ready() {
  if (!not_loaded) return true;
  if (load(secrets_dir + wxT("/randpool.rnpl"))) return true;
  bool last_cancelled = false;
  // A cancelled file choice uses up one of the four attempts, just as a failed prime does.
  // last_cancelled reflects only the final round and merely picks the first closing message.
  for (int attempt = 0; attempt < 4; ++attempt) {
    show_message(tr("Random Pool needs secure initialisation for proper hatching!\n"
                   "Choose a file of your own (a photo, a document) as first seed,\n"
                   "then type some random characters."),
                 10);
    wxString file = ward::current_responder().choose_file(
        tr("Choose a file to prime random class"), wxString(), wxString(), wxT("*"), ward::fd_open | ward::fd_file_must_exist);
    last_cancelled = file.empty();
    if (last_cancelled) continue;
    wxString text;
    ask_input(tr("Type some random characters for the random pool:"), text, false);
    bool ok = prime(file, text);
    ward::wipe(text);
    if (ok) return true;
  }
  if (last_cancelled)
    show_message(tr("you didn't select a file!\nWardlight will be closing down"), 5);
  else
    show_message(tr("somehow everything failed \n-> surrender!"), 5);
  show_message(tr("no success after four attempts\nWardlight will be closing down"), 5);
  return false;
}
