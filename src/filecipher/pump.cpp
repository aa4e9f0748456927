// Chunked streaming with reading ahead and writing behind: one reader and one
// writer worker, eight chunk buffers in rotation, the caller's thread doing the
// cipher work (and the progress display) in between; the work reads from a
// source's memory and puts its result in a sink's room where they have them,
// and from memory into memory it all runs on the caller's thread.  The spread form works
// on several chunks at once, one whole chunk per worker, and the caller's
// thread writes them in order; it reads from a source's memory and works
// into a sink's room where they have them, so that the bytes are not copied.
// A source that reads at a place (a file) has each of several workers read
// its own chunk, a slice at a time, so that no reader thread stands between
// the file and the workers.
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <wx/thread.h>

#include "common/secure.h"
#include "filecipher/filecipher_internal.h"

namespace ward::fc {

namespace {

// A chunk buffer: made when first used (work from a source's memory into a
// sink's room needs none), left unzeroed (every byte is read or computed
// before it is used), wiped on release once it has held data.
struct chunk {
  chunk() = default;
  chunk(const chunk&) = delete;
  chunk& operator=(const chunk&) = delete;
  ~chunk() {
    if (held) wipe(data.get(), cap);
  }
  void reserve(std::size_t n) { cap = n; }
  unsigned char* bytes() {
    if (!data) data.reset(new unsigned char[cap]);
    held = true;
    return data.get();
  }
  std::unique_ptr<unsigned char[]> data;
  std::size_t cap = 0;
  bool held = false;
  std::size_t n = 0;           // bytes read
  std::size_t skip = 0, emit = 0;  // bytes to write: data[skip .. skip + emit)
  bool last = false;           // the source has nothing after this chunk
  // Spread form: the chunk's place in the stream, the bytes read before it,
  // whether its read or its work failed.
  uint64_t seq = 0, offset = 0;
  const unsigned char* in = nullptr;  // the bytes read: here or in the source's memory
  unsigned char* out = nullptr;       // the work's result: here or in the sink's room
  unsigned char before[max_spread_keep] = {};
  bool bad_read = false;
  cipher_status status = cipher_status::ok;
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
  bool write_failed = false;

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

// A source that holds its bytes gives where they lie also for none of them.
bool holds_bytes(byte_source& in) {
  std::size_t none = 0;
  return in.take_held(none) != nullptr;
}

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
  // The sink's room, and how much of it the chunks worked so far filled.
  std::size_t room_size = 0, placed = 0;
  unsigned char* room = out.room(room_size);
  // Reads chunk c (where the source holds it, or into its buffer).
  auto read_one = [&](chunk& c) {
    std::size_t want = cap;
    if (left >= 0 && static_cast<long long>(want) > left) want = static_cast<std::size_t>(left);
    c.n = want;
    c.in = in.take_held(c.n);
    if (!c.in) {
      c.n = read_full(in, c.bytes(), want);
      c.in = c.bytes();
    }
    c.bad_read = in.failed() || (left >= 0 && c.n < want);
    if (left >= 0) left -= static_cast<long long>(c.n);
    c.last = c.n < cap || left == 0 || c.bad_read;
  };
  // Works chunk c into the sink's room while a whole chunk fits there, else
  // into its buffer.  The chunks are worked in order.
  auto work_one = [&](chunk& c) {
    c.out = room && placed + cap <= room_size ? room + placed : c.bytes();
    c.skip = 0;
    c.emit = 0;
    const cipher_status st = work(c.in, c.out, c.n, c.last, c.emit);
    placed += c.emit;
    return st;
  };
  // Every step in turn on this thread.
  auto serial = [&] {
    chunk& c = chunks[0];
    for (;;) {
      read_one(c);
      if (c.bad_read) return cipher_status::read_failed;
      const cipher_status st = work_one(c);
      if (st != cipher_status::ok) return st;
      if (!out.write(c.out, c.emit)) return cipher_status::write_failed;
      if (c.last) return st;
    }
  };
  // From a source's memory into a sink's room the reading and the writing
  // cost nothing: no workers for them.
  if (room && holds_bytes(in)) return serial();

