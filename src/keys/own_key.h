// The private key workbench's rules without its window: a new secret for
// "Make New Key" and the checks "Store internally" makes before it files
// the own key.  The workbench shows the fields; everything here is told to
// the user through the responder.
#pragma once

#include <wx/string.h>

#include "elliptic/elliptic.h"
#include "longnumber/longnumber.h"

class ell_privkey;

namespace ward::keys {

// A new secret on dom: |q| + 3 bytes from the random pool, mixed by two
// rounds of the one-way development and reduced modulo q.  The rare zero
// is drawn again, so the secret lies in [1, q - 1].  secret is locked in
// memory; the caller wipes it.
void make_new_secret(const ell_domain& dom, longnumber& secret);

// The workbench's Key_ID, Full Name and Key Domain fields.
struct own_key_fields {
  wxString id, holder, domain;
};

enum class own_key_store { stored, refused };

// "Store internally" for key (its d already read from the secret field):
// the placeholders "ID?" and "NAME?" refused; an ID that does not end in
// id_suffix asked about (kept, or fixed: fields.id then holds the fixed
// text for the field); blanks in ID and holder filed as "_"; a secret the
// key domain refuses; an ID taken in either store; then the private
// record.  key carries the filed ID, holder and domain afterwards (also
// when the ID was taken, as the window's fields do).
own_key_store store_own_key(ell_privkey& key, own_key_fields& fields, const wxString& id_suffix,
                            const ell_domain& key_domain);

// The public part of key (its point already computed) in the public store;
// false after the store's message.
bool file_own_public_part(const ell_privkey& key);

}  // namespace ward::keys
