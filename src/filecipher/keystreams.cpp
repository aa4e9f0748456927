// Keystream generators of the counter, light, Threefish and chimera engines.
//
// Counter block n is the secret initial value V with n + 1 added to its first
// 64-bit little-endian word (mod 2^64, no carry into byte 8); V itself is
// never a counter, since its enciphered form is stored (for Threefish that
// form would otherwise be keystream block 0, in the clear).
//  - counter and light: keystream block n = k_develop_v4 over counter block n
//    (block length L = block argument) with the cipher key as tail (the light
//    stream: a develop_o expansion of it); V is stored enciphered by the
//    Feistel network of the family member under the same key.
//    Cost per block: one key development over L + key length bytes.
//  - threefish: keystream block n = Threefish-1024 of counter block n (128
//    bytes) under key and tweak from a 144-byte expansion of the cipher key;
//    V is stored Threefish-enciphered.
//  - chimera: 1024-byte blocks; block n = the eight Threefish blocks of
//    counters 8n .. 8n+7 over V[0..128) XOR dev_vlight_f(counter block n of
//    V); V (1024 bytes) is stored enciphered by the Feistel network of
//    "chimera".
// Every keystream block depends only on V, the key and its index, so the
// blocks of one fill are split into contiguous ranges over up to four
// workers (range_workers), and the chunks of a file are worked on several
// threads at once; any worker count gives the same bytes.
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

#include <wx/thread.h>

#include "bytmix/bytmix.h"
#include "common/random_source.h"
#include "common/secure.h"
#include "filecipher/filecipher_internal.h"
#include "hashes/threefish.h"

namespace ward::fc {

namespace {

constexpr int32_t max_stream_block = 16384;
constexpr int32_t iv_feistel_rounds = 4;  // deciphered with 256 - 4 = 252
constexpr int32_t light_iv_develop_rounds = 2;

// The 144-byte Threefish buffer: key words from bytes 0..127, tweak from
// bytes 128..143 (expansion by develop_o, 3 rounds, 5 paths, mode 2).
bool threefish_record(const unsigned char* key, int32_t keylen, threefish_key& rec) {
  secret_bytes buf;
  if (!take_expanded(bytmixmalloc_o(keylen, key, 3, 5, 144, 2), 144, buf)) return false;
  uint64_t words[18];
  for (int i = 0; i < 18; ++i) {
    uint64_t w = 0;
    for (int b = 7; b >= 0; --b) w = (w << 8) | buf.data()[8 * i + b];
    words[i] = w;
  }
  threefish_set_key(&rec, 1024, words, words + 16);
  wipe(words, sizeof words);
  return true;
}

void load_words(const unsigned char* p, uint64_t* w, int n) {
  for (int i = 0; i < n; ++i) {
    uint64_t v = 0;
    for (int b = 7; b >= 0; --b) v = (v << 8) | p[8 * i + b];
    w[i] = v;
  }
}

void store_words(const uint64_t* w, unsigned char* p, int n) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  std::memcpy(p, w, 8 * static_cast<std::size_t>(n));
#else
  for (int i = 0; i < n; ++i)
    for (int b = 0; b < 8; ++b) p[8 * i + b] = static_cast<unsigned char>(w[i] >> (8 * b));
#endif
}

// out[i] = in[i] ^ k[i] for i < n (in and out the same or apart).
inline void xor_to(unsigned char* out, const unsigned char* in, const unsigned char* k,
                   std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(in[i] ^ k[i]);
}

// ---------------------------------------------------------------------------

// Contiguous ranges of one fill on n - 1 persistent joinable workers and the
// calling thread (which takes the last range).  The workers start at the
// first fill that has work for them and are joined when the keystream ends;
// a worker that cannot start leaves its range to the calling thread.
class range_workers {
 public:
  // range(first, count, at): blocks first .. first + count - 1 into block
  // position at of the output; false on failure.
  using range_fn = std::function<bool(uint64_t first, std::size_t count, std::size_t at)>;

  explicit range_workers(int n) : n_(static_cast<std::size_t>(std::max(1, std::min(4, n)))) {}
  range_workers(const range_workers&) = delete;
  range_workers& operator=(const range_workers&) = delete;
  ~range_workers() {
    {
      std::lock_guard<std::mutex> hold(m_);
      stop_ = true;
    }
    go_.notify_all();
    for (auto& t : threads_) t->Wait();
  }

