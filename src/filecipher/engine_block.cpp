// The chained block engines: the family's Feistel network over blocks of
// B = 2 * half bytes, and AES-256 over 16-byte blocks.
//
// Body: IV (B random bytes, clear), then C_i = E(P_i XOR C_(i-1)) with C_0 = IV
// over the plaintext P = lead || data || pad:
//   lead = "si3:" <decimal data length> " " followed by random filler, the
//          lead rounded up to whole blocks with at least 16 filler bytes;
//   pad  = random bytes up to the next whole block (none when aligned).
// The reader deciphers the first blocks, reads the length text and checks
// that IV + lead + padded data is the body's length: a wrong key or a damaged
// body is refused before any plaintext is written.
#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <openssl/evp.h>

#include "bytmix/bytmix.h"
#include "common/cpus.h"
#include "common/random_source.h"
#include "common/secure.h"
#include "filecipher/filecipher_internal.h"

namespace ward::fc {

namespace {

constexpr int32_t min_half = 26;
constexpr int32_t max_half = 8192;
constexpr std::size_t filler_min = 16;
constexpr std::size_t longest_text = 4 + 19 + 1;  // "si3:", 19 digits, blank

long long round_up(long long n, long long b) { return (n + b - 1) / b * b; }

std::string length_text(long long n) { return "si3:" + std::to_string(n) + " "; }

long long lead_size(long long n, long long B) {
  return round_up(static_cast<long long>(length_text(n).size() + filler_min), B);
}

// Feistel network of the family member.  Numbers 0 to 3 leave the last bytes
// of their round value equal to round-key bytes, and number 6 ignores its
// round key; those take the key through the mask (XORed into the half before
// development, shrunk to the half by develop_o expansion when longer).  The
// others take it as the round key (the tail of key development).
class feistel_fn : public block_fn {
 public:
  feistel_fn(int32_t half, uint32_t number, int32_t s, int32_t r) : h_(half), number_(number),
                                                                    s_(s), r_(r) {}
  bool set_key(const unsigned char* key, int32_t keylen) {
    if (number_ <= 3 || number_ == 6) {
      if (keylen <= h_)
        mask_.assign(key, keylen);
      else if (!take_expanded(bytmixmalloc_o(keylen, key, 3, 5, h_, 2), h_, mask_))
        return false;
    } else {
      roundkey_.assign(key, keylen);
    }
    return true;
  }
  bool encipher(unsigned char* blk) override { return run(blk, s_); }
  bool decipher(unsigned char* blk) override { return run(blk, 256 - s_); }

 private:
  bool run(unsigned char* blk, int32_t s) {
    const unsigned char* rk = roundkey_.size() ? roundkey_.data() : mask_.data();
    return dofeistel(2 * h_, static_cast<int32_t>(roundkey_.size()), blk, blk, rk, s, r_,
                     static_cast<int32_t>(mask_.size()), mask_.size() ? mask_.data() : nullptr,
                     number_) == 1;
  }

  int32_t h_;
  uint32_t number_;
  int32_t s_, r_;
  secret_bytes roundkey_, mask_;
};

// AES-256 through libcrypto; its key is the first 32 bytes of a develop_o
// expansion of the key (3 rounds, 4 paths, mode 2).  The chaining is the
// library's CBC over whole buffers (same bytes as the per-block chaining,
// and CBC decryption runs several blocks at once); a single block is CBC
// from a zero IV, which is the block function itself.  Chunks deciphered on
// several threads take contexts from a pool, copies of the deciphering one
// made as needed: no fetch and no key schedule per chunk.
class aes_fn : public block_fn {
 public:
  aes_fn() : enc_(EVP_CIPHER_CTX_new()), dec_(EVP_CIPHER_CTX_new()) {}
  ~aes_fn() override {
    EVP_CIPHER_CTX_free(enc_);  // cleanses the key schedules
    EVP_CIPHER_CTX_free(dec_);
    for (EVP_CIPHER_CTX* c : pool_) EVP_CIPHER_CTX_free(c);
  }
  aes_fn(const aes_fn&) = delete;
  aes_fn& operator=(const aes_fn&) = delete;

