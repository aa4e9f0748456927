// Steps shared by the plain and the keyed JH file readers.  Internal.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>

#include <wx/string.h>

#include "hashes/jh.h"

class longnumber;

namespace ward::hashes {

constexpr uint32_t jh_wrapper_buffer = 4000;

// Opens, leaves out skip bytes and checks the digest size, with the messages
// every JH file reader shows ("could not open file", "could not read enough
// bytes from file!", "wrong rh-hashlength!"); 0 with f open, or 1 / 2.
int jh_open_and_skip(const char* path, int32_t skip, int32_t hash_bits, file_ptr& f);
// Feeds the rest of the file in chunks of buffer_size bytes and finishes into
// digest; 2 on a stream error.
int jh_feed_file(jh_state* s, std::FILE* f, uint32_t buffer_size, uint8_t* digest);
// The number wrapper: size rule, file-name rules, reader, messages, digest.
bool jh_number(longnumber& result, const wxString& file_name, int32_t hash_bits, uint8_t verbose,
               const std::function<int(const char*, uint8_t*)>& read);

}  // namespace ward::hashes