  int count() const { return static_cast<int>(n_); }

  bool run(uint64_t first, std::size_t count, const range_fn& range) {
    const std::size_t w = std::min(n_, count);
    if (w <= 1) return range(first, count, 0);
    start(w - 1);
    const std::size_t per = count / w, extra = count % w;
    std::size_t at = 0;
    {
      std::lock_guard<std::mutex> hold(m_);
      fn_ = &range;
      for (std::size_t i = 0; i + 1 < w; ++i) {
        const std::size_t n = per + (i < extra ? 1 : 0);
        slots_[i] = slot{first + at, n, at, i < threads_.size(), true};
        at += n;
      }
      pending_ = std::min(w - 1, threads_.size());
      ++generation_;
    }
    go_.notify_all();
    // Ranges without a worker, then the last range, here.
    bool ok = true;
    for (std::size_t i = threads_.size(); i + 1 < w; ++i)
      ok = range(slots_[i].first, slots_[i].count, slots_[i].at) && ok;
    ok = range(first + at, count - at, at) && ok;
    std::unique_lock<std::mutex> hold(m_);
    done_.wait(hold, [&] { return pending_ == 0; });
    for (std::size_t i = 0; i + 1 < w && i < threads_.size(); ++i) ok = ok && slots_[i].ok;
    fn_ = nullptr;
    return ok;
  }

 private:
  struct slot {
    uint64_t first;
    std::size_t count, at;
    bool busy, ok;
  };

  // Workers up to `want` (fewer when the system refuses a thread).
  void start(std::size_t want) {
    while (threads_.size() < want && !refused_) {
      const std::size_t i = threads_.size();
      auto t = std::make_unique<job_thread>([this, i] { work(i); });
      if (t->Create() != wxTHREAD_NO_ERROR || t->Run() != wxTHREAD_NO_ERROR) {
        refused_ = true;
        break;
      }
      threads_.push_back(std::move(t));
    }
  }

  void work(std::size_t i) {
    unsigned seen = 0;
    std::unique_lock<std::mutex> hold(m_);
    for (;;) {
      go_.wait(hold, [&] { return stop_ || (generation_ != seen && slots_[i].busy); });
      if (stop_) return;
      seen = generation_;
      const slot s = slots_[i];
      const range_fn* fn = fn_;
      hold.unlock();
      const bool ok = (*fn)(s.first, s.count, s.at);
      hold.lock();
      slots_[i].ok = ok;
      slots_[i].busy = false;
      if (--pending_ == 0) done_.notify_one();
    }
  }

  const std::size_t n_;
  std::mutex m_;
  std::condition_variable go_, done_;
  slot slots_[3] = {};
  std::vector<std::unique_ptr<job_thread>> threads_;
  const range_fn* fn_ = nullptr;
  std::size_t pending_ = 0;
  unsigned generation_ = 0;
  bool stop_ = false, refused_ = false;
};

// A keystream whose blocks are computed by ranges (fill_range): on the
// workers for a fill, on the calling thread for xor_at.
class ranged_stream : public keystream {
 public:
  explicit ranged_stream(int workers) : workers_(workers) {}

  // Blocks [first, first + count) into out, on the thread that calls it.
  virtual bool fill_range(uint64_t first, std::size_t count, unsigned char* out) const = 0;

  bool fill(uint64_t first, std::size_t count, unsigned char* out) override {
    const std::size_t B = block_size();
    return workers_.run(first, count, [&](uint64_t f, std::size_t n, std::size_t at) {
      return fill_range(f, n, out + at * B);
    });
  }

  // A batch of whole blocks at a time into a small buffer, XORed with the
  // data under them.
  bool xor_at(uint64_t pos, const unsigned char* in, unsigned char* out,
              std::size_t n) const override {
    const std::size_t B = block_size(), batch = std::max<std::size_t>(1, (64u << 10) / B);
    std::vector<unsigned char> ks(batch * B);
    uint64_t blk = pos / B;
    std::size_t off = static_cast<std::size_t>(pos % B), done = 0;
    bool ok = true;
    while (done < n) {
      const std::size_t count = std::min(batch, (off + (n - done) + B - 1) / B);
      if (!fill_range(blk, count, ks.data())) {
        ok = false;
        break;
      }
      const std::size_t take = std::min(n - done, count * B - off);
      xor_to(out + done, in + done, ks.data() + off, take);
      done += take;
      blk += count;
      off = 0;
    }
    wipe(ks.data(), ks.size());
    return ok;
  }

