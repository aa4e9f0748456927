// The work behind the public key list dialog (DeletePubEllky): moving,
// deleting and exporting the key filed under a row's ID, and importing a
// .pell file into the public key store.  Each reads the store whole under
// the session's key (read_pub_store); the changes rewrite it whole as one
// change (rewrite_pub_store) or append one key (append_pubkey_record), so a
// store that does not unlock is never written.  Every outcome is told to the
// user here.
#pragma once

#include <wx/string.h>

class ell_pubkey;

namespace ward::keys {

enum class key_move { up, down, top, bottom };

// The first record filed under id moves one place up or down, or to the top
// or the bottom; the store is rewritten whole, the name file from the key
// file's records.  True when the store was rewritten; false (store
// unchanged) when it does not read, holds one key or none, has no record
// of that ID, or the key already stands at that end.
bool move_pubkey(const wxString& id, key_move move);

// Deletes the first record filed under id.  When current_pubkey carried
// that ID it becomes the first key left (the "Trivial" record, after a
// warning, when none is left); default_pubkey_name "empty" when it named
// the ID.  True when the store was rewritten.
bool delete_pubkey(const wxString& id);

// A copy of the first record filed under id; the store is only read.
bool find_pubkey(const wxString& id, ell_pubkey& out);

// Writes the first record filed under id to a .pell file the user names
// (proposed: the ID + ".pell" in the key tray).  The record is read before
// the chooser opens; the store is not written.  True when a file was written.
bool export_stored_pubkey(const wxString& id);

// What a key read from a .pell file must pass before it is taken.
enum class pell_check { ok, unreadable, unknown_domain, off_curve, neutral };
// read_pubkey_file into key (which tells why it fails), then the domain in
// the domain list, the point on its curve and not the neutral element.
pell_check read_pell_key(ell_pubkey& key, const wxString& path);

// Files key in the public key store when ell_pubkey::check passes ("invalid
// public key") and its ID is free in the public and the private store, each
// refusal with its message; append_pubkey_record then refuses values over
// 200 bytes and a store that does not unlock.  True when filed.
bool file_checked_pubkey(const ell_pubkey& key);

// The list dialog's import of the .pell file at path (empty: none chosen):
// refused when missing, unreadable, of an unknown domain, off its curve,
// the neutral element or invalid, or when its ID is in use; else filed.
bool import_pubkey_file_to_store(const wxString& path);

}  // namespace ward::keys
