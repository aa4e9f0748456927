// The process-wide objects of the application shell that the key look-ups,
// the stores and the default records read.  The shell owns them and installs
// their addresses at start-up; tests install their own.  A null member means
// "not there": the default domain is then the built-in "p256r1", the list
// empty, and the stores stay locked (no look-up, no filing).
#pragma once

#include "common/seam_scope.h"

class ell_domain;
class ellipse_list;
class longnumber;

namespace ward {

struct key_session {
  const ell_domain* current_domain = nullptr;
  const ellipse_list* domain_list = nullptr;
  const longnumber* secret_file_key = nullptr;
};
// Installs s; returns the session installed before.
key_session set_key_session(const key_session& s);
const key_session& get_key_session();

// Installs a key session for the life of the scope, then the one before
// again.
using key_session_scope = seam_scope<key_session, set_key_session>;

}  // namespace ward
