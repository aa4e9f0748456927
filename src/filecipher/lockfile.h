// Locked store files and file MACs.
//
//  - Legacy lock form: a store at path P rests as P + the identifier's
//    suffix ("_c3" for "Nzjab_6_2", ...), a bare cipher body of the engine
//    the identifier selects, keyed by the key number's significant bytes.
//  - Container form: P + "_cph", a short text header (version, algorithm and
//    engine values, nonce, MAC identifier, MAC) followed by the cipher body;
//    the MAC covers the body and is keyed from the key and the header.
//  - Compound cipher files: a first-level header file and a plain file
//    enciphered as one plaintext behind an existing clear header.
//  - ".mac" files guarding a file under a key.
//
// Every file is written beside its target and renamed over it only when
// complete; plain files are created with mode 0600.  Paths longer than 800
// characters are refused.  Results: true (nonzero) for success; every
// failure has been reported to the user before the call returns.  The
// formats are described in docs/formats.md ("Locked store files", "MAC
// files").
#pragma once

#include <cstdint>
#include <string>

#include <wx/string.h>

class longnumber;

// ---- legacy lock form: P + suffix -----------------------------------------

// Deciphers path + suffix into path; with remove_cipher the locked form is
// removed afterwards.
bool unlock_file_legacy(const wxString& path, const longnumber& key, const wxString& algo,
                        int progress, int remove_cipher);
// unlock_file_legacy keeping the locked form.
bool unlock_file_legacy_keep(const wxString& path, const longnumber& key, const wxString& algo,
                             int progress);
// Enciphers path into path + suffix (replacing it) and removes path.
bool lock_file_legacy(const wxString& path, const longnumber& key, const wxString& algo,
                      int progress);
// Ends a keep-unlock: removes path when path + suffix still exists, else
// locks it as lock_file_legacy does.
bool relock_file_legacy(const wxString& path, const longnumber& key, const wxString& algo,
                        int progress);

// ---- container form: P + "_cph" -------------------------------------------

// Deciphers path + "_cph" into path.  verbose: also report a missing store
// and add short notes; strict: a MAC mismatch refuses without asking;
// remove_container: the container is removed afterwards.  Without a
// container a legacy "_c3" store is converted once.
bool unlock_file(const wxString& path, const longnumber& key, int verbose, int strict,
                 int remove_container);
// unlock_file keeping the container.
bool unlock_file_keep(const wxString& path, const longnumber& key, int verbose, int strict);
// Enciphers path into path + "_cph" (replacing it) and removes path.
bool lock_file(const wxString& path, const longnumber& key, const wxString& algo, int verbose);
// Ends a keep-unlock: removes path when path + "_cph" still exists, else
// locks it as lock_file does.
bool relock_file(const wxString& path, const longnumber& key, const wxString& algo,
                 int progress);

// ---- stores held in memory --------------------------------------------------
// The same locked forms without a plain file: the plain text comes from and
// goes to memory only.  Containers are always checked strictly: a MAC
// mismatch refuses ("severe warning!\ncipher integrity violated!", then
// "Error in unlocking file 8-O") without asking.

// The container bytes of plain under key (algo and its engine values, a
// fresh nonce, the "sha4" MAC).
bool lock_container_bytes(const std::string& plain, const longnumber& key, const wxString& algo,
                          std::string& container);
// plain from container bytes, or from the container file at container_path.
bool unlock_container_bytes(const std::string& container, const longnumber& key,
                            std::string& plain);
bool unlock_container_to_memory(const wxString& container_path, const longnumber& key,
                                std::string& plain);
// plain from the legacy-locked file at locked_path (path + the suffix of algo).
bool unlock_legacy_to_memory(const wxString& locked_path, const longnumber& key,
                             const wxString& algo, std::string& plain);
// The notice that legacy stores moved into the container form, naming how
// many: shown once per process, at the first conversion.
void report_store_conversions(int count);
// As at a new start: the next conversion is reported again (tests).
void reset_conversion_notice();

// ---- compound cipher files --------------------------------------------------

// Enciphers header_path followed by plain_path as one plaintext and appends
// the body to cipher_path (the new file replaces it when complete).
bool encipher_file_hdr(const wxString& cipher_path, const wxString& header_path,
                       const wxString& plain_path, const unsigned char* key, int32_t keylen,
                       int32_t rounds, int32_t develop_rounds, int32_t half_block,
                       int32_t chained, const wxString& algo, int progress);
// Deciphers cipher_path from offset (counter and stream identifiers), splits
// the plaintext at the first "X:", restores the payload under the stored
// bare name in the cipher file's folder (an existing regular file of that
// name becomes name + "_old") and sets restored to its path.  1 or 0.
int decipher_file_hdr(long long offset, const wxString& cipher_path, wxString& restored,
                      const unsigned char* key, int32_t keylen, int32_t rounds,
                      int32_t develop_rounds, int32_t half_block, int32_t chained,
                      const wxString& algo, int threaded);

// ---- MAC files: path + ".mac" ---------------------------------------------

// The MAC of a file under a key with the named hash and cipher identifiers.
bool make_mac(longnumber& mac, const longnumber& key, const wxString& path,
              const wxString& hash_id, const wxString& cipher_id, bool verbose);
// Writes path + ".mac".
bool write_mac_file(const longnumber& key, const wxString& path, const wxString& hash_id,
                    const wxString& cipher_id);
// True only when mac_path holds the MAC of path under key.  quiet: no
// messages.
bool check_mac_file(const longnumber& key, const wxString& path, const wxString& mac_path,
                    int quiet);
