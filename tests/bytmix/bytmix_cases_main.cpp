// Reads case lines from standard input and prints "rc output-hex" for each,
// for the comparison with the independent model.

#include <iostream>
#include <string>

#include <wx/init.h>

#include "cases.h"
#include "support/scripted_responder.h"

int main() {
  wxInitializer init;
  ward::test::scripted_responder quiet;  // messages stay off the output
  std::string line;
  while (std::getline(std::cin, line)) {
    std::string name;
    std::vector<long> args;
    bytmix_test::bytes block, key;
    int rc = 0;
    if (!bytmix_test::parse_case(line, name, args, block, key) ||
        !bytmix_test::run_case(name, args, block, key, rc)) {
      std::cout << "unknown\n";
      continue;
    }
    std::cout << rc << ' ' << bytmix_test::hex(block) << '\n';
  }
  return 0;
}
