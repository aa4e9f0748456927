// Built-in values the program has always used.  They are kept here, in one
// named place, so that no other file carries them as literals.
#pragma once

namespace ward::builtin {

// Start-up key word: the secret-file key before login, and the key of the
// random pool's file.  Not a secret: anybody can read it here.
inline constexpr const char* key_word = "quimbel";

// The value (17 hex digits) that disarming puts into the secret-file key, and
// the secret number of the dummy private key record that replaces the loaded
// key.  Not a secret.
inline constexpr const char* disarm_placeholder_hex = "1f3a7c05e9d2b8461";

// Secret number of the start-up private key record; its decimal text is that
// record's id and holder and means "no private key loaded".
inline constexpr unsigned placeholder_key_number = 37;

// The dummy private key record (default constructor, disarming).
inline constexpr const char* dummy_privkey_id = "BSE";
inline constexpr const char* dummy_privkey_holder = "Mad_Cow_Desease";

// The default public key record: "no public key loaded".
inline constexpr const char* trivial_pubkey_domain = "empty";
inline constexpr const char* trivial_pubkey_id = "Trivial";
inline constexpr const char* trivial_pubkey_holder = "Do_not_use_this_Trivial_Key";

// The maintainer's public key on "stretchdom_253": it vouches for shipped
// domain lists through their .ecsm signature.  The private key was made once
// offline (scripts/make_maintainer_key.sh) and is not part of the sources.
inline constexpr const char* maintainer_id = "master_01";
inline constexpr const char* maintainer_holder = "Program_Maintainer(K.Holmer)";
inline constexpr const char* maintainer_x =
    "0a99695eba415f74a85254bfc3363f495ce29417758a31473b5111294891fca5";
inline constexpr const char* maintainer_y =
    "13ea2a918d4289e544ca95186f83365b2a8cdcf2d19118c4d3013ab06a5fb900";

}  // namespace ward::builtin
