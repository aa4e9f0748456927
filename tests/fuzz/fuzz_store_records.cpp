// The key store records through each reader's widths, and the d field: a
// record read whole, written again, reads back the same values; a d field
// that reads, made again, reads back the same number.
#include <string>

#include "ellkeys/store_records.h"
#include "fuzz_support.h"

using namespace ward::keys;

namespace {

// One entry per reader setting, with as many widths as the form has values: two for name, four for
// privkey, five for pubkey. The pubkey form stands twice, since its two settings differ in both
// widths and overlong handling.
const record_widths widths[] = {
    {record_form::name, {750, 750}, ward::overlong::leave_standing},
    {record_form::privkey, {750, 750, 750, 1500}, ward::overlong::leave_standing},
    {record_form::pubkey, {400, 400, 400, 800, 800}, ward::overlong::leave_standing},
    {record_form::pubkey, {200, 2000, 2000, 2000, 2000}, ward::overlong::split},
};

// Value order is the field order the reader filled in, with the id at index 0. The switch has no
// default label, so a compiler that checks enum switches can point out a form added later.
std::string written(record_form form, const store_record& r) {
  switch (form) {
    case record_form::name:
      return pub_name_record(r.value[0], r.value[1]);
    case record_form::privkey:
      return priv_key_append(r.value[0], r.value[1], r.value[2], r.value[3]);
    case record_form::pubkey:
      break;
  }
  return pub_key_record(r.value[0], r.value[1], r.value[2], r.value[3], r.value[4]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ward::fuzz::start();
  if (size > 64 << 10) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const record_widths& w : widths) {
    record_reader reader(text, w);
    std::string id;
    // Caps the work at 200 records per setting, and ends the loop even when many ids in a row are
    // bad.
    for (int records = 0; records < 200; ++records) {
      const record_reader::id_result got = reader.next_id(id);
      if (got == record_reader::id_result::none) break;
      if (got == record_reader::id_result::bad) continue;
      store_record rec;
      // The id comes from next_id(), so it is stored by hand and values() starts filling at index
      // 1. A record cut short ends this setting, as there is no whole record to write again.
      rec.value[0] = id;
      if (reader.values(rec, 1) != value_count(w.form)) break;
      const std::string again = written(w.form, rec);
      record_reader back(again, w);
      std::string id2;
      store_record rec2;
      ward::fuzz::must(back.next_id(id2) == record_reader::id_result::found && id2 == id,
                       "written record lost its id");
      rec2.value[0] = id2;
      ward::fuzz::must(back.values(rec2, 1) == value_count(w.form), "written record cut short");
      for (size_t i = 0; i < value_count(w.form); ++i)
        ward::fuzz::must(rec2.value[i] == rec.value[i], "written record read back differently");
    }
  }
  if (size <= 1000) {
    longnumber d;
    if (read_d_field(text, ward::fuzz::key(), d)) {
      std::string field;
      longnumber back;
      // A number that cannot be made into a field is no finding; only a field that was made has to
      // read back equal.
      if (make_d_field(d, ward::fuzz::key(), field))
        ward::fuzz::must(read_d_field(field, ward::fuzz::key(), back) && back.compare(d) == 0,
                         "d field read back differently");
    }
  }
  return 0;
}
