// The work behind the decipher dialog: the header reader, the key loader
// and the key autoload, "Do Decipher" (cap removal, dispatch on the header's
// identifier, the counter and stream family) and the two block-family
// deciphers, for a clear and for a decapped header.  The key that deciphers
// is always the session's private key (current_privkey).
//
// Every action runs the inactivity guard first; when the session cannot be
// re-armed the action stops at once and asks its window to close, so nothing
// is read or written under the placeholder key.
//
// A restored file lands in the cipher file's folder under the last part of
// its stored name; an existing file of that name becomes name + "_old".  A
// restored name ending in ".sf" is a signature+document compound: it is
// split into document + ".ecsg" and the document (same "_old" rule) unless
// the dialog's checkbox asks for the decipher only.  The body is deciphered
// straight from its offset in the cipher file; the plain file is written
// once, beside its target, and renamed into place when complete.
#pragma once

#include <cstdint>

#include <wx/string.h>

#include "ellkeys/ell_keys.h"
#include "elliptic/elliptic.h"
#include "longnumber/longnumber.h"

namespace ward::ellcipher {

// Said when the user gives up a decipherment (the cap question, or Cancel).
inline constexpr const char* decipher_aborted_text = "Aborted, Do nothing!";

class decipher_session {
 public:
  decipher_session();
  virtual ~decipher_session();
  decipher_session(const decipher_session&) = delete;
  decipher_session& operator=(const decipher_session&) = delete;

  // ---- the header and the key --------------------------------------------

  // Reads the clear header of the file at path into hdr_kid, hdr_domnam,
  // hdr_algo ("Nzjab_6_2" when it names none), hdr_b and dec_domain.  1 when
  // B lies on the domain's curve; 0 for no file, three fields or fewer (no
  // message), B off the curve, a path over 1000 characters (refused).
  int read_header(const wxString& path);
  // Loads the private key filed under key_id (a key of an unknown domain is
  // refused) as sel_key and as the session's key; dec_domain its domain,
  // default_privkey_name its ID, pars_set 1.  1, or 0 after the messages.
  int load_priv_key(const wxString& key_id);
  // After read_header gave 1: when the private name file holds hdr_kid, its
  // key is loaded; pars_set becomes 0.
  void key_autoload();
  // A chosen or dropped cipher file: cipher_path := path, the header read,
  // then the key autoload or the hint that the header may be capped.
  // read_header's result.
  int take_cipher_file(const wxString& path);
  // After the store's key selection: default_privkey_name := the session
  // key's ID, pars_set := 0.
  void key_selected();

  // ---- deciphering ---------------------------------------------------------

  // "Do Decipher" on the file field.
  void OnDoDecipher();
  // The block family with the header in clear (the file field names it).
  void DoDecipherSplit();
  // The block family after the cap came off: the body from decap_offset.
  void DoDecipherCBC(const wxString& path);

  // ---- the dialog's members ----------------------------------------------
  wxString cipher_path;
  wxString hdr_kid;     // "xxx": the recipient is hidden
  wxString hdr_domnam;
  wxString hdr_algo;
  ell_point hdr_b;      // d^-1 B after a decipher
  ell_privkey sel_key;  // the key last loaded by ID
  ell_domain dec_domain;
  unsigned char pars_set = 0;
  uint32_t decap_offset = 0;  // bytes of the cap removed (salt, primer, header)
  longnumber cbc_key;         // body key of the decapped block path

 protected:
  // What the operations ask of their window.
  virtual wxString file_field() const = 0;
  // "enforce decipher only\nno automatic splicing".
  virtual bool enforce_only() const = 0;
  // The cap question: 1 confirms word and legacy flag, any other result
  // gives up.
  virtual int ask_cap_word(const wxString& prompt, wxString& word, bool& legacy) = 0;
  // The guard could not re-arm the session: close without force.
  virtual void request_close() {}
  // The key fields show the session's key.
  virtual void show_session_key() {}

  // check_activity; false: request_close, and stopped() holds (every later
  // guard refuses at once).
  bool guard();

 public:
  // The guard has refused: the action in progress stopped there.
  bool stopped() const { return refused_; }

 private:
  bool refused_ = false;
  // Step by step in decipher_session.cpp and block_decipher.cpp.
  bool remove_cap(int& decapped);
  bool shared_key(longnumber& key);
  void key_domain_into_dec_domain();
  void warn_key_id() const;
  void warn_domain() const;
  // The file to decipher; false after the message when it is missing.
  bool cipher_file_exists(const wxString& path) const;
  // warn_domain, the key's domain into dec_domain, then shared_key.
  bool domain_and_key(longnumber& key);
  // A restored compound of signature and document split (the current
  // layout first), each outcome told; the older layout's and the failure's
  // texts are the caller's.  default_privkey_name := the key used.
  void split_recovered(const wxString& restored, const char* legacy_text, const char* failed_text);
};

// The identifier families: the block family goes through the legacy lock's
// engine, the stream family through the counter and stream engines.
bool is_block_family(const wxString& identifier);
bool is_stream_family(const wxString& identifier);

}  // namespace ward::ellcipher
