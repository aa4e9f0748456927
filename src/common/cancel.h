// The request to stop a long run at its next chunk.  The progress display's
// Cancel (and its Escape and close box) raises it, from any thread; the
// engines poll it between chunks (cancel_point) and end through their abort
// or failure path, which removes what the run wrote; the caller that opened
// the run then says that nothing was done.
//
// A run is the life of a cancel_run.  The request is cleared when the
// outermost run starts and when it ends; outside a run it cannot be raised,
// so a request never reaches a later run.
#pragma once

#include <functional>

#include "common/seam_scope.h"

namespace ward {

// Asks the run in force to stop (nothing outside a run).
void request_cancel();
// True once the run in force was asked to stop.
bool cancel_requested();
// The engines' poll between chunks: true when the run is to stop there.
bool cancel_point();
// True inside a run: a progress display shown now offers Cancel.
bool in_cancel_run();

class cancel_run {
 public:
  cancel_run();
  ~cancel_run();
  cancel_run(const cancel_run&) = delete;
  cancel_run& operator=(const cancel_run&) = delete;
};

// Test seam: called at every cancel_point of a run with its count (from 1),
// before the request is read; it may raise the request there.
using cancel_hook = std::function<void(long)>;
cancel_hook set_cancel_hook(cancel_hook hook);
using cancel_hook_scope = seam_scope<cancel_hook, set_cancel_hook>;

}  // namespace ward
