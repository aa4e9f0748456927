// The built-in keys: the maintainer's public key, the start-up placeholder
// private key and the tests for placeholder and default records.
#pragma once

#include "ellkeys/ell_keys.h"

// The start-up placeholder key (d = placeholder_key_number, id and holder its
// decimal text, q = d * G on dom), and the test the dialogs make before they
// sign or store: true for that placeholder, for the dummy record of the
// default constructor and for any d below 2 or equal to a built-in value.
ell_privkey make_placeholder_privkey(const ell_domain& dom);
bool is_placeholder_privkey(const ell_privkey& key);
// True for the default public record (id "Trivial").
bool is_trivial_pubkey(const ell_pubkey& key);

// The maintainer key "master_01": the built-in point, the name of the
// stretch domain, holder "Program_Maintainer(K.Holmer)".
void install_maintainer_key(ell_pubkey& key, const ell_domain& stretch_domain);
