// Secret memory: the one wipe, the one constant-time comparison, memory
// locks counted per page, the one owner type for secret bytes and words,
// and core dumps off.  Needs nothing but the C library, so that the word
// kernels and the curve backend use it too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

namespace ward {

// Overwrites n bytes with zeros; the writes stay even when the buffer is
// never read again (explicit_bzero).
inline void wipe(void* p, std::size_t n) {
  if (p && n) explicit_bzero(p, n);
}
// wipe(p, n), then free(p): for buffers that came from malloc.
void wipe_and_free(void* p, std::size_t n);

// True when the n bytes at a and b are equal.  The time depends on n only,
// never on the bytes or on where they differ.
bool equal_bytes(const void* a, const void* b, std::size_t n);
// Equal lengths and equal bytes; the lengths count as public.
bool equal_bytes(const void* a, std::size_t an, const void* b, std::size_t bn);

// Keeps every page under [p, p + n) in memory and out of core dumps (mlock,
// madvise MADV_DONTDUMP).  Locks are counted per page: a page stays locked
// until each range that locked it has been unlocked, so releasing one secret
// never unlocks another that shares its page.  Every call is matched by one
// unlock_memory of the same range, whatever it returned.  False when the
// system refused a page (the first refusal is reported once per process).
[[nodiscard]] bool lock_memory(const void* p, std::size_t n);
// Gives back one lock of each page under [p, p + n); the last one unlocks.
// Wipe the bytes first.
void unlock_memory(const void* p, std::size_t n);
// Pages locked now through lock_memory.
std::size_t locked_pages();

// The locked arena every secret buffer lives in: n zero bytes in locked
// memory that stays out of core dumps.  Small blocks come from locked chunks
// that are kept for the whole run (a freed block is wiped and reused), so a
// secret costs no system call; blocks over 4096 bytes get pages of their own.
// secret_free wipes the n bytes (the n given to secret_alloc) and gives the
// block back.  The sanitizer builds take every block from malloc, so that
// their checks see it.
void* secret_alloc(std::size_t n);
void secret_free(void* p, std::size_t n);

// How the first refused lock is reported (errno of mlock); the default
// writes one line to standard error.  Returns the report installed before.
using lock_refusal_report = void (*)(int error);
lock_refusal_report set_lock_refusal_report(lock_refusal_report report);

// Core dumps off for the whole process: not dumpable (which also keeps other
// processes of the user from attaching to it) and a core size limit of 0.
// False when the system refused either.
bool disable_core_dumps();

// Owned buffer of n elements that hold a secret.  The first Inline elements
// live inside the object (no allocation for small sizes); larger buffers come
// from the locked arena (Locked) or the heap.  Every byte is wiped before it
// is released, before the buffer moves to a larger one and when it shrinks.
// The work buffers of the mixing and word kernels use Locked = false: wiped,
// never locked.
template <class T, std::size_t Inline = 0, bool Locked = true>
class secret_buffer {
  static_assert(std::is_trivially_copyable<T>::value, "plain elements only");

 public:
  secret_buffer() = default;
  // n elements, zero unless zero is false (the caller then writes them all).
  explicit secret_buffer(std::size_t n, bool zero = true) { reset(n, zero); }
  secret_buffer(const T* p, std::size_t n) { assign(p, n); }
  ~secret_buffer() { release(); }
  secret_buffer(const secret_buffer&) = delete;
  secret_buffer& operator=(const secret_buffer&) = delete;
  secret_buffer(secret_buffer&& o) noexcept { take(o); }
  secret_buffer& operator=(secret_buffer&& o) noexcept {
    if (this != &o) {
      release();
      take(o);
    }
    return *this;
  }

  T* data() { return ptr_; }
  const T* data() const { return ptr_; }
  std::size_t size() const { return n_; }
  bool empty() const { return n_ == 0; }
  T& operator[](std::size_t i) { return ptr_[i]; }
  const T& operator[](std::size_t i) const { return ptr_[i]; }
  T* begin() { return ptr_; }
  T* end() { return ptr_ + n_; }
  const T* begin() const { return ptr_; }
  const T* end() const { return ptr_ + n_; }

  // n elements, zero unless zero is false; the old contents are not kept.
  void reset(std::size_t n, bool zero = true) {
    if (n > cap_) {
      wipe(ptr_, n_ * sizeof(T));
      n_ = 0;
      grow(n, 0);
    } else if (n_ > n) {
      wipe(ptr_ + n, (n_ - n) * sizeof(T));
    }
    n_ = n;
    if (zero && n) std::memset(ptr_, 0, n * sizeof(T));
  }
  // n elements keeping the first ones; new ones are zero.
  void resize(std::size_t n) {
    if (n > cap_) grow(n, n_);
    if (n > n_) {
      std::memset(ptr_ + n_, 0, (n - n_) * sizeof(T));
    } else if (n < n_) {
      wipe(ptr_ + n, (n_ - n) * sizeof(T));
    }
    n_ = n;
  }
  void assign(const T* p, std::size_t n) {
    clear();
    append(p, n);
  }
  void append(const T* p, std::size_t n) {
    if (!n) return;
    if (n_ + n > cap_) grow(n_ + n > 2 * cap_ ? n_ + n : 2 * cap_, n_);
    std::memcpy(ptr_ + n_, p, n * sizeof(T));
    n_ += n;
  }
  void push_back(T v) { append(&v, 1); }
  // Wipes the elements; the room stays for reuse.
  void clear() {
    wipe(ptr_, n_ * sizeof(T));
    n_ = 0;
  }

 private:
  T* inline_ptr() { return Inline ? reinterpret_cast<T*>(inline_) : nullptr; }
  bool on_heap() const { return cap_ > Inline; }

  // Room for at least n elements, keeping the first `keep`.
  void grow(std::size_t n, std::size_t keep) {
    if (n < 8) n = 8;
    T* q = static_cast<T*>(Locked ? secret_alloc(n * sizeof(T)) : std::malloc(n * sizeof(T)));
    if (!q) throw std::bad_alloc();
    if (keep) std::memcpy(q, ptr_, keep * sizeof(T));
    wipe(ptr_, n_ * sizeof(T));
    free_heap();
    ptr_ = q;
    cap_ = n;
  }
  void free_heap() {
    if (!on_heap()) return;
    if (Locked)
      secret_free(ptr_, cap_ * sizeof(T));
    else
      std::free(ptr_);
  }
  void release() {
    wipe(ptr_, n_ * sizeof(T));
    free_heap();
    ptr_ = inline_ptr();
    n_ = 0;
    cap_ = Inline;
  }
  void take(secret_buffer& o) {
    if constexpr (Inline > 0) {
      if (!o.on_heap()) {
        ptr_ = inline_ptr();
        cap_ = Inline;
        n_ = o.n_;
        std::memcpy(ptr_, o.ptr_, n_ * sizeof(T));
        wipe(o.ptr_, o.n_ * sizeof(T));
        o.n_ = 0;
        return;
      }
    }
    ptr_ = o.ptr_;
    cap_ = o.cap_;
    n_ = o.n_;
    o.ptr_ = o.inline_ptr();
    o.cap_ = Inline;
    o.n_ = 0;
  }

  alignas(T) unsigned char inline_[Inline ? Inline * sizeof(T) : 1];
  T* ptr_ = inline_ptr();
  std::size_t n_ = 0;
  std::size_t cap_ = Inline;
};

// Secret bytes kept in locked memory.
using secret_bytes = secret_buffer<unsigned char>;
// Secret work bytes of a hot path: wiped, not locked.
using wiped_bytes = secret_buffer<unsigned char, 0, false>;

}  // namespace ward
