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
#include <algorithm>
#include <cstring>
#include <vector>

#include <wx/thread.h>

#include "bytmix/bytmix.h"
#include "hashes/threefish.h"
#include "randpool/randpool.h"
#include "common/secure.h"
#include "filecipher/filecipher_internal.h"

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
  for (int i = 0; i < n; ++i)
    for (int b = 0; b < 8; ++b) p[8 * i + b] = static_cast<unsigned char>(w[i] >> (8 * b));
}

// ---------------------------------------------------------------------------

class develop_stream : public keystream {
 public:
  develop_stream(const unsigned char* key, int32_t keylen, int32_t L, int32_t s, int32_t r_iv,
                 int32_t r, uint32_t number, const char* family, int workers)
      : key_(key, keylen), L_(L), s_(s), r_iv_(r_iv), r_(r), number_(number),
        family_(wxString::FromAscii(family)), workers_(workers), iv_(L) {}

  std::size_t block_size() const override { return L_; }
  std::size_t stored_size() const override { return L_; }

  bool seal(unsigned char* stored) override {
    randpool::get_bytes(global_pool, iv_.data(), L_);
    return dofeistel_named(L_, klen(), iv_.data(), stored, key_.data(), s_, r_iv_, family_) == 1;
  }

  bool open(const unsigned char* stored) override {
    return dofeistel_named(L_, klen(), stored, iv_.data(), key_.data(), 256 - s_, r_iv_,
                           family_) == 1;
  }

  bool fill(uint64_t first, std::size_t count, unsigned char* out) override;

  // Blocks [first, first + count) into out, on the calling thread.
  bool fill_range(uint64_t first, std::size_t count, unsigned char* out) const {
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
  int workers_;
  secret_bytes iv_;
};

// One range of keystream blocks on a joinable worker.
class kdev_range_thr : public wxThread {
 public:
  kdev_range_thr(const develop_stream* s, uint64_t first, std::size_t count, unsigned char* out)
      : wxThread(wxTHREAD_JOINABLE), s_(s), first_(first), count_(count), out_(out) {}
  bool result = false;

 protected:
  ExitCode Entry() override {
    result = s_->fill_range(first_, count_, out_);
    return nullptr;
  }

 private:
  const develop_stream* s_;
  uint64_t first_;
  std::size_t count_;
  unsigned char* out_;
};

bool develop_stream::fill(uint64_t first, std::size_t count, unsigned char* out) {
  std::size_t w = std::min<std::size_t>(static_cast<std::size_t>(workers_), count);
  if (w <= 1) return fill_range(first, count, out);
  // Contiguous ranges; the calling thread takes the last one.
  std::vector<std::unique_ptr<kdev_range_thr>> started;
  std::size_t per = count / w, extra = count % w, at = 0;
  bool ok = true;
  for (std::size_t i = 0; i < w; ++i) {
    std::size_t n = per + (i < extra ? 1 : 0);
    if (i + 1 == w) {
      ok = fill_range(first + at, n, out + at * L_) && ok;
      break;
    }
    auto t = std::make_unique<kdev_range_thr>(this, first + at, n, out + at * L_);
    if (t->Create() == wxTHREAD_NO_ERROR && t->Run() == wxTHREAD_NO_ERROR)
      started.push_back(std::move(t));
    else
      ok = fill_range(first + at, n, out + at * L_) && ok;  // same bytes, here
    at += n;
  }
  for (auto& t : started) {
    t->Wait();
    ok = ok && t->result;
  }
  return ok;
}

// ---------------------------------------------------------------------------

class threefish_stream : public keystream {
 public:
  explicit threefish_stream(const threefish_key& rec) : rec_(rec) {}
  ~threefish_stream() override {
    wipe(&rec_, sizeof rec_);
    wipe(iv_, sizeof iv_);
  }
  std::size_t block_size() const override { return 128; }
  std::size_t stored_size() const override { return 128; }

  bool seal(unsigned char* stored) override {
    unsigned char v[128];
    randpool::get_bytes(global_pool, v, 128);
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

  bool fill(uint64_t first, std::size_t count, unsigned char* out) override {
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

 protected:
  threefish_key rec_;
  uint64_t iv_[16] = {};
};

class chimera_stream : public keystream {
 public:
  chimera_stream(const threefish_key& rec, const unsigned char* key, int32_t keylen)
      : tf_(rec), key_(key, keylen), v_(1024) {}
  std::size_t block_size() const override { return 1024; }
  std::size_t stored_size() const override { return 1024; }

  bool seal(unsigned char* stored) override {
    randpool::get_bytes(global_pool, v_.data(), 1024);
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

  bool fill(uint64_t first, std::size_t count, unsigned char* out) override {
    unsigned char light[1024];
    for (std::size_t i = 0; i < count; ++i) {
      unsigned char* blk = out + 1024 * i;
      tf_.fill(8 * (first + i), 8, blk);
      std::memcpy(light, v_.data(), 1024);
      add_counter(light, first + i + 1);
      if (dev_vlight_f(light, 1024, 1) != 1) return false;
      for (int j = 0; j < 1024; ++j) blk[j] ^= light[j];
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
      int workers = std::max(1, std::min(4, p.workers));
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
        ks = std::make_unique<threefish_stream>(rec);
      else
        ks = std::make_unique<chimera_stream>(rec, key, keylen);
      wipe(&rec, sizeof rec);
      return ks;
    }
    default:
      return nullptr;
  }
}

}  // namespace ward::fc