  bool set_key(const unsigned char* key, int32_t keylen) {
    secret_bytes k;
    if (!take_expanded(bytmixmalloc_o(keylen, key, 3, 4, 32, 2), 32, k)) return false;
    return set_raw_key(k.data());
  }
  bool set_raw_key(const unsigned char* k) {
    const unsigned char zero[16] = {};
    return enc_ && dec_ &&
           EVP_CipherInit_ex(enc_, EVP_aes_256_cbc(), nullptr, k, zero, 1) == 1 &&
           EVP_CipherInit_ex(dec_, EVP_aes_256_cbc(), nullptr, k, zero, 0) == 1 &&
           EVP_CIPHER_CTX_set_padding(enc_, 0) == 1 && EVP_CIPHER_CTX_set_padding(dec_, 0) == 1;
  }
  bool encipher(unsigned char* blk) override {
    unsigned char zero[16] = {};
    return chain_encipher(16, zero, blk, blk, 16);
  }
  bool decipher(unsigned char* blk) override {
    unsigned char zero[16] = {};
    return chain_decipher(16, zero, blk, blk, 16);
  }
  bool chain_encipher(std::size_t, unsigned char* prev, const unsigned char* in,
                      unsigned char* out, std::size_t n) override {
    if (!run(enc_, prev, in, out, n)) return false;
    if (n) std::memcpy(prev, out + n - 16, 16);
    return true;
  }
  bool chain_decipher(std::size_t, unsigned char* prev, const unsigned char* in,
                      unsigned char* out, std::size_t n) override {
    unsigned char last[16];
    if (n) std::memcpy(last, in + n - 16, 16);
    if (!run(dec_, prev, in, out, n)) return false;
    if (n) std::memcpy(prev, last, 16);
    return true;
  }
  // On a context of its own, so that chunks decipher on several threads.
  bool spreads() const override { return true; }
  bool decipher_after(const unsigned char* prev, const unsigned char* in, unsigned char* out,
                      std::size_t n) const override {
    EVP_CIPHER_CTX* c = nullptr;
    {
      std::lock_guard<std::mutex> hold(pool_m_);
      if (!pool_.empty()) {
        c = pool_.back();
        pool_.pop_back();
      }
    }
    if (!c && (c = EVP_CIPHER_CTX_new()) != nullptr && EVP_CIPHER_CTX_copy(c, dec_) != 1) {
      EVP_CIPHER_CTX_free(c);
      c = nullptr;
    }
    const bool ok = c && run(c, prev, in, out, n);
    if (c) {
      std::lock_guard<std::mutex> hold(pool_m_);
      pool_.push_back(c);
    }
    return ok;
  }

 private:
  // CBC over n bytes (whole blocks) from in to out (the same or apart) from
  // the chaining value prev.
  static bool run(EVP_CIPHER_CTX* c, const unsigned char* prev, const unsigned char* in,
                  unsigned char* out, std::size_t n) {
    if (!c || EVP_CipherInit_ex(c, nullptr, nullptr, nullptr, prev, -1) != 1) return false;
    while (n) {
      const int part = static_cast<int>(std::min<std::size_t>(n, std::size_t{1} << 30));
      int got = 0;
      if (EVP_CipherUpdate(c, out, &got, in, part) != 1 || got != part) return false;
      in += part;
      out += part;
      n -= static_cast<std::size_t>(part);
    }
    return true;
  }

