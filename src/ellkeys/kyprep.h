// Key stretching of passphrases on a curve: the secret-file key, the cap's
// word keys and the export and cipher passwords come from here.
//
// The derivation is described byte by byte in docs/formats.md ("Key
// stretching"); stored files depend on it, so tests/data/kyprep_vectors.txt
// freezes its output.
#pragma once

#include <cstdint>

#include <wx/string.h>

class ell_domain;
class longnumber;

// Key lengths kyprep accepts, and the largest stretch factor: a factor read
// from a file (salt.txt, an export or cipher header) cannot pin the program.
inline constexpr int32_t kyprep_min_keylen = 5;
inline constexpr int32_t kyprep_max_keylen = 2000;
inline constexpr int32_t kyprep_max_factor = 800;

// out := keylen bytes derived from the passphrase (UTF-8, or with legacy one
// byte per character), every allocated byte of the salt (may be null) and
// factor rounds of scalar multiplication on dom (may be null: no rounds).
// The out buffer ends keylen + 2 bytes long, zero above the key, unless the
// buffer holding passphrase and salt was already keylen + 2 .. keylen + 10
// bytes long (that length is kept).  Progress "stretching" one step a round.
bool kyprep(longnumber& out, const wxString& passphrase, const longnumber* salt,
            const ell_domain* dom, int32_t factor, int32_t keylen, int legacy);
// The long form: the same inputs with a second one-way development of the
// running state each round and of the output (the cap's non-legacy KDF).
bool kyprep_long(longnumber& out, const wxString& passphrase, const longnumber* salt,
                 const ell_domain* dom, int32_t factor, int32_t keylen, int legacy);
