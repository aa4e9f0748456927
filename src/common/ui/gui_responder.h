// The responder that shows windows: the timed message, the "News:" box, the
// toolkit's message box, the question and input dialogs, the file and
// directory choosers, progress dialogs and busy notices.
//
// Reports raised on a worker thread never touch the toolkit there: they are
// queued and shown in order on the GUI thread (CallAfter); the worker does not
// wait.  Questions and choices from a worker get the negative answer.
#pragma once

#include <memory>

#include "common/responder.h"

namespace ward {

struct report_queue;

class gui_responder : public responder {
 public:
  gui_responder();
  ~gui_responder() override;

  WARD_RESPONDER_OVERRIDES

  // Reports queued by workers and not yet shown.
  size_t queued() const;

 private:
  std::shared_ptr<report_queue> queue_;
};

}  // namespace ward
