// The engine values the elliptic cipher writer hands the file engine, by
// algorithm identifier; the suffixes come from the cipher table.
#include "common/messages.h"
#include "ellcipher/ellcipher.h"
#include "ellcipher/ellcipher_internal.h"
#include "filecipher/filecipher.h"

namespace ward::ellcipher {

namespace {

struct engine_row {
  const char* identifier;
  engine_values values;
};

// half block, Feistel rounds, develop rounds
constexpr engine_row engine_table[] = {
    {"Vorta_4", {512, 5, 3}},   {"Vorta_5", {512, 5, 3}},  {"Vorta_x2", {512, 5, 3}},
    {"Vorta_x5", {512, 5, 3}},  {"Vorta_o2", {512, 4, 2}}, {"Vorta_o5", {512, 4, 2}},
    {"Vorta_l", {512, 4, 2}},   {"Vorta_ls", {480, 4, 2}}, {"Qespi_y7", {480, 4, 3}},
    {"Vorta_lc", {480, 4, 3}},  {"Vorta_ld", {480, 4, 3}}, {"Vorta_lb", {480, 4, 3}},
    {"aes", {16, 0, 1}},        {"threefish", {128, 0, 0}}, {"V_cnt_1c", {480, 4, 3}},
    {"V_cnt_1d", {480, 4, 3}},  {"A_erm_8x", {480, 4, 3}}, {"vlight", {480, 2, 1}},
    {"vlightx", {480, 2, 1}},   {"chimera", {512, 2, 1}},
};
constexpr engine_values fallback_values = {480, 4, 3};  // those of V_cnt_1c

}  // namespace

bool find_engine_values(const wxString& identifier, engine_values& out) {
  for (const engine_row& row : engine_table)
    if (identifier == wxString::FromAscii(row.identifier)) {
      out = row.values;
      return true;
    }
  out = fallback_values;
  return false;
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
