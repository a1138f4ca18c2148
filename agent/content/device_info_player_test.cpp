/*
 * Checks the 84-byte player capability record that AnswerPlayerCapabilities writes from the
 * "\DCFFile" values of a temporary handset. The fixture points the platform at a fresh handset and
 * reloads it. Record() fills every byte with 0xEE before asking for the answer, so a field the
 * code leaves unwritten can be told apart from one it zeroes. Version() and Codecs() then read the
 * two version fields as signed 16-bit numbers and the codec text from offset 20. Between reads,
 * registry values are deleted or rewritten through Delete() and SetText().
 */
#include "agent/content/device_info_player.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "agent/content/device_info_commands.h"
#include "agent/protocol/wire/coding.h"
#include "agent/protocol/wire/frame_format.h"
#include "platform/handset_root.h"
#include "platform/registry.h"
#include "testsupport/temp_handset.h"

namespace agent {
namespace {

using platform::RegistryRoot;

class PlayerCapabilitiesTest : public ::testing::Test {
 protected:
  PlayerCapabilitiesTest() {
    platform::SetHandsetRoot(handset_.root());
    platform::ReloadDevice();
  }
  // Each call rebuilds the record from the current registry, so a test can change values and call
  // again; the answer is expected to return -1.
  std::array<uint8_t, kPlayerCapabilitiesRecordSize> Record() {
    std::array<uint8_t, kPlayerCapabilitiesRecordSize> record;
    record.fill(0xEE);
    EXPECT_EQ(AnswerPlayerCapabilities(Request{}, record), -1);
    return record;
  }
  // The two bytes are read unsigned and reinterpreted, so a stored 0xFFD0 reads back as -48.
  static int16_t Version(const std::array<uint8_t, 84>& record, size_t offset) {
    return static_cast<int16_t>(wire::ReadU16(record, offset));
  }
  // The codec text runs from offset 20 up to its first zero byte.
  static std::string Codecs(const std::array<uint8_t, 84>& record) {
    return std::string(reinterpret_cast<const char*>(record.data()) + 20);
  }
  void Delete(const char* name) {
    ASSERT_TRUE(
        platform::Ok(platform::DeleteRegistryValue(RegistryRoot::kClassesRoot, "\\DCFFile", name)));
  }
  void SetText(const char* name, std::u16string_view text) {
    ASSERT_TRUE(platform::Ok(
        platform::WriteRegistryText(RegistryRoot::kClassesRoot, "\\DCFFile", name, text)));
  }

  testsupport::TempHandset handset_;
};

TEST_F(PlayerCapabilitiesTest, CarriesEveryValue) {
  const auto record = Record();
  EXPECT_EQ(Version(record, 0), 1);
  EXPECT_EQ(Version(record, 2), 2);
  EXPECT_EQ(wire::ReadU32(record, 4), 32000u);
  EXPECT_EQ(wire::ReadU32(record, 8), 320000u);
  EXPECT_EQ(wire::ReadU32(record, 12), 8000u);
  EXPECT_EQ(wire::ReadU32(record, 16), 44100u);
  EXPECT_EQ(Codecs(record), "MP3,AAC,WMA");
  // Byte 83, the last byte of the codec field, stays zero as its terminator.
  EXPECT_EQ(record[83], 0);
}

TEST_F(PlayerCapabilitiesTest, MissingValuesLeaveZerosAndMinus48) {
  for (const char* name : {"PlayerVer", "CodecType", "MinBitRate", "MaxSamplingRate"}) {
    Delete(name);
  }
  auto record = Record();
  EXPECT_EQ(Version(record, 0), -48);
  // -48 is 0xFFD0, stored low byte first.
  EXPECT_EQ(record[0], 0xD0);
  EXPECT_EQ(record[1], 0xFF);
  EXPECT_EQ(Version(record, 2), -48);
  EXPECT_EQ(wire::ReadU32(record, 4), 0u);
  // MaxBitRate was not deleted, so it still reaches its field at offset 8.
  EXPECT_EQ(wire::ReadU32(record, 8), 320000u);
  EXPECT_EQ(wire::ReadU32(record, 16), 0u);
  for (size_t i = 20; i < 84; ++i) EXPECT_EQ(record[i], 0) << "codec byte " << i;

  SetText("PlayerVer", u"3");
  record = Record();
  EXPECT_EQ(Version(record, 0), 3);
  // "3" has one character, so the second digit is missing and again reads -48.
  EXPECT_EQ(Version(record, 2), -48);

  // A number value where text belongs, and text where a number belongs, count as missing.
  ASSERT_TRUE(platform::Ok(
      platform::WriteRegistryNumber(RegistryRoot::kClassesRoot, "\\DCFFile", "CodecType", 7)));
  SetText("MaxBitRate", u"320000");
  record = Record();
  EXPECT_EQ(Codecs(record), "");
  EXPECT_EQ(wire::ReadU32(record, 8), 0u);
}

TEST_F(PlayerCapabilitiesTest, CodecTextIsBoundedByItsBuffer) {
  // 31 characters and the terminator fill the 64-byte read buffer.
  SetText("CodecType", std::u16string(31, u'C'));
  EXPECT_EQ(Codecs(Record()), std::string(31, 'C'));
  // 32 do not fit it and count as missing.
  SetText("CodecType", std::u16string(32, u'C'));
  EXPECT_EQ(Codecs(Record()), "");
  // Korean text converts to two bytes a character; the field still ends in a terminator.
  SetText("CodecType", std::u16string(31, u'\uAC00'));
  const auto record = Record();
  // 62 bytes from offset 20 end at byte 81, so the terminator lands on byte 82 and stays within
  // the 63 bytes the field allows.
  EXPECT_EQ(Codecs(record).size(), 62u);
  EXPECT_EQ(record[82], 0);
}

}  // namespace
}  // namespace agent
