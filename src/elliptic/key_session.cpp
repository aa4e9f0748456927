/*
 * Keeps one process-wide session; the getter's reference sees every later set.
 */
#include "elliptic/key_session.h"

namespace ward {

namespace {
key_session g_session;
}  // namespace

void set_key_session(const key_session& s) { g_session = s; }
const key_session& get_key_session() { return g_session; }

}  // namespace ward
