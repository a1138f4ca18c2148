#include "qrvcm/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Base64, RoundTripsTheRfc4648Vectors) {
  struct Case {
    std::string bytes, text;
  } const cases[] = {{"", ""},
                     {"f", "Zg=="},
                     {"fo", "Zm8="},
                     {"foo", "Zm9v"},
                     {"foob", "Zm9vYg=="},
                     {"fooba", "Zm9vYmE="},
                     {"foobar", "Zm9vYmFy"},
                     {"01012345678", "MDEwMTIzNDU2Nzg="},
                     {std::string("\xff\xfe\x00\x80", 4), "//4AgA=="}};
  for (const Case& c : cases) {
    EXPECT_EQ(base64::Encode(c.bytes), c.text) << c.text;
    EXPECT_EQ(base64::Decode(c.text), c.bytes) << c.text;
  }
}

TEST(Base64, DecodingSkipsStrangersAndStopsAtPadding) {
  struct Case {
    const char* text;
    std::string bytes;
  } const cases[] = {
      {"Zm9v\r\nYmFy", "foobar"},  // line breaks and other strangers are skipped
      {" Z m 9 v ", "foo"},
      {"Zg==Zm9v", "f"},  // nothing after the first "=" counts
      {"=Zm9v", ""},
      {"Zm9", "fo"},  // a short last group gives its whole bytes
      {"Z", ""},      // six bits make no byte
      {"!!!", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(base64::Decode(c.text), c.bytes) << c.text;
}

}  // namespace