  int workers() const override { return workers_.count(); }

 private:
  range_workers workers_;
};

// ---------------------------------------------------------------------------

class develop_stream : public ranged_stream {
 public:
  develop_stream(const unsigned char* key, int32_t keylen, int32_t L, int32_t s, int32_t r_iv,
                 int32_t r, uint32_t number, const char* family, int workers)
      : ranged_stream(workers), key_(key, keylen), L_(L), s_(s), r_iv_(r_iv), r_(r), number_(number),
        family_(wxString::FromAscii(family)), iv_(L) {}

  std::size_t block_size() const override { return L_; }
  std::size_t stored_size() const override { return L_; }

  bool seal(unsigned char* stored) override {
    ward::random_bytes(iv_.data(), L_);
    return dofeistel_named(L_, klen(), iv_.data(), stored, key_.data(), s_, r_iv_, family_) == 1;
  }

  bool open(const unsigned char* stored) override {
    return dofeistel_named(L_, klen(), stored, iv_.data(), key_.data(), 256 - s_, r_iv_,
                           family_) == 1;
  }

  bool fill_range(uint64_t first, std::size_t count, unsigned char* out) const override {
    bool ok = true;
    for (std::size_t i = 0; i < count; ++i) {
      unsigned char* blk = out + i * L_;
      std::memcpy(blk, iv_.data(), L_);
      add_counter(blk, first + i + 1);
      if (k_develop_v4(L_, blk, 0, nullptr, klen(), key_.data(), r_, number_) != 1) ok = false;
    }
    return ok;
  }

 private:
  int32_t klen() const { return static_cast<int32_t>(key_.size()); }

  secret_bytes key_;
  int32_t L_, s_, r_iv_, r_;
  uint32_t number_;
  wxString family_;
  secret_bytes iv_;
};

// ---------------------------------------------------------------------------

class threefish_stream : public ranged_stream {
 public:
  threefish_stream(const threefish_key& rec, int workers) : ranged_stream(workers), rec_(rec) {}
  ~threefish_stream() override {
    wipe(&rec_, sizeof rec_);
    wipe(iv_, sizeof iv_);
  }
  std::size_t block_size() const override { return 128; }
  std::size_t stored_size() const override { return 128; }

  bool seal(unsigned char* stored) override {
    unsigned char v[128];
    ward::random_bytes(v, 128);
    load_words(v, iv_, 16);
    threefish_encrypt_bytes(&rec_, v, stored);
    wipe(v, sizeof v);
    return true;
  }

  bool open(const unsigned char* stored) override {
    unsigned char v[128];
    threefish_decrypt_bytes(&rec_, stored, v);
    load_words(v, iv_, 16);
    wipe(v, sizeof v);
    return true;
  }

  bool fill_range(uint64_t first, std::size_t count, unsigned char* out) const override {
    uint64_t c[16], k[16];
    std::memcpy(c, iv_, sizeof c);
    for (std::size_t i = 0; i < count; ++i) {
      c[0] = iv_[0] + first + i + 1;
      threefish1024_encrypt(&rec_, c, k);
      store_words(k, out + 128 * i, 16);
    }
    wipe(k, sizeof k);
    wipe(c, sizeof c);
    return true;
  }

  // Block by block straight into the output: one block of keystream at a
  // time on the stack, wiped once at the end.
  bool xor_at(uint64_t pos, const unsigned char* in, unsigned char* out,
              std::size_t n) const override {
    uint64_t c[16], k[16];
    unsigned char kb[128];
    std::memcpy(c, iv_, sizeof c);
    uint64_t blk = pos / 128;
    std::size_t off = static_cast<std::size_t>(pos % 128);
    for (std::size_t done = 0; done < n; ++blk, off = 0) {
      c[0] = iv_[0] + blk + 1;
      threefish1024_encrypt(&rec_, c, k);
      store_words(k, kb, 16);
      const std::size_t take = std::min(n - done, 128 - off);
      xor_to(out + done, in + done, kb + off, take);
      done += take;
    }
    wipe(kb, sizeof kb);
    wipe(k, sizeof k);
    wipe(c, sizeof c);
    return true;
  }

