// Chunked streaming with reading ahead and writing behind: one reader and one
// writer worker, eight chunk buffers in rotation, the caller's thread doing the
// cipher work (and the progress display) in between.
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include <wx/thread.h>

#include "common/secure.h"
#include "filecipher/filecipher_internal.h"

namespace ward::fc {

namespace {

// A chunk buffer: left unzeroed (every byte is read or computed before it is
// used), wiped on release once it has held data.
struct chunk {
  chunk() = default;
  chunk(const chunk&) = delete;
  chunk& operator=(const chunk&) = delete;
  ~chunk() {
    if (held) wipe(data.get(), cap);
  }
  void reserve(std::size_t n) {
    data.reset(new unsigned char[n]);
    cap = n;
  }
  unsigned char* bytes() {
    held = true;
    return data.get();
  }
  std::unique_ptr<unsigned char[]> data;
  std::size_t cap = 0;
  bool held = false;
  std::size_t n = 0;           // bytes read
  std::size_t skip = 0, emit = 0;  // bytes to write: data[skip .. skip + emit)
  bool last = false;           // the source has nothing after this chunk
};

// Three queues of chunk pointers (fresh for the reader, filled for the
// worker, worked for the writer), each with the condition its taker waits
// on, and a shared stop flag.
struct queue {
  std::deque<chunk*> q;
  std::condition_variable cv;
};

struct hand_over {
  std::mutex m;
  queue fresh, filled, worked;
  bool stop = false;
  bool read_failed = false, write_failed = false;

  chunk* take(queue& from) {
    std::unique_lock<std::mutex> hold(m);
    from.cv.wait(hold, [&] { return stop || !from.q.empty(); });
    if (stop) return nullptr;
    chunk* c = from.q.front();
    from.q.pop_front();
    return c;
  }
  void give(queue& to, chunk* c) {
    {
      std::lock_guard<std::mutex> hold(m);
      to.q.push_back(c);
    }
    to.cv.notify_one();
  }
  void halt() {
    {
      std::lock_guard<std::mutex> hold(m);
      stop = true;
    }
    for (queue* x : {&fresh, &filled, &worked}) x->cv.notify_all();
  }
};

}  // namespace

cipher_status pump(byte_source& in, long long total, byte_sink& out, std::size_t cap,
                   const chunk_work& work) {
  ensure_threads_ready();
  chunk chunks[8];
  hand_over h;
  for (chunk& c : chunks) {
    c.reserve(cap);
    h.fresh.q.push_back(&c);
  }
  long long left = total;

  auto reader = [&] {
    for (bool end = false; !end;) {
      chunk* c = h.take(h.fresh);
      if (!c) return;
      std::size_t want = cap;
      if (left >= 0 && static_cast<long long>(want) > left) want = static_cast<std::size_t>(left);
      c->n = read_full(in, c->bytes(), want);
      if (in.failed() || (left >= 0 && c->n < want)) {
        std::lock_guard<std::mutex> hold(h.m);
        h.read_failed = true;
      }
      if (left >= 0) left -= static_cast<long long>(c->n);
      end = c->n < cap || left == 0 || h.read_failed;
      c->last = end;
      h.give(h.filled, c);
    }
  };
  auto writer = [&] {
    for (;;) {
      chunk* c = h.take(h.worked);
      if (!c) return;
      bool last = c->last;
      if (!out.write(c->bytes() + c->skip, c->emit)) {
        {
          std::lock_guard<std::mutex> hold(h.m);
          h.write_failed = true;
        }
        h.halt();
        return;
      }
      if (last) return;
      h.give(h.fresh, c);
    }
  };

  job_thread rt(reader), wt(writer);
  if (rt.Create() != wxTHREAD_NO_ERROR || wt.Create() != wxTHREAD_NO_ERROR ||
      rt.Run() != wxTHREAD_NO_ERROR) {
    // No workers: the same steps in turn on this thread.
    chunk& c = chunks[0];
    for (;;) {
      std::size_t want = cap;
      if (left >= 0 && static_cast<long long>(want) > left) want = static_cast<std::size_t>(left);
      c.n = read_full(in, c.bytes(), want);
      if (in.failed() || (left >= 0 && c.n < want)) return cipher_status::read_failed;
      if (left >= 0) left -= static_cast<long long>(c.n);
      c.last = c.n < cap || left == 0;
      cipher_status st = work(c.bytes(), c.n, c.last, c.skip, c.emit);
      if (st != cipher_status::ok) return st;
      if (!out.write(c.bytes() + c.skip, c.emit)) return cipher_status::write_failed;
      if (c.last) return st;
    }
  }
  if (wt.Run() != wxTHREAD_NO_ERROR) {
    h.halt();
    rt.Wait();
    return cipher_status::failed;
  }
  cipher_status result = cipher_status::ok;
  for (;;) {
    chunk* c = h.take(h.filled);
    if (!c) break;  // the writer failed
    bool failed;
    {
      std::lock_guard<std::mutex> hold(h.m);
      failed = h.read_failed;
    }
    if (failed) {
      result = cipher_status::read_failed;
      break;
    }
    result = work(c->bytes(), c->n, c->last, c->skip, c->emit);
    if (result != cipher_status::ok) break;
    bool last = c->last;
    h.give(h.worked, c);
    if (last) break;
  }
  if (result != cipher_status::ok) h.halt();
  rt.Wait();
  wt.Wait();
  h.halt();
  if (result == cipher_status::ok && h.write_failed) result = cipher_status::write_failed;
  return result;
}

}  // namespace ward::fc
