#include "common/secret_memory.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <unordered_map>

#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace ward {

void wipe_and_free(void* p, std::size_t n) {
  wipe(p, n);
  std::free(p);
}

bool equal_bytes(const void* a, const void* b, std::size_t n) {
  const volatile unsigned char* x = static_cast<const unsigned char*>(a);
  const volatile unsigned char* y = static_cast<const unsigned char*>(b);
  unsigned char diff = 0;
  for (std::size_t i = 0; i < n; ++i) diff |= x[i] ^ y[i];
  return diff == 0;
}

bool equal_bytes(const void* a, std::size_t an, const void* b, std::size_t bn) {
  return an == bn && equal_bytes(a, b, an);
}

namespace {

void report_to_stderr(int error) {
  std::fprintf(stderr,
               "wardlight: secret memory could not be locked (%s); keys may reach the swap "
               "area\n",
               std::strerror(error));
}

// The page table of the locks: page address -> locks held and whether the
// system took the lock.  Kept for the whole run (secrets may be released by
// static destructors).
struct page_locks {
  struct entry {
    std::uint32_t count = 0;
    bool locked = false;
  };
  std::mutex m;
  std::unordered_map<std::uintptr_t, entry> pages;
  std::size_t locked = 0;
  std::atomic<lock_refusal_report> report{report_to_stderr};
  std::atomic<bool> refusal_reported{false};
};

page_locks& table() {
  static page_locks* t = new page_locks;
  return *t;
}

std::uintptr_t page_size() {
  static const std::uintptr_t size = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  return size;
}

// The pages under [p, p + n): the first page and the count.
void page_span(const void* p, std::size_t n, std::uintptr_t& first, std::size_t& count) {
  const std::uintptr_t ps = page_size();
  const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(p);
  first = a & ~(ps - 1);
  count = static_cast<std::size_t>(((a + n - 1) & ~(ps - 1)) - first) / ps + 1;
}

}  // namespace

bool lock_memory(const void* p, std::size_t n) {
  if (!p || !n) return false;
  std::uintptr_t first;
  std::size_t count;
  page_span(p, n, first, count);
  const std::uintptr_t ps = page_size();
  page_locks& t = table();
  bool all = true;
  int error = 0;
  {
    std::lock_guard<std::mutex> g(t.m);
    for (std::size_t i = 0; i < count; ++i) {
      const std::uintptr_t page = first + i * ps;
      page_locks::entry& e = t.pages[page];
      ++e.count;
      if (e.locked) continue;
      void* at = reinterpret_cast<void*>(page);
      if (mlock(at, ps) == 0) {
        e.locked = true;
        ++t.locked;
        madvise(at, ps, MADV_DONTDUMP);
      } else {
        all = false;
        error = errno;
      }
    }
  }
  if (!all && !t.refusal_reported.exchange(true)) {
    lock_refusal_report r = t.report.load();
    if (r) r(error);
  }
  return all;
}

void unlock_memory(const void* p, std::size_t n) {
  if (!p || !n) return;
  std::uintptr_t first;
  std::size_t count;
  page_span(p, n, first, count);
  const std::uintptr_t ps = page_size();
  page_locks& t = table();
  std::lock_guard<std::mutex> g(t.m);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uintptr_t page = first + i * ps;
    auto it = t.pages.find(page);
    if (it == t.pages.end()) continue;
    if (--it->second.count > 0) continue;
    if (it->second.locked) {
      void* at = reinterpret_cast<void*>(page);
      madvise(at, ps, MADV_DODUMP);
      munlock(at, ps);
      --t.locked;
    }
    t.pages.erase(it);
  }
}

std::size_t locked_pages() {
  page_locks& t = table();
  std::lock_guard<std::mutex> g(t.m);
  return t.locked;
}

// ---- the locked arena -----------------------------------------------------

#if defined(__SANITIZE_ADDRESS__)
#define WARD_ARENA_FROM_MALLOC 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define WARD_ARENA_FROM_MALLOC 1
#endif
#endif

#ifndef WARD_ARENA_FROM_MALLOC
namespace {

// Block sizes 32, 64, ... 4096; chunks of 64 KiB carved from the front.
constexpr std::size_t kClasses = 8;
constexpr std::size_t kLargest = std::size_t(32) << (kClasses - 1);
constexpr std::size_t kChunk = std::size_t(64) << 10;

std::size_t class_of(std::size_t n) {
  std::size_t c = 0;
  while ((std::size_t(32) << c) < n) ++c;
  return c;
}

void* map_pages(std::size_t n) {
  void* p = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

std::size_t whole_pages(std::size_t n) {
  const std::size_t ps = static_cast<std::size_t>(page_size());
  return (n + ps - 1) / ps * ps;
}

struct arena {
  std::mutex m;
  void* free_list[kClasses] = {};
  unsigned char* next = nullptr;  // the current chunk's unused part
  unsigned char* end = nullptr;
};

arena& the_arena() {
  static arena* a = new arena;
  return *a;
}

}  // namespace
#endif

void* secret_alloc(std::size_t n) {
  if (n == 0) n = 1;
#ifdef WARD_ARENA_FROM_MALLOC
  void* p = std::calloc(n, 1);
  if (p) (void)lock_memory(p, n);  // a refusal is reported once
  return p;
#else
  if (n > kLargest) {
    const std::size_t size = whole_pages(n);
    void* p = map_pages(size);
    if (p) (void)lock_memory(p, size);
    return p;
  }
  const std::size_t c = class_of(n);
  const std::size_t size = std::size_t(32) << c;
  arena& a = the_arena();
  std::lock_guard<std::mutex> g(a.m);
  if (void* p = a.free_list[c]) {
    std::memcpy(&a.free_list[c], p, sizeof(void*));
    std::memset(p, 0, sizeof(void*));
    return p;
  }
  if (static_cast<std::size_t>(a.end - a.next) < size) {
    void* chunk = map_pages(kChunk);
    if (!chunk) return nullptr;
    (void)lock_memory(chunk, kChunk);  // held for the whole run
    a.next = static_cast<unsigned char*>(chunk);
    a.end = a.next + kChunk;
  }
  void* p = a.next;
  a.next += size;
  return p;
#endif
}

void secret_free(void* p, std::size_t n) {
  if (!p) return;
  if (n == 0) n = 1;
#ifdef WARD_ARENA_FROM_MALLOC
  wipe(p, n);
  unlock_memory(p, n);
  std::free(p);
#else
  if (n > kLargest) {
    const std::size_t size = whole_pages(n);
    wipe(p, size);
    unlock_memory(p, size);
    munmap(p, size);
    return;
  }
  const std::size_t c = class_of(n);
  wipe(p, std::size_t(32) << c);
  arena& a = the_arena();
  std::lock_guard<std::mutex> g(a.m);
  std::memcpy(p, &a.free_list[c], sizeof(void*));
  a.free_list[c] = p;
#endif
}

lock_refusal_report set_lock_refusal_report(lock_refusal_report report) {
  return table().report.exchange(report);
}

bool disable_core_dumps() {
  const bool not_dumpable = prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
  const struct rlimit none = {0, 0};
  const bool no_core = setrlimit(RLIMIT_CORE, &none) == 0;
  return not_dumpable && no_core;
}

}  // namespace ward
