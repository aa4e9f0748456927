// The engine parameters the password cipher hands each identifier, shared by
// the cipher benchmarks.
#pragma once

#include <cstdint>

namespace bench {

struct cipher_row {
  const char* id;
  int32_t rounds, round_param, block_arg;
};

inline constexpr cipher_row cipher_rows[] = {
    {"aes", 0, 1, 16},       {"Nzjab_6_2", 4, 2, 65}, {"Vorta_3", 4, 2, 65},
    {"Vorta_4", 5, 3, 512},  {"Vorta_5", 5, 3, 512},  {"Vorta_x2", 5, 3, 512},
    {"Vorta_x5", 5, 3, 512}, {"Vorta_o2", 4, 2, 512}, {"Vorta_o5", 4, 2, 512},
    {"Vorta_l", 4, 2, 512},  {"Vorta_ls", 4, 2, 512}, {"Qespi_y7", 4, 3, 512},
    {"Vorta_lb", 4, 3, 512}, {"Vorta_lc", 4, 3, 512}, {"Vorta_ld", 4, 3, 512},
    {"V_cnt_1c", 4, 3, 512}, {"V_cnt_1d", 4, 4, 512}, {"A_erm_8x", 4, 4, 512},
    {"vlight", 3, 1, 512},   {"vlightx", 3, 1, 512},  {"threefish", 0, 1, 128},
    {"chimera", 3, 1, 512},
};

}  // namespace bench
