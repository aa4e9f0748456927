/*
 * Reads the name file and the key file of a store as a pair and writes them back through one
 * store_change. An append goes through both steps: read, add a record to each text, write. Old and
 * new contents are wiped from memory afterwards.
 */
#include "keys/store_append.h"

#include "common/files.h"
#include "common/messages.h"
#include "common/secure.h"

namespace ward::keys {

store_pair_state::~store_pair_state() {
  ward::wipe(names);
  ward::wipe(keys);
}

bool read_store_pair(const store_file& names, const store_file& keys, store_pair_state& old) {
  old.names_state = names.read(old.names);
  // Skipped when the names were refused; keys_state then still says absent, so the test below has
  // to look at both states.
  if (old.names_state != read_result::refused) old.keys_state = keys.read(old.keys);
  if (old.names_state == read_result::refused || old.keys_state == read_result::refused) {
    show_message(tr("Key store could not be unlocked!\nNothing stored, the store is left as it "
                    "was."),
                 5);
    return false;
  }
  return true;
}

bool write_store_pair(const store_file& names, const std::string& new_names,
                      const store_file& keys, const std::string& new_keys,
                      const store_pair_state& /*old*/) {
  ward::reach_fault_point(ward::fault_point::pause);
  store_change change;
  // The commit is reached only after both files were added, so a failed add replaces neither.
  if (change.add(names, new_names) && change.add(keys, new_keys) && change.commit()) return true;
  show_message(tr("Key file could not be stored!\nNothing stored."), 5);
  return false;
}

bool append_to_store(const store_file& names, const std::string& name_record,
                     const store_file& keys, const std::string& key_record) {
  store_pair_state old;
  if (!read_store_pair(names, keys, old)) return false;
  std::string new_names = old.names + name_record;
  std::string new_keys = old.keys + key_record;
  const bool ok = write_store_pair(names, new_names, keys, new_keys, old);
  // These joined copies lie outside old, whose destructor wipes only its own two texts.
  ward::wipe(new_names);
  ward::wipe(new_keys);
  return ok;
}

void report_bad_value() {
  show_message(tr("Key ID, holder name and domain name must each be\n1 to 200 bytes long, "
                  "without tabs or line breaks.\nNot stored!"),
               5);
}

}  // namespace ward::keys
