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
#include <functional>
#include <string>

#include <wx/string.h>

#include "filecipher/filecipher.h"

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
// With undecipherable given, bytes that do not decipher under key (a wrong
// key or a damaged file) set it and are left to the caller to report.
bool unlock_legacy_to_memory(const wxString& locked_path, const longnumber& key,
                             const wxString& algo, std::string& plain,
                             bool* undecipherable = nullptr);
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
// name in the cipher file's folder (restore_target; an existing regular file
// of that name becomes name + "_old") and sets restored to its path.  1 or 0.
int decipher_file_hdr(long long offset, const wxString& cipher_path, wxString& restored,
                      const unsigned char* key, int32_t keylen, int32_t rounds,
                      int32_t develop_rounds, int32_t half_block, int32_t chained,
                      const wxString& algo, int threaded);

// ---- restoring a stored file ------------------------------------------------

// How a reader finds the stored name in a deciphered stream.  The stream is
// cut at each "X:": the search gets the piece before the cut (from the cut
// before it on; pass 1 from the start), the pass number from 1 and the offset
// of the cut in the stream.  found: name holds the stored name and the bytes
// behind this cut are the payload; next: look at the piece up to the next
// "X:"; give_up: the search has told the user why.
enum class name_step { found, next, give_up };
using name_search =
    std::function<name_step(const std::string& piece, int pass, long long cut, std::string& name)>;

struct restore_rules {
  // Null: pass 1 only, 30 lead-in bytes skipped, then " fnam: %400s".
  name_search find_name;
  // The "_old" notice in the "News:" box (else a message for 3 s).
  bool old_notice_in_box = false;
};

// The stored name scanned as " fnam: %400s" from byte `from` of a metainfo
// piece (white space, "fnam:", then up to 400 characters); empty when it is
// not there.
std::string stored_name_at(const std::string& piece, std::size_t from);

// Where a stored name restores to: the name without any folder part (up to
// and including its last "/") in folder, each control character as "_";
// empty when what is left is empty, ".", ".." or holds NUL.
wxString restore_target(const wxString& folder, const std::string& stored);

// Makes room at target: an existing regular file there becomes target +
// "_old" (an older regular "_old" file is removed) after the notice; moved
// tells whether it did.  False, with nothing moved, when target or its "_old"
// is an entry other than a regular file or the move fails.
bool set_aside_old(const wxString& target, bool& moved, bool notice_in_box);

// decipher_file_hdr for any identifier, with the caller's engine values and
// name search.  status (when given) receives the engine's result.
int restore_stored_file(long long offset, const wxString& cipher_path, wxString& restored,
                        const unsigned char* key, int32_t keylen, const wxString& algo,
                        const ward::engine_params& params, const restore_rules& rules,
                        ward::cipher_status* status = nullptr);

// The body from offset of a file whose inner stream was enciphered as the
// legacy lock enciphers (block identifiers), deciphered with unlock_file_legacy's
// engine values and messages, and restored as restore_stored_file does.
int unlock_stored_file_legacy(long long offset, const wxString& cipher_path, wxString& restored,
                              const longnumber& key, const wxString& algo, int progress,
                              const restore_rules& rules);

// ---- MAC files: path + ".mac" ---------------------------------------------

// The MAC of a file under a key with the named hash and cipher identifiers.
bool make_mac(longnumber& mac, const longnumber& key, const wxString& path,
              const wxString& hash_id, const wxString& cipher_id, bool verbose);
// Writes path + ".mac".
bool write_mac_file(const longnumber& key, const wxString& path, const wxString& hash_id,
                    const wxString& cipher_id);
// The identifiers of every .mac file written (the domain list's); the check
// refuses a file naming others.
inline constexpr const char* mac_file_hash = "sha4";
inline constexpr const char* mac_file_cipher = "Qespi_y7";
// True only when mac_path holds the MAC of path under key, made with
// mac_file_hash and mac_file_cipher.  quiet: no messages.
bool check_mac_file(const longnumber& key, const wxString& path, const wxString& mac_path,
                    int quiet);
