// Built-in values the program has always used.  They are kept here, in one
// named place, so that no other file carries them as literals.
#pragma once

namespace ward::builtin {

// Start-up key word: the secret-file key before login, and the key of the
// random pool's file.  Not a secret: anybody can read it here.
inline constexpr const char* key_word = "quimbel";

}  // namespace ward::builtin
