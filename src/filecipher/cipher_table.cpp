// The cipher table and the output names of the stream engines.
#include <cstring>

#include "common/messages.h"
#include "filecipher/filecipher_internal.h"

namespace ward {

namespace {

constexpr engine_triple none = {0, 0, 0};

// Engine values: half block, Feistel rounds, develop rounds; the last column
// holds the legacy store lock's where they differ (none: the same).
// Counter-mode identifiers take their key development from the family member
// of the same letter: c -> Vorta_lc (3 lanes), d -> Vorta_ld (4 lanes),
// b -> Vorta_lb (2 lanes).
const cipher_entry table[] = {
    {"Nzjab_6_2", "_c3", engine_kind::feistel_block, "Nzjab_6_2", none, none},
    {"Vorta_3", "_v3", engine_kind::feistel_block, "Vorta_3", none, none},
    {"Vorta_4", "_v4", engine_kind::feistel_block, "Vorta_4", {512, 5, 3}, none},
    {"Vorta_5", "_v5", engine_kind::feistel_block, "Vorta_5", {512, 5, 3}, none},
    {"Vorta_x2", "_x2", engine_kind::feistel_block, "Vorta_x2", {512, 5, 3}, none},
    {"Vorta_x5", "_x5", engine_kind::feistel_block, "Vorta_x5", {512, 5, 3}, none},
    {"Vorta_o2", "_o2", engine_kind::feistel_block, "Vorta_o2", {512, 4, 2}, none},
    {"Vorta_o5", "_o5", engine_kind::feistel_block, "Vorta_o5", {512, 4, 2}, none},
    {"Vorta_l", "_l", engine_kind::feistel_block, "Vorta_l", {512, 4, 2}, none},
    {"Vorta_ls", "_ls", engine_kind::feistel_block, "Vorta_ls", {480, 4, 2}, none},
    {"Qespi_y7", "_l3", engine_kind::feistel_block, "Qespi_y7", {480, 4, 3}, none},
    {"Vorta_lb", "_lb", engine_kind::feistel_block, "Vorta_lb", {480, 4, 3}, none},
    {"Vorta_lc", "_lc", engine_kind::feistel_block, "Vorta_lc", {480, 4, 3}, none},
    {"Vorta_ld", "_ld", engine_kind::feistel_block, "Vorta_ld", {480, 4, 3}, none},
    {"aes", "_ae", engine_kind::aes_block, nullptr, {16, 0, 1}, none},
    {"V_cnt_1c", "_1c", engine_kind::counter, "Vorta_lc", {480, 4, 3}, none},
    {"V_cnt_1d", "_1d", engine_kind::counter, "Vorta_ld", {480, 4, 3}, none},
    {"A_erm_8x", "_1b", engine_kind::counter, "Vorta_lb", {480, 4, 3}, none},
    {"vlight", "_vl", engine_kind::light, "vlight", {480, 2, 1}, {480, 4, 3}},
    {"vlightx", "_vx", engine_kind::light, "vlightx", {480, 2, 1}, {480, 4, 3}},
    {"threefish", "_tf", engine_kind::threefish, nullptr, {128, 0, 0}, none},
    {"chimera", "_vf", engine_kind::chimera, "chimera", {512, 2, 1}, {512, 4, 3}},
};

bool ends_with(const std::string& s, const char* tail) {
  std::size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

}  // namespace

const cipher_entry* find_cipher(const wxString& identifier) {
  for (const cipher_entry& e : table)
    if (identifier == wxString::FromAscii(e.identifier)) return &e;
  return nullptr;
}

const cipher_entry* cipher_table() { return table; }
std::size_t cipher_count() { return sizeof(table) / sizeof(table[0]); }

bool stream_output_name(const std::string& cipher_path, const cipher_entry& entry,
                        std::string& out, bool quiet) {
  engine_params p;
  p.quiet = quiet;
  const char* cut = nullptr;
  if (ends_with(cipher_path, "_ciph") || ends_with(cipher_path, ".ciph"))
    cut = "_ciph";
  else if (ends_with(cipher_path, entry.suffix))
    cut = entry.suffix;
  std::string name;
  if (cut) {
    name = cipher_path.substr(0, cipher_path.size() - std::strlen(cut));
  } else if (entry.kind == engine_kind::light) {
    fc::say(p, "Warning!\nno reasonable file extension found\n cutting off last 3 chars in decipher",
            5);
    if (cipher_path.size() > 3) name = cipher_path.substr(0, cipher_path.size() - 3);
  }
  // Nothing left of the file's own name: no output name.
  if (name.empty() || name.back() == '/') {
    fc::news(p, "unknown filename marker! \n aborting (2)");
    return false;
  }
  out = name;
  return true;
}

}  // namespace ward
