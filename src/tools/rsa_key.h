// RSA key records, kept beside the elliptic-curve code for callers that may
// want them: a record with its consistency tests and block size, the block
// padding (rsa_pad, clean_rsa), block-wise powers with the private exponent
// (prep_rsa) and their inverse with the public one (deciph_e_rsa), the
// public part's export file and a signature text.  No menu reaches them.
//
// Byte lengths of padded and blocked numbers are their allocated lengths.
// Every refusal is shown with info_box and leaves its input as it was
// (prep_rsa leaves the message padded when it refuses after padding).
// Layouts: docs/formats.md, "RSA key records".
#pragma once

#include <cstdint>

#include <wx/string.h>

#include "longnumber/longnumber.h"

namespace ward::tools {

// The round-trip test value and the random bytes per block of prep_rsa.
inline constexpr uint32_t rsa_test_value = 123456789;
inline constexpr int32_t rsa_padding = 2;

}  // namespace ward::tools

class rsa_key {
 public:
  // 0: not checked, or its round trip failed; 1: public part only; 2: whole
  // key, round trip modulo n; 3: whole key with its factors, round trip
  // through the residues.
  uint8_t state;
  longnumber e, n;
  longnumber d;     // zero in a record of state 1
  longnumber p, q;  // zero unless the factors were given
  uint32_t blosiz;  // payload bytes per block
  wxString id;      // also the export file's base name
  wxString holder;

  // A placeholder: state 0, every number zero.
  rsa_key();
  // The public part: state 1, block size kept as given.
  rsa_key(const wxString& id, const wxString& holder, uint32_t blosiz, const longnumber& e,
          const longnumber& n);
  // With the private exponent: state 2 when the round trip modulo n holds,
  // else 0.  A block size of 0 becomes the largest n allows.
  rsa_key(const wxString& id, const wxString& holder, uint32_t blosiz, const longnumber& e,
          const longnumber& n, const longnumber& d);
  // With the factors (n := p*q): state 3 when the round trip through the
  // residues holds, else 2 when the one modulo n does, else 0.
  rsa_key(const wxString& id, const wxString& holder, uint32_t blosiz, const longnumber& e,
          const longnumber& p, const longnumber& q, const longnumber& d);
  rsa_key(const rsa_key& other);
  rsa_key& operator=(const rsa_key& other);
  ~rsa_key();

  // 123456789^e^d modulo p*q through the residues, and modulo n.
  bool test_private();
  bool test_public();
  // The largest block size n allows ((significant bytes of n) - 1, at most
  // 65535); a larger stored one is corrected with "blosiz was defective \n
  // and had to be resized!".
  uint32_t check_blosiz();
  // Writes id + ".r_exp" in the working folder (state 1 or above).  The id
  // must be a bare file name.
  bool export_public();

 private:
  void lock_secrets();
};

// "rsg: " and the number's decimal digits into the named file.
bool write_rsa_sig(const wxString& file_name, longnumber& number);

// The padded layout of blocks of L bytes with k random bytes on top of
// each; the count of random runs written, -1 when refused (k > L - 5).
int rsa_pad(longnumber& message, int32_t L, int32_t k);
// The message a padded number carries; its byte count N, 0 when refused
// (a length that is no multiple of L, or a count beyond the blocks' room).
uint32_t clean_rsa(longnumber& padded, int32_t L, int32_t k);

// Pads the message and raises every block to d (state 2 or 3).
bool prep_rsa(longnumber& message, const rsa_key& key);
// Raises every block to e, checks and drops the top byte, removes the
// padding.
bool deciph_e_rsa(longnumber& cipher, const rsa_key& key);
