// Key records on curves, the .pell reader and the look-ups by id in the
// key stores (ellkeys/store_file.h) for signing and deciphering.
//
// Results: true/1 for success, 0/false for failure; failures are reported
// where they are found, through show_message and info_box.  Nothing throws.
#pragma once

#include <cstdint>

#include <wx/string.h>

#include "elliptic/elliptic.h"
#include "longnumber/longnumber.h"

class ell_pubkey {
 public:
  wxString domain_name, id, holder;
  ell_point q;

  // "empty", "Trivial", "Do_not_use_this_Trivial_Key", the base point of the
  // current domain.
  ell_pubkey();

  // Copies the point with its flag and, unless source is this, the texts;
  // false for a null source.
  bool assign(const ell_pubkey* source);
  bool assign(const ell_pubkey& source) { return assign(&source); }
  // Copies point, the domain's name, id and holder; 1.
  int set(const ell_point& point, const ell_domain& dom, const wxString& key_id,
          const wxString& key_holder);
  // Domain known (current domain or list), point not neutral and on the
  // curve; refusals in message boxes when verbose.
  bool check(int verbose) const;
  // Finds the key of that id in the public key store (unlock, read, relock);
  // the record changes only on success.
  bool load_by_id(const wxString& key_id);
};

class ell_privkey {
 public:
  longnumber d;
  wxString domain_name, id, holder;
  ell_point q;

  // The dummy record: d = the disarm placeholder, the current domain's name,
  // "BSE", "Mad_Cow_Desease", neutral point.
  ell_privkey();
  ~ell_privkey();
  ell_privkey(const ell_privkey& other);
  ell_privkey& operator=(const ell_privkey& other);

  // d, the domain's name, id, holder and q = d * G.
  static ell_privkey ell_privkey_from_int(uint32_t small_d, const ell_domain& dom,
                                          const wxString& key_id, const wxString& key_holder);
  // A fresh key pair: d uniform in [1, q) from the random pool, q = d * G.
  static ell_privkey generate(const ell_domain& dom, const wxString& key_id,
                              const wxString& key_holder);

  // Copies every field; the copy of d is locked in memory.
  void assign(const ell_privkey& other);
  // Copies the four values (d recounted and locked); q stays as it was; 1.
  int set(const longnumber& secret, const wxString& dom_name, const wxString& key_id,
          const wxString& key_holder);
};

// Finds the private key of that id in the private key store (unlock, read,
// relock), refuses a key of an unknown domain, installs d, domain name, id,
// holder and the public point d * G.  The record is unchanged on false.
bool load_privkey_by_id(ell_privkey& key, const wxString& key_id);

// The same look-up, telling the user nothing but the refusal of a key of
// an unknown domain: what it found, for callers with messages of their own.
enum class privkey_lookup {
  loaded,
  store_unreadable,  // the store did not unlock or read
  not_found,         // no record filed under the ID
  no_holder,         // the record's fields, the first one missing
  no_domain,
  no_d,
  bad_d,             // a d field that does not read back as a key
  unknown_domain,    // refused after its message
};
privkey_lookup find_privkey_by_id(ell_privkey& key, const wxString& key_id);

// Reads a .pell public key exchange file into id, holder, domain name and
// q.x, q.y (in place); the point is not checked.
bool read_pubkey_file(ell_pubkey& key, const wxString& path);
// The longest ID, holder or domain name a .pell file holds, in UTF-8 bytes:
// the reader takes no more, and the writer cuts each text value to it.
inline constexpr std::size_t pell_text_bytes = 300;
// A .pell file larger than this is refused unread (its five fields take at
// most about 2 KB; docs/formats.md).
inline constexpr std::size_t max_pell_bytes = 16 << 10;