 protected:
  threefish_key rec_;
  uint64_t iv_[16] = {};
};

class chimera_stream : public ranged_stream {
 public:
  chimera_stream(const threefish_key& rec, const unsigned char* key, int32_t keylen, int workers)
      : ranged_stream(workers), tf_(rec, 1), key_(key, keylen), v_(1024) {}
  std::size_t block_size() const override { return 1024; }
  std::size_t stored_size() const override { return 1024; }

  bool seal(unsigned char* stored) override {
    ward::random_bytes(v_.data(), 1024);
    return dofeistel_named(1024, klen(), v_.data(), stored, key_.data(), iv_feistel_rounds,
                           light_iv_develop_rounds, wxT("chimera")) == 1 &&
           tf_.open_plain(v_.data());
  }

  bool open(const unsigned char* stored) override {
    return dofeistel_named(1024, klen(), stored, v_.data(), key_.data(),
                           256 - iv_feistel_rounds, light_iv_develop_rounds,
                           wxT("chimera")) == 1 &&
           tf_.open_plain(v_.data());
  }

  bool fill_range(uint64_t first, std::size_t count, unsigned char* out) const override {
    unsigned char light[1024];
    for (std::size_t i = 0; i < count; ++i) {
      unsigned char* blk = out + 1024 * i;
      tf_.fill_range(8 * (first + i), 8, blk);
      std::memcpy(light, v_.data(), 1024);
      add_counter(light, first + i + 1);
      if (dev_vlight_f(light, 1024, 1) != 1) {
        wipe(light, sizeof light);
        return false;
      }
      xor_into(blk, light, 1024);
    }
    wipe(light, sizeof light);
    return true;
  }

 private:
  // The Threefish half with its counter taken from V[0..128) as it stands.
  class tf_half : public threefish_stream {
   public:
    using threefish_stream::threefish_stream;
    bool open_plain(const unsigned char* v) {
      load_words(v, iv_, 16);
      return true;
    }
  };

  int32_t klen() const { return static_cast<int32_t>(key_.size()); }

  tf_half tf_;
  secret_bytes key_;
  secret_bytes v_;
};

}  // namespace

std::unique_ptr<keystream> make_keystream(const cipher_entry& e, const unsigned char* key,
                                          int32_t keylen, const engine_params& p,
                                          cipher_status& status) {
  status = cipher_status::bad_params;
  if (!key || keylen < 1) return nullptr;
  ensure_threads_ready();
  const int workers = std::max(1, std::min(4, p.workers));
  switch (e.kind) {
    case engine_kind::counter:
    case engine_kind::light: {
      int32_t L = p.block_arg;
      if (L < 32 || L > max_stream_block || L % 2) return nullptr;
      uint32_t number = algo_number(wxString::FromAscii(e.family));
      if (number > 16) return nullptr;
      if (e.kind == engine_kind::light) {
        // dev_vlight_x lets the last tail bytes reach only part of its output;
        // the light stream therefore works with a develop_o expansion of the
        // key in which every key byte reaches every byte.
        int32_t n = std::max<int32_t>(keylen, 32);
        secret_bytes spread;
        if (!take_expanded(bytmixmalloc_o(keylen, key, 3, 3, n, 2), n, spread)) {
          status = cipher_status::failed;
          return nullptr;
        }
        return std::make_unique<develop_stream>(spread.data(), n, L, iv_feistel_rounds,
                                                light_iv_develop_rounds, 1, number, e.family, 1);
      }
      int32_t s = static_cast<signed char>(p.rounds & 0xff);
      if (s < 1 || p.round_param < 1 || p.round_param > 64) return nullptr;
      // Number 10 develops its four lanes on threads of its own; 13 gives the
      // same bytes without them, which suits blocks already on workers.
      uint32_t kdev = number == 10 ? 13 : number;
      return std::make_unique<develop_stream>(key, keylen, L, s, p.round_param, p.round_param,
                                              kdev, e.family, workers);
    }
    case engine_kind::threefish:
    case engine_kind::chimera: {
      threefish_key rec;
      if (!threefish_record(key, keylen, rec)) {
        status = cipher_status::failed;
        return nullptr;
      }
      std::unique_ptr<keystream> ks;
      if (e.kind == engine_kind::threefish)
        ks = std::make_unique<threefish_stream>(rec, workers);
      else
        ks = std::make_unique<chimera_stream>(rec, key, keylen, workers);
      wipe(&rec, sizeof rec);
      return ks;
    }
    default:
      return nullptr;
  }
}

}  // namespace ward::fc
