// Scoped installation of a process-wide seam (the clock, the responder, the
// key session, a fault): the setter returns the value it replaces, and the
// scope puts that value back when it ends, also when a test fails midway.
#pragma once

#include <utility>

namespace ward {

template <class T, auto Set>
class seam_scope {
 public:
  explicit seam_scope(T value) : previous_(Set(std::move(value))) {}
  ~seam_scope() { Set(std::move(previous_)); }
  seam_scope(const seam_scope&) = delete;
  seam_scope& operator=(const seam_scope&) = delete;

 private:
  T previous_;
};

}  // namespace ward
