/*
 * Checks the four accessors against a temporary handset's registry file: the terminator WriteText
 * stores, ReadText's capacity rules, reads that ignore the stored type, and key and value names
 * that ignore case. The fixture reads and appends to registry.reg directly. That lets it plant
 * values WriteText cannot produce, such as unterminated or odd-length ones.
 */
#include "qrvcm/settings_registry.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "qrvcm/library_fixture.h"

namespace qrvcm {
namespace {

class SettingsRegistry : public LibraryTest {
 protected:
  void SetUp() override { UseHandset(); }

  std::string FileText() const {
    std::ifstream in(handset_->root() + "/registry.reg", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  void AppendToFile(const std::string& text) {
    std::ofstream out(handset_->root() + "/registry.reg", std::ios::binary | std::ios::app);
    out << text;
  }
};

TEST_F(SettingsRegistry, WriteTextStoresTheTerminator) {
  ASSERT_TRUE(WriteText(kLM, kQrvcmKey, "DeviceType", u"2"));
  std::string bytes;
  ASSERT_EQ(platform::ReadRegistryBytes(kLM, kQrvcmKey, "DeviceType", &bytes),
            platform::Result::kOk);
  // "2" as UTF-16 is bytes 32 00, and the stored terminator adds 00 00.
  EXPECT_EQ(bytes, std::string("2\0\0\0", 4));
  EXPECT_NE(FileText().find("[HKEY_LOCAL_MACHINE\\Software\\Norvel\\QRVCM]"), std::string::npos);
}

TEST_F(SettingsRegistry, ReadTextCapacityRules) {
  WriteText(kLM, kQrvcmKey, "Abc", u"abc");  // 8 bytes stored
  AppendToFile(
      "\n[HKEY_LOCAL_MACHINE\\Software\\Norvel\\QRVCM\\Raw]\n"
      "\"Unterminated\"=hex(1):61,00,62,00\n"
      "\"Odd\"=hex(1):61,00,62\n");
  // Abc is 8 bytes with its terminator, so capacity 6 is too small and nothing is read.
  // Unterminated is 4 bytes, which at capacity 4 gives 2 units, cut to 1 for the NUL.
  struct Case {
    const char* key_suffix;
    const char* name;
    size_t capacity;
    bool read;
    std::u16string text;
  } cases[] = {
      {"", "Abc", 10, true, u"abc"},
      {"", "Abc", 8, true, u"abc"},  // fills the buffer: its own NUL gives way
      {"", "Abc", 6, false, u"????"},
      {"", "Missing", 8, false, u"????"},
      {"\\Raw", "Unterminated", 6, true, u"ab"},
      {"\\Raw", "Unterminated", 4, true, u"a"},  // cut by one unit for the NUL
      {"\\Raw", "Odd", 6, true, u"a"},           // the NUL goes at the even offset below 3
  };
  for (const Case& c : cases) {
    char16_t buffer[8] = {u'?', u'?', u'?', u'?', u'?', u'?', u'?', u'?'};
    std::string key = std::string(kQrvcmKey) + c.key_suffix;
    EXPECT_EQ(ReadText(kLM, key, c.name, buffer, c.capacity), c.read)
        << c.name << " " << c.capacity;
    EXPECT_EQ(std::u16string(buffer, std::min<size_t>(c.text.size(), 8)), c.text)
        << c.name << " " << c.capacity;
    if (c.read) {
      EXPECT_EQ(buffer[c.text.size()], u'\0') << c.name << " " << c.capacity;
    }
  }
}

TEST_F(SettingsRegistry, ValuesAreReadWhateverTheirType) {
  // Bytes 41 00 42 00 read as two units give "AB", with the NUL put right after them.
  WriteNumber(kLM, kQrvcmKey, "Number", 0x00420041);
  WriteText(kLM, kQrvcmKey, "One", u"7");
  WriteText(kLM, kQrvcmKey, "Two", u"12");

  char16_t text[8] = {};
  ASSERT_TRUE(ReadText(kLM, kQrvcmKey, "Number", text, sizeof text));
  EXPECT_EQ(std::u16string(text), u"AB") << "a number read as text is its four bytes";

  uint32_t value = 99;
  ASSERT_TRUE(ReadNumber(kLM, kQrvcmKey, "One", &value));
  EXPECT_EQ(value, uint32_t{u'7'}) << "a short text read as a number is its bytes, zero-extended";
  value = 99;
  EXPECT_FALSE(ReadNumber(kLM, kQrvcmKey, "Two", &value)) << "six bytes do not fit four";
  EXPECT_EQ(value, 99u);

  // The agent's typed reads are unchanged.
  uint32_t typed = 0;
  // The platform's typed read rejects a text value as a number, where ReadNumber accepts it.
  EXPECT_EQ(platform::ReadRegistryNumber(kLM, kQrvcmKey, "One", &typed),
            platform::Result::kInvalid);
}

TEST_F(SettingsRegistry, KeyNamesIgnoreCase) {
  WriteText(kLM, "Software\\Norvel\\QRVCM", "CmdChannel", u"COM7:");
  char16_t text[256] = {};
  // Both the key path and the value name differ in case from what was written.
  EXPECT_TRUE(ReadText(kLM, "SOFTWARE\\NORVEL\\QRVCM", "cmdchannel", text, sizeof text));
  EXPECT_EQ(std::u16string(text), u"COM7:");
  WriteNumber(kCU, kPhoneSoftwareKey, "RunoCallRelease", 1);
  uint32_t value = 0;
  EXPECT_TRUE(ReadNumber(kCU, "software\\orvanta\\PHONE", "RunoCallRelease", &value));
  EXPECT_EQ(value, 1u);
}

}  // namespace
}  // namespace qrvcm
