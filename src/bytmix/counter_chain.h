// Byte statistics of the family's primitives over a counter: block k is the
// value k written as n little-endian bytes; each block is put through the
// named primitive (or chain of primitives) and every output byte is tallied
// until V*256 bytes are counted.  A good mix fills all 256 entries about
// equally.
#pragma once

#include <cstdint>

#include <wx/string.h>

// table: 256 counters, cleared here.  samples: V, the expected count of each
// byte value; block: n bytes; rounds: c, passed to the primitives.  Test names:
// "bytadd_solo", "bytadd_a_solo", "bytmult_solo", "bytmult_a_solo",
// "bytperm_solo", "mult_add", "mult_a_add", "mult_a_add_a", "add_mult",
// "add_a_mult_a", "int_add", "int_add_combl", "dev_a_half", "dev_a_full",
// "dev_e".  1 when the table is filled; 0 for an unknown name ("unknown test
// in counter chain freq", table untouched) or a block size below 1.
int counter_chain_freq(int32_t* table, int32_t samples, int32_t block, const wxString& test,
                       int32_t rounds);
