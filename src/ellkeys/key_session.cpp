/*
 * Keeps one process-wide session by value and returns the displaced one so callers can restore it.
 */
#include "ellkeys/key_session.h"

namespace ward {

namespace {
key_session g_session;
}  // namespace

key_session set_key_session(const key_session& s) {
  const key_session previous = g_session;
  g_session = s;
  return previous;
}
const key_session& get_key_session() { return g_session; }

}  // namespace ward
