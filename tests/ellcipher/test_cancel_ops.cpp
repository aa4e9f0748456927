// Cancel at the first, a middle and the last chunk of the elliptic cipher
// both ways: the folder stays as it was, an existing target byte for byte.
#include <gtest/gtest.h>

#include "ellcipher_ops_fixture.h"
#include "support/cancel_table.h"

namespace {

using namespace ellcipher_ops_test;
using namespace ward::ellcipher;

class CancelCipher : public ops_fixture {
 protected:
  // Three chunks of the engines' 1 MiB and a little more.
  void SetUp() override {
    ops_fixture::SetUp();
    ward::test::write_bytes(work.file("doc.bin"), ward::test::pattern((2u << 20) + 1000, 7));
  }
};

TEST_F(CancelCipher, EncipherLeavesTheFolderAndTheOldTarget) {
  for (const char* id : {"V_cnt_1c", "aes"}) {
    write_text(work.file("cipher"), "an older cipher file");
    const encipher_fields f = fields_for(bob, wxString::FromAscii(id), "doc.bin");
    ward::test::expect_cancel_leaves_folders(
        {id, {work.path()}, [&] { encipher_from_fields(f, answer(wxString())); },
         wxT("Aborted, do nothing!"), {}});
  }
}

TEST_F(CancelCipher, DecipherLeavesTheFolderAndTheFileOfTheStoredName) {
  for (const char* id : {"V_cnt_1c", "aes"}) {
    ASSERT_EQ(encipher_from_fields(fields_for(bob, wxString::FromAscii(id), "doc.bin"),
                                   answer(wxString())),
              encipher_result::enciphered);
    // doc.bin stands where the restored file goes: it would become doc.bin_old.
    ward::test::expect_cancel_leaves_folders({id,
                                              {work.path()},
                                              [&] {
                                                scripted_session s;
                                                decipher(s);
                                              },
                                              wxT("Aborted, Do nothing!"), {}});
  }
}

}  // namespace