  auto reader = [&] {
    for (bool end = false; !end;) {
      chunk* c = h.take(h.fresh);
      if (!c) return;
      read_one(*c);
      end = c->last;
      h.give(h.filled, c);
    }
  };
  auto writer = [&] {
    for (;;) {
      chunk* c = h.take(h.worked);
      if (!c) return;
      bool last = c->last;
      if (!out.write(c->out, c->emit)) {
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
      rt.Run() != wxTHREAD_NO_ERROR)
    return serial();  // no workers
  if (wt.Run() != wxTHREAD_NO_ERROR) {
    h.halt();
    rt.Wait();
    return cipher_status::failed;
  }
  cipher_status result = cipher_status::ok;
  for (;;) {
    chunk* c = h.take(h.filled);
    if (!c) break;  // the writer failed
    if (c->bad_read) {
      result = cipher_status::read_failed;
      break;
    }
    result = work_one(*c);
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

namespace {

// The keep bytes before p[n] in tail, which held the keep bytes before p.
void move_tail(unsigned char* tail, std::size_t keep, const unsigned char* p, std::size_t n) {
  if (n >= keep) {
    std::memcpy(tail, p + n - keep, keep);
  } else if (n) {
    std::memmove(tail, tail + n, keep - n);
    std::memcpy(tail + keep - n, p, n);
  }
}

// Bytes a worker reads at a time into a buffer of its own that stays in its
// cache; a multiple of every block length used.
constexpr std::size_t read_slice = 64u << 10;

// Up to n bytes for c at stream offset off (left where the source holds
// them, if it does), with the keep bytes before them taken from tail, which
// then moves on past them.
void read_chunk(byte_source& in, chunk& c, std::size_t want, uint64_t off, std::size_t keep,
                unsigned char* tail) {
  c.n = want;
  c.in = in.take_held(c.n);
  if (!c.in) {
    c.n = read_full(in, c.bytes(), want);
    c.in = c.bytes();
  }
  c.offset = off;
  std::memcpy(c.before, tail, keep);
  move_tail(tail, keep, c.in, c.n);
}

}  // namespace

namespace {

// What the roles of a spread run share: the source and sink, the work, the
// chunks in their queues, the chunks ready to be written (by their place in
// the stream), and where the reading stands.
struct spread_run {
  spread_run(byte_source& source, long long total, byte_sink& sink, std::size_t chunk_cap,
             int workers, std::size_t keep_bytes, const unsigned char* first_before,
             const spread_work& chunk_work)
      : in(source),
        out(sink),
        cap(chunk_cap),
        keep(std::min(keep_bytes, max_spread_keep)),
        nw(static_cast<std::size_t>(std::max(1, std::min(4, workers)))),
        first(first_before),
        work(chunk_work),
        left(total),
        length(total >= 0 ? total : source.size()),
        placed(nw > 1 && source.reads_at() && length >= 0),
        chunk_count(placed ? std::max<uint64_t>(
                                 1, (static_cast<uint64_t>(length) + cap - 1) / cap)
                           : 0) {
    for (std::size_t i = 0; i < 2 * nw + 4; ++i) {
      chunks[i].reserve(cap);
      h.fresh.q.push_back(&chunks[i]);
    }
    if (keep) std::memcpy(tail, first, keep);
    room = out.room(room_size);
  }

  // A worked (or placed) chunk for the writing.
  void hand_ready(chunk* c) {
    {
      std::lock_guard<std::mutex> hold(h.m);
      ready[c->seq] = c;
    }
    ready_cv.notify_one();
  }
  // The sink's room for the bytes of a chunk at stream offset off, as long
  // as the chunks before it write all their bytes (a chunk writes fewer
  // bytes than it read only where the stream's bytes end); else its buffer.
  unsigned char* out_for(chunk& c, uint64_t off, std::size_t n) {
    return room && off + n <= room_size ? room + off : c.bytes();
  }

  byte_source& in;
  byte_sink& out;
  const std::size_t cap, keep, nw;
  const unsigned char* const first;  // the keep bytes taken as before the source
  const spread_work& work;
  hand_over h;
  chunk chunks[12];
  unsigned char* room = nullptr;
  std::size_t room_size = 0;
  std::map<uint64_t, chunk*> ready;
  std::condition_variable ready_cv;

  // Reading in order: bytes left (-1: to the end), the keep bytes before
  // the next chunk, its stream offset, and whether the last chunk is read.
  long long left;
  unsigned char tail[max_spread_keep] = {};
  uint64_t offset = 0;
  bool read_done = false;

  // Reading at the place (workers read their own chunks): how many chunks
  // there are and how many are taken.
  const long long length;
  const bool placed;
  const uint64_t chunk_count;
  uint64_t taken = 0;
};

// Reads the chunks in order: on a thread of its own beside the workers, or
// step by step where nothing runs beside.
class ordered_reader {
 public:
  explicit ordered_reader(spread_run& r) : r_(r) {}
  // Reads chunk c; true when nothing follows it.
  bool read_one(chunk& c) {
    std::size_t want = r_.cap;
    if (r_.left >= 0 && static_cast<long long>(want) > r_.left)
      want = static_cast<std::size_t>(r_.left);
    read_chunk(r_.in, c, want, r_.offset, r_.keep, r_.tail);
    c.out = r_.out_for(c, r_.offset, c.n);
    r_.offset += c.n;
    c.bad_read = r_.in.failed() || (r_.left >= 0 && c.n < want);
    if (r_.left >= 0) r_.left -= static_cast<long long>(c.n);
    c.last = c.n < r_.cap || r_.left == 0 || c.bad_read;
    return c.last;
  }
  void operator()() {
    hand_over& h = r_.h;
    for (uint64_t seq = 0;; ++seq) {
      chunk* c = h.take(h.fresh);
      if (!c) return;
      c->seq = seq;
      const bool end = read_one(*c);
      {
        std::lock_guard<std::mutex> hold(h.m);
        h.filled.q.push_back(c);
        r_.read_done = end;
      }
      if (end) {
        h.filled.cv.notify_all();
        return;
      }
      h.filled.cv.notify_one();
    }
  }

 private:
  spread_run& r_;
};

// Works the chunks the reader filled, in any order.
class chunk_worker {
 public:
  explicit chunk_worker(spread_run& r) : r_(r) {}
  void work_one(chunk& c) {
    c.skip = 0;
    c.emit = 0;
    c.status = c.bad_read ? cipher_status::read_failed
                          : r_.work(c.in, c.out, c.n, c.offset, c.before, c.emit);
  }
  void operator()() {
    hand_over& h = r_.h;
    for (;;) {
      chunk* c;
      {
        std::unique_lock<std::mutex> hold(h.m);
        h.filled.cv.wait(hold, [&] { return h.stop || r_.read_done || !h.filled.q.empty(); });
        if (h.stop || h.filled.q.empty()) return;
        c = h.filled.q.front();
        h.filled.q.pop_front();
      }
      work_one(*c);
      r_.hand_ready(c);
    }
  }

 private:
  spread_run& r_;
};

// Takes the next chunk of the stream, reads it at its place a slice at a
// time and works each slice; the slice buffer stays in its cache.
class placed_worker {
 public:
  explicit placed_worker(spread_run& r) : r_(r) {}
  void operator()() {
    std::unique_ptr<unsigned char[]> slice(new unsigned char[read_slice]);
    bool used = false;
    hand_over& h = r_.h;
    for (;;) {
      chunk* c;
      {
        // A buffer first, then the next chunk: the chunk the writing waits
        // for always has its buffer.
        std::unique_lock<std::mutex> hold(h.m);
        h.fresh.cv.wait(hold, [&] {
          return h.stop || r_.taken == r_.chunk_count || !h.fresh.q.empty();
        });
        if (h.stop || r_.taken == r_.chunk_count) break;
        c = h.fresh.q.front();
        h.fresh.q.pop_front();
        c->seq = r_.taken++;
      }
      read_placed(*c, slice.get());
      used = true;
      r_.hand_ready(c);
    }
    if (used) wipe(slice.get(), read_slice);
  }

 private:
  // Reads and works chunk c.seq; the bytes before it come from the run's
  // first bytes or from the source.
  void read_placed(chunk& c, unsigned char* slice) {
    c.offset = c.seq * r_.cap;
    const std::size_t want = static_cast<std::size_t>(
        std::min<uint64_t>(r_.cap, static_cast<uint64_t>(r_.length) - c.offset));
    c.out = r_.out_for(c, c.offset, want);
    c.n = want;
    c.skip = 0;
    c.emit = 0;
    c.status = cipher_status::ok;
    const std::size_t keep = r_.keep;
    unsigned char prev[max_spread_keep];
    if (keep && c.seq == 0)
      std::memcpy(prev, r_.first, keep);
    else if (keep && r_.in.read_at(c.offset - keep, prev, keep) < keep)
      c.status = cipher_status::read_failed;
    for (std::size_t at = 0; c.status == cipher_status::ok && (at < want || at == 0);) {
      const std::size_t m = std::min(read_slice, want - at);
      std::size_t emit = 0;
      if (r_.in.read_at(c.offset + at, slice, m) < m)
        c.status = cipher_status::read_failed;
      else
        c.status = r_.work(slice, c.out + at, m, c.offset + at, prev, emit);
      c.emit += emit;
      move_tail(prev, keep, slice, m);
      if (m == 0) break;  // an empty stream: its one empty chunk
      at += m;
    }
    c.last = c.seq + 1 == r_.chunk_count || c.status == cipher_status::read_failed;
  }

  spread_run& r_;
};

// Writes the worked chunks in their order on the calling thread and reports
// each chunk's byte count to advance.
class ordered_writer {
 public:
  ordered_writer(spread_run& r, const std::function<bool(long long)>& advance)
      : r_(r), advance_(advance) {}
  // Writes a worked chunk; ok, or why the stream stops.
  cipher_status write_one(chunk& c) {
    if (c.status != cipher_status::ok) return c.status;
    if (!r_.out.write(c.out, c.emit)) return cipher_status::write_failed;
    return advance_(static_cast<long long>(c.n)) ? cipher_status::ok : cipher_status::aborted;
  }
  cipher_status operator()() {
    cipher_status result = cipher_status::ok;
    for (uint64_t next = 0;; ++next) {
      chunk* c;
      {
        std::unique_lock<std::mutex> hold(r_.h.m);
        r_.ready_cv.wait(hold, [&] { return r_.ready.count(next) != 0; });
        c = r_.ready[next];
        r_.ready.erase(next);
      }
      result = write_one(*c);
      if (result != cipher_status::ok || c->last) return result;
      r_.h.give(r_.h.fresh, c);
    }
  }

 private:
  spread_run& r_;
  const std::function<bool(long long)>& advance_;
};

}  // namespace

cipher_status pump_spread(byte_source& in, long long total, byte_sink& out, std::size_t cap,
                          int workers, std::size_t keep, const unsigned char* first_before,
                          const spread_work& work, const std::function<bool(long long)>& advance) {
  ensure_threads_ready();
  spread_run r(in, total, out, cap, workers, keep, first_before, work);
  ordered_reader reader(r);
  chunk_worker worker(r);
  placed_worker placed(r);
  ordered_writer writer(r, advance);

  // One worker from a source's memory into a sink's room has nothing to run
  // beside: the steps in turn here.
  const bool alone = r.nw == 1 && r.room && holds_bytes(in);
  std::vector<std::unique_ptr<job_thread>> threads;
  for (std::size_t i = 0; !alone && i < r.nw; ++i) {
    auto t = r.placed ? std::make_unique<job_thread>([&] { placed(); })
                      : std::make_unique<job_thread>([&] { worker(); });
    if (t->Create() != wxTHREAD_NO_ERROR || t->Run() != wxTHREAD_NO_ERROR) break;
    threads.push_back(std::move(t));
  }
  job_thread rt([&] { reader(); });
  const bool reading = !threads.empty() && (r.placed || (rt.Create() == wxTHREAD_NO_ERROR &&
                                                         rt.Run() == wxTHREAD_NO_ERROR));
  auto join = [&] {
    r.h.halt();
    for (auto& t : threads) t->Wait();
  };
  if (!reading) {
    // No threads: the same steps in turn on this thread.
    join();
    chunk& c = r.chunks[0];
    for (;;) {
      const bool end = reader.read_one(c);
      worker.work_one(c);
      const cipher_status st = writer.write_one(c);
      if (st != cipher_status::ok || end) return st;
    }
  }
  const cipher_status result = writer();
  join();
  if (r.placed) {
    in.pass(static_cast<uint64_t>(r.length));
  } else {
    rt.Wait();
  }
  return result;
}

}  // namespace ward::fc
