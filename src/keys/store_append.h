// Appending one record to each file of a store, both or neither.
#pragma once

#include <string>

#include "keys/key_store.h"

namespace ward::keys {

// Reads both files (neither may refuse to unlock; an absent one starts
// empty), then writes name + name_record and keys + key_record as one
// change.  False after a message; the stores are then unchanged.
bool append_to_store(const store_file& names, const std::string& name_record,
                     const store_file& keys, const std::string& key_record);

// Both files readable, their old contents as read.
struct store_pair_state {
  std::string names, keys;
  read_result names_state = read_result::absent, keys_state = read_result::absent;
  ~store_pair_state();
};
bool read_store_pair(const store_file& names, const store_file& keys, store_pair_state& old);
// Writes both files as one change: both new or both as they were (old is
// what read_store_pair gave; a change cut short is finished or undone at
// the next start).  The file layer's pause point stands between the read
// and this write.
bool write_store_pair(const store_file& names, const std::string& new_names,
                      const store_file& keys, const std::string& new_keys,
                      const store_pair_state& old);

// The records that file a private key (name file, key file) and a public
// key; false after the message when a value cannot be filed.
bool private_records(const wxString& id, const wxString& holder, const wxString& domain,
                     const longnumber& d, std::string& name_record, std::string& key_record);
bool public_records(const ell_pubkey& key, std::string& name_record, std::string& key_record);

// The message for a refused value.
void report_bad_value();

}  // namespace ward::keys
