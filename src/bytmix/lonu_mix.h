// Number mixing and the number Feistel cipher: the develop_*, premix,
// lonu_feistel, lonu_encipher and lonu_decipher members of longnumber
// (declared with the type in longnumber/longnumber.h) are defined here, on
// the byte-mixing family, a library above the number type.  Code that calls
// them includes this header, so that its library names ward_lonu_mix.
#pragma once

#include "longnumber/longnumber.h"
