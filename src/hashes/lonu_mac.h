// Keyed file MAC: a file and a key number turned into a longnumber under a
// hash identifier chosen by name (every identifier of get_lonu_hash and
// "skein").
//
// The key enters by the delegates' own keyed forms ("skein": Skein-MAC over
// the key's significant bytes; "sha2"/"sha4": HMAC with the developed key K;
// "JH": the JH MAC), by the number cipher over the hash ("Nzjab_6_2",
// "Vorta_3": the 128-byte hash enciphered under K with that identifier), or,
// for the chained family hashes, by co-development of the raw key bytes
// (the key's whole allocation) with the first chunk and of K's allocated
// bytes with the final value.  K: a copy of the key (allocation at least 8)
// whose significant bytes are developed by develop_ln2 (2 rounds, 3 lanes,
// key byte 4).
//
// True when the result holds the value; false for a missing file, nothing to
// hash (empty-file value, except for "skein"), and every failure the
// delegates or the family hash report.
#pragma once

#include <cstdint>
#include <cstdio>

#include <wx/string.h>

class longnumber;

bool get_lonu_mac(longnumber& result, const wxString& file_name, const longnumber& key,
                  uint32_t block_size, const wxString& hash_id, bool verbose, int32_t skip);
// The same MAC of the next `length` bytes of an open stream (every
// identifier but "Nzjab_6_2" and "Vorta_3"), with no messages or progress,
// so that it may run on a thread of its own.
bool get_lonu_mac_stream(longnumber& result, std::FILE* f, long long length,
                         const longnumber& key, uint32_t block_size, const wxString& hash_id);
// The same MAC of n bytes held in memory, for "sha2" and "sha4" (false for
// the other identifiers and for no bytes).
bool get_lonu_mac_bytes(longnumber& result, const unsigned char* data, size_t n,
                        const longnumber& key, const wxString& hash_id);
