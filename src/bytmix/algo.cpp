// The cipher identifiers of the family and their algorithm numbers.

#include "bytmix/bytmix.h"
#include "common/messages.h"

namespace {
struct algo_entry {
  const char* identifier;
  uint32_t number;
};

// In comparison order; no literal equals another.
const algo_entry algo_table[] = {
    {"Nzjab_6_2", 18}, {"Vorta_3", 19},  {"Vorta_4", 0},   {"Vorta_5", 1},  {"Vorta_x2", 2},
    {"Vorta_x5", 3},   {"Vorta_o2", 4},  {"Vorta_o5", 5},  {"Vorta_l", 6},  {"Vorta_ls", 7},
    {"Qespi_y7", 8},   {"Vorta_lc", 9},  {"Vorta_ld", 10}, {"Vorta_lb", 11}, {"vlight", 15},
    {"vlightx", 16},   {"threefish", 17}, {"chimera", 20},
};
}  // namespace

uint32_t algo_number(const wxString& identifier) {
  for (const algo_entry& e : algo_table)
    if (identifier == tr(e.identifier)) return e.number;
  return 1001;
}
