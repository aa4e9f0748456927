// The password cipher's table of ciphers with their engine values.
#include "tools/password_cipher.h"

namespace ward::tools {

namespace {

// Rounds, round parameter and block argument are the file engine's
// arguments; the block argument is also the MAC's block length.
const ciph_algo table[ciph_algo_count] = {
    {"aes", "AES", 0, 1, 16, "sha2", true},
    {"Nzjab_6_2", "Nzjab_6_2", 4, 2, 65, "Vorta_c", true},
    {"Vorta_3", "Vorta_3", 4, 2, 65, "Vorta_c", true},
    {"Vorta_o2", "Vorta_o2", 4, 2, 512, "Vorta_c", true},
    {"Vorta_o5", "Vorta_o5", 4, 2, 512, "Vorta_c", true},
    {"Vorta_l", "Vorta_l", 4, 2, 512, "Vorta_b", true},
    {"Vorta_ls", "Vorta_ls", 4, 2, 512, "Vorta_c", true},
    {"Qespi_y7", "Qespi_y7", 4, 3, 512, "Vorta_c", true},
    {"Vorta_lb", "Vorta_lb", 4, 3, 512, "Vorta_b", false},
    {"Vorta_lc", "Vorta_lc", 4, 3, 512, "Vorta_c", true},
    {"Vorta_ld", "Vorta_ld", 4, 3, 512, "Vorta_d", true},
    {"threefish", "Threefish", 0, 1, 128, "skein", true},
    {"V_cnt_1c", "V_cnt_1c", 4, 3, 512, "Vorta_c", true},
    {"V_cnt_1d", "V_cnt_1d", 4, 4, 512, "Vorta_d", true},
    {"A_erm_8x", "A_erm_8x", 4, 4, 512, "Vorta_b", true},
    {"vlight", "vlight", 3, 1, 512, "JH", true},
    {"vlightx", "vlight_x", 3, 1, 512, "JH", true},
    {"chimera", "chimera", 3, 1, 512, "skein", true},
};

// Settings' default cipher list ("aes", "threefish", "vlight_x", "V_cnt_lb",
// "V_cnt_lc", "V_cnt_ld", "Vorta_l", "Vorta_lc", "chimera") to rows here.
const int from_default[] = {0, 11, 16, 14, 12, 13, 5, 9, 17};

}  // namespace

const ciph_algo& ciph_algo_at(int pos) { return table[pos]; }

int find_ciph_algo(const wxString& identifier) {
  for (int i = 0; i < ciph_algo_count; ++i)
    if (identifier == wxString::FromAscii(table[i].identifier)) return i;
  return -1;
}

int ciph_choice_for_default(int32_t def_cip_index) {
  const int32_t n = sizeof(from_default) / sizeof(from_default[0]);
  return def_cip_index >= 0 && def_cip_index < n ? from_default[def_cip_index] : -1;
}

}  // namespace ward::tools
