// The secret-bytes type: bytes kept across growth, and the UTF-8 form of a
// text written straight into it.
#include <gtest/gtest.h>

#include <string>

#include "common/secure.h"

namespace {

std::string bytes_of(const ward::secret_bytes& b) {
  return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

TEST(SecretBytes, KeepsItsBytesWhileGrowing) {
  ward::secret_bytes b;
  EXPECT_TRUE(b.empty());
  std::string want;
  for (int i = 0; i < 1000; ++i) {
    b.push_back(static_cast<unsigned char>(i * 7));
    want += static_cast<char>(i * 7);
  }
  EXPECT_EQ(bytes_of(b), want);
  const unsigned char two[2] = {1, 2};
  b.assign(two, 2);
  EXPECT_EQ(bytes_of(b), std::string("\x01\x02", 2));
  b.clear();
  EXPECT_EQ(b.size(), 0u);
  EXPECT_EQ(bytes_of(ward::secret_bytes(3)), std::string(3, '\0'));
}

TEST(SecretBytes, Utf8OfAText) {
  const struct {
    const wchar_t* text;
    const char* utf8;
  } cases[] = {
      {L"", ""},
      {L"abc", "abc"},
      {L"\u00fc\u00df", "\xc3\xbc\xc3\x9f"},
      {L"\u20ac", "\xe2\x82\xac"},
      {L"\U0001F511", "\xf0\x9f\x94\x91"},
      {L"a\u007f\u0080\u07ff\u0800\uffff", "a\x7f\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf"},
  };
  for (const auto& c : cases) {
    ward::secret_bytes b;
    ward::append_utf8(wxString(c.text), b);
    EXPECT_EQ(bytes_of(b), c.utf8);
    EXPECT_EQ(bytes_of(b), std::string(wxString(c.text).utf8_str().data()));
  }
}

}  // namespace
