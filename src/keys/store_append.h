// Appending one record to each file of a store, both or neither.
#pragma once

#include <string>

#include "keys/key_store.h"

namespace ward::keys {

// Reads both files (neither may refuse to unlock; an absent one starts
// empty), then writes name + name_record and keys + key_record.  When the
// second write fails the first file is put back as it was.  False after a
// message; the stores are then unchanged.
bool append_to_store(const store_file& names, const std::string& name_record,
                     const store_file& keys, const std::string& key_record);

// Both files readable, their old contents kept for a rollback.
struct store_pair_state {
  std::string names, keys;
  read_result names_state = read_result::absent, keys_state = read_result::absent;
  ~store_pair_state();
};
bool read_store_pair(const store_file& names, const store_file& keys, store_pair_state& old);
// Writes both files; on a failed second write the first is put back.
bool write_store_pair(const store_file& names, const std::string& new_names,
                      const store_file& keys, const std::string& new_keys,
                      const store_pair_state& old);

// The message for a refused value.
void report_bad_value();

}  // namespace ward::keys
