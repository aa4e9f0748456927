// The engine values the elliptic cipher writer hands the file engine, by
// algorithm identifier, and the suffixes: both from the cipher table.
#include "common/messages.h"
#include "ellcipher/ellcipher.h"
#include "ellcipher/ellcipher_internal.h"
#include "filecipher/filecipher.h"

namespace ward::ellcipher {

namespace {

constexpr engine_values fallback_values = {480, 4, 3};  // those of V_cnt_1c

}  // namespace

bool find_engine_values(const wxString& identifier, engine_values& out) {
  const cipher_entry* e = find_cipher(identifier);
  if (!e || !e->values.given()) {
    out = fallback_values;
    return false;
  }
  out = {e->values.half_block, e->values.rounds, e->values.develop_rounds};
  return true;
}

engine_values engine_values_for(const wxString& identifier) {
  engine_values v;
  if (!find_engine_values(identifier, v))
    show_message(tr("algortihm not known, using\nV_cnt_1c as default"), 3);
  return v;
}

const char* cipher_suffix(const wxString& identifier) {
  const cipher_entry* e = find_cipher(identifier);
  return e ? e->suffix : nullptr;
}

}  // namespace ward::ellcipher