  EVP_CIPHER_CTX* enc_;
  EVP_CIPHER_CTX* dec_;
  mutable std::mutex pool_m_;
  mutable std::vector<EVP_CIPHER_CTX*> pool_;
};

// Block length of the entry, 0 when the parameters do not fit.
std::size_t block_length(const cipher_entry& e, const engine_params& p) {
  if (e.kind == engine_kind::aes_block) return 16;
  if (p.block_arg < min_half || p.block_arg > max_half) return 0;
  return 2 * static_cast<std::size_t>(p.block_arg);
}

// The function under the key; null, status failed, when the key is refused.
template <class F>
std::unique_ptr<block_fn> keyed(std::unique_ptr<F> f, const unsigned char* key, int32_t keylen,
                                cipher_status& st) {
  if (!f->set_key(key, keylen)) {
    st = cipher_status::failed;
    return nullptr;
  }
  return f;
}

std::unique_ptr<block_fn> make_block_fn(const cipher_entry& e, const unsigned char* key,
                                        int32_t keylen, const engine_params& p,
                                        cipher_status& st) {
  st = cipher_status::bad_params;
  if (!key || keylen < 1 || block_length(e, p) == 0) return nullptr;
  ensure_threads_ready();
  if (e.kind == engine_kind::aes_block) return keyed(std::make_unique<aes_fn>(), key, keylen, st);
  int32_t s = static_cast<signed char>(p.rounds & 0xff);
  uint32_t number = algo_number(wxString::FromAscii(e.family));
  if (s < 1 || p.round_param < 1 || p.round_param > 64 || number > 1000) return nullptr;
  return keyed(std::make_unique<feistel_fn>(p.block_arg, number, s, p.round_param), key, keylen, st);
}

}  // namespace

std::unique_ptr<block_fn> aes_block_fn(const unsigned char* key32) {
  auto f = std::make_unique<aes_fn>();
  if (!f->set_raw_key(key32)) return nullptr;
  return f;
}

bool cbc_encipher(block_fn& f, std::size_t B, unsigned char* prev, unsigned char* buf,
                  std::size_t n) {
  return f.chain_encipher(B, prev, buf, buf, n);
}

bool cbc_decipher(block_fn& f, std::size_t B, unsigned char* prev, unsigned char* buf,
                  std::size_t n) {
  return f.chain_decipher(B, prev, buf, buf, n);
}

// C_i = E(P_i XOR C_(i-1)); prev holds C_(i-1) on entry and the last block on
// return.  n is a multiple of B.
bool block_fn::chain_encipher(std::size_t B, unsigned char* prev, const unsigned char* in,
                              unsigned char* out, std::size_t n) {
  for (std::size_t i = 0; i < n; i += B) {
    unsigned char* blk = out + i;
    const unsigned char* before = i ? blk - B : prev;
    for (std::size_t j = 0; j < B; ++j) blk[j] = static_cast<unsigned char>(in[i + j] ^ before[j]);
    if (!encipher(blk)) return false;
  }
  if (n) std::memcpy(prev, out + n - B, B);
  return true;
}

// P_i = D(C_i) XOR C_(i-1), prev as above.
bool block_fn::chain_decipher(std::size_t B, unsigned char* prev, const unsigned char* in,
                              unsigned char* out, std::size_t n) {
  unsigned char next[2 * max_half];
  for (std::size_t i = 0; i < n; i += B) {
    unsigned char* blk = out + i;
    std::memcpy(next, in + i, B);
    std::memcpy(blk, next, B);
    if (!decipher(blk)) return false;
    xor_into(blk, prev, B);
    std::memcpy(prev, next, B);
  }
  return true;
}

long long block_body_size(const cipher_entry& e, const engine_params& p, long long n) {
  long long B = static_cast<long long>(block_length(e, p));
  if (B == 0 || n < 0) return -1;
  return B + lead_size(n, B) + round_up(n, B);
}

cipher_status block_encipher(const cipher_entry& e, const unsigned char* key, int32_t keylen,
                             const engine_params& p, byte_source& in, byte_sink& out) {
  cipher_status st;
  std::unique_ptr<block_fn> fn = make_block_fn(e, key, keylen, p, st);
  if (!fn) return st;
  const long long total = in.size();
  if (total < 0) return cipher_status::bad_params;
  const std::size_t B = block_length(e, p);
  const std::size_t cap = std::max<std::size_t>(4, chunk_bytes / B) * B;

  // IV, then the lead (whole blocks), then the data in chunks of whole blocks.
  std::vector<unsigned char> prev(B), lead(static_cast<std::size_t>(lead_size(total, B)));
  ward::random_bytes(prev.data(), B);
  if (!out.write(prev.data(), B)) return cipher_status::write_failed;
  std::string text = length_text(total);
  std::memcpy(lead.data(), text.data(), text.size());
  ward::random_bytes(lead.data() + text.size(), lead.size() - text.size());
  if (!cbc_encipher(*fn, B, prev.data(), lead.data(), lead.size())) return cipher_status::failed;
  if (!out.write(lead.data(), lead.size())) return cipher_status::write_failed;

  progress_meter meter(p, true, total);
  return pump(in, total, out, cap,
              [&](const unsigned char* data, unsigned char* buf, std::size_t n, bool last,
                  std::size_t& emit) {
                // Whole blocks from where the bytes lie; the last chunk's
                // partial block padded with random bytes in buf.
                const std::size_t whole = n / B * B;
                if (!fn->chain_encipher(B, prev.data(), data, buf, whole))
                  return cipher_status::failed;
                emit = whole;
                if (last && whole < n) {
                  if (data != buf) std::memcpy(buf + whole, data + whole, n - whole);
                  ward::random_bytes(buf + n, whole + B - n);
                  if (!cbc_encipher(*fn, B, prev.data(), buf + whole, B))
                    return cipher_status::failed;
                  emit += B;
                }
                return meter.advance(static_cast<long long>(n)) ? cipher_status::ok
                                                                 : cipher_status::aborted;
              });
}

namespace {

// The data length of a deciphered lead, -1 when it is not a length text.
long long parse_length_text(const unsigned char* p, std::size_t n) {
  if (n < 6 || std::memcmp(p, "si3:", 4) != 0) return -1;
  long long v = 0;
  std::size_t i = 4;
  for (; i < n && i < longest_text && p[i] >= '0' && p[i] <= '9'; ++i) {
    int d = p[i] - '0';
    if (v > (LLONG_MAX - d) / 10) return -1;
    v = v * 10 + d;
  }
  std::size_t digits = i - 4;
  if (digits == 0 || i >= n || p[i] != ' ') return -1;
  if (digits > 1 && p[4] == '0') return -1;  // the writer puts no leading zeros
  return v;
}

}  // namespace

cipher_status block_decipher(const cipher_entry& e, const unsigned char* key, int32_t keylen,
                             const engine_params& p, byte_source& in, byte_sink& out) {
  cipher_status st;
  std::unique_ptr<block_fn> fn = make_block_fn(e, key, keylen, p, st);
  if (!fn) return st;
  const long long body = in.size();
  if (body < 0) return cipher_status::bad_params;
  const std::size_t B = block_length(e, p);
  const std::size_t cap = std::max<std::size_t>(4, chunk_bytes / B) * B;
  auto refuse = [&]() {
    news(p, "Could not decipher file");
    return cipher_status::wrong_key;
  };
  // The blocks that hold the longest length text.
  const std::size_t head = (longest_text + B - 1) / B * B;
  if (body % static_cast<long long>(B) != 0 ||
      body < static_cast<long long>(B + head))
    return refuse();

  std::vector<unsigned char> prev(B), lead(head);
  if (read_full(in, prev.data(), B) < B || read_full(in, lead.data(), head) < head)
    return cipher_status::read_failed;
  if (!cbc_decipher(*fn, B, prev.data(), lead.data(), head)) return cipher_status::failed;
  long long len = parse_length_text(lead.data(), head);
  if (len < 0 || body != block_body_size(e, p, len)) return refuse();
  // The rest of the lead is filler; deciphered only to carry the chaining on.
  lead.resize(static_cast<std::size_t>(lead_size(len, B)));
  std::size_t rest = lead.size() - head;
  if (read_full(in, lead.data() + head, rest) < rest) return cipher_status::read_failed;
  if (!cbc_decipher(*fn, B, prev.data(), lead.data() + head, rest)) return cipher_status::failed;

  progress_meter meter(p, false, len);
  const long long rest_of_body = body - static_cast<long long>(B + lead.size());
  if (fn->spreads()) {
    // Each chunk deciphers after the last cipher block before it; no more
    // workers than processors to run them (more would only take turns).
    const int workers = static_cast<int>(std::min<unsigned>(
        static_cast<unsigned>(std::max(1, p.workers)), usable_cpus()));
    const cipher_status result = pump_spread(
        in, rest_of_body, out, cap, workers, B, prev.data(),
        [&](const unsigned char* data, unsigned char* buf, std::size_t n, uint64_t offset,
            const unsigned char* before, std::size_t& emit) {
          if (!fn->decipher_after(before, data, buf, n)) return cipher_status::failed;
          const long long left = len - static_cast<long long>(offset);
          emit = left < static_cast<long long>(n) ? static_cast<std::size_t>(std::max(0ll, left))
                                                   : n;
          return cipher_status::ok;
        },
        [&](long long n) { return meter.advance(n); });
    wipe(lead.data(), lead.size());
    return result;
  }
  long long remaining = len;
  cipher_status result = pump(
      in, rest_of_body, out, cap,
      [&](const unsigned char* data, unsigned char* buf, std::size_t n, bool, std::size_t& emit) {
        if (!fn->chain_decipher(B, prev.data(), data, buf, n)) return cipher_status::failed;
        emit = static_cast<long long>(n) > remaining ? static_cast<std::size_t>(remaining) : n;
        remaining -= static_cast<long long>(emit);
        return meter.advance(static_cast<long long>(n)) ? cipher_status::ok
                                                         : cipher_status::aborted;
      });
  wipe(lead.data(), lead.size());
  return result;
}

}  // namespace ward::fc
