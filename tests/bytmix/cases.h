// Runs one named family call on a block, for the vector files and for the
// comparison with the independent model.  A case line reads
//   name arg ... : input-hex [: key-hex]
// and the call's output replaces the block.
#pragma once

#include <string>
#include <vector>

#include "support/hex.h"

namespace bytmix_test {

typedef std::vector<unsigned char> bytes;

using ward::test::hex;
using ward::test::unhex;

// False for an unknown name; rc receives the call's result.
bool run_case(const std::string& name, const std::vector<long>& args, bytes& block,
              const bytes& key, int& rc);

// Splits "name a b : in : key" into its parts.
bool parse_case(const std::string& line, std::string& name, std::vector<long>& args, bytes& in,
                bytes& key);

}  // namespace bytmix_test
