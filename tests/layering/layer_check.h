// The layering check: every include between files under src/, every link in
// src/'s CMakeLists.txt files and the layer table src/layers.txt itself.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace ward::layering {

// Extra lines appended to files of the tree before the check (path relative
// to the root, e.g. "src/longnumber/longnumber.cpp"), for planting faults.
using planted_lines = std::map<std::string, std::string>;

// One line per fault found in the tree at root (which holds CMakeLists.txt
// and src/); empty when the tree keeps its layers.
std::vector<std::string> check_tree(const std::filesystem::path& root,
                                    const planted_lines& planted = {});

}  // namespace ward::layering
