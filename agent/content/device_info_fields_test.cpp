#include "agent/content/device_info_fields.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <optional>
#include <string>

#include "agent/content/device_info_commands.h"
#include "agent/content/handset_model.h"
#include "agent/protocol/wire/coding.h"
#include "agent/protocol/wire/frame_format.h"
#include "platform/code_page.h"
#include "platform/handset_root.h"
#include "platform/registry.h"
#include "testsupport/temp_handset.h"

namespace agent {
namespace {

using platform::RegistryRoot;

constexpr const char* kBrowserKey = "\\Software\\Norvel\\Apps\\RUNO Browser";

TEST(NormaliseClid, ShortensElevenDigitNumbersAndZeroesTheRest) {
  struct Case {
    const char* text;
    int result;
    const char* expected;
  };
  const Case cases[] = {
      {"01012345678", 1, "1012345678"},  // fourth character not "0": the first goes
      {"01701234567", 1, "0171234567"},  // fourth character "0": it goes
      {"0111234567", 0, "0000000000"},   // ten characters
      {"010123456789", 0, "0000000000"}, {"", 0, "0000000000"},
      {"abcdefghijk", 1, "bcdefghijk"},  // the length is all that is checked
  };
  for (const Case& c : cases) {
    std::array<char, 16> text{};
    std::strncpy(text.data(), c.text, text.size() - 1);
    EXPECT_EQ(NormaliseClid(text), c.result) << c.text;
    EXPECT_STREQ(text.data(), c.expected) << c.text;
  }
}

TEST(NormaliseClid, ZerosStayWithinASmallBuffer) {
  std::array<char, 8> small{'1', '2', '\0', 'x', 'x', 'x', 'x', 'x'};
  EXPECT_EQ(NormaliseClid(small), 0);
  EXPECT_STREQ(small.data(), "0000000");
  // Eleven characters without room for their terminator are not a number.
  std::array<char, 11> full;
  std::memcpy(full.data(), "01012345678", 11);
  EXPECT_EQ(NormaliseClid(full), 0);
  EXPECT_STREQ(full.data(), "0000000000");
}

class DeviceFieldsTest : public ::testing::Test {
 protected:
  DeviceFieldsTest() {
    platform::SetHandsetRoot(handset_.root());
    platform::ReloadDevice();
    SetHandsetModelIndex(0);
  }
  ~DeviceFieldsTest() override { SetHandsetModelIndex(0); }

  void SetOem(const std::string& oem) {
    testsupport::HandsetOptions options;
    options.oem_info = oem;
    handset_.WriteDeviceIni(options);
    platform::ReloadDevice();
  }
  void SetText(RegistryRoot root, const char* key, const char* name,
               const std::optional<std::string>& utf8) {
    if (!utf8) {
      ASSERT_TRUE(platform::Ok(platform::DeleteRegistryValue(root, key, name)));
      return;
    }
    std::u16string text;
    ASSERT_TRUE(platform::Ok(platform::Utf8ToUtf16(*utf8, &text)));
    ASSERT_TRUE(platform::Ok(platform::WriteRegistryText(root, key, name, text)));
  }
  std::string Field(const char* name, size_t size = 400) {
    std::string out(size, '\x7f');
    EXPECT_EQ(GetDeviceField(name, std::span<char>(out.data(), size)), 0) << name;
    const size_t end = out.find('\0');
    EXPECT_NE(end, std::string::npos) << name << ": no terminator";
    return out.substr(0, end);
  }

  testsupport::TempHandset handset_;
};

TEST_F(DeviceFieldsTest, RefusesUnknownFieldsAndMissingBuffers) {
  char out[32] = {};
  EXPECT_EQ(GetDeviceField("clid", out), -1);
  EXPECT_EQ(GetDeviceField("", out), -1);
  EXPECT_EQ(GetDeviceField("MODEL", out), -1);
  EXPECT_EQ(GetDeviceField("CLID", std::span<char>()), -1);
  EXPECT_EQ(GetDeviceField("CLID_TYPE", out), 0);
  EXPECT_STREQ(out, "2");
}

TEST_F(DeviceFieldsTest, ModelTableIsSearchedInOrder) {
  struct Case {
    const char* oem;
    int index;
    const char* name;
  };
  const Case cases[] = {
      {"SAMSUNG HX-710 Test Handset", 8, "HX-710"},
      {"HX-715", 9, "HX-715"},
      {"phone HX-640 HX-710", 5, "HX-670"},
      {"HX-710 and HX-650", 4, "HX-650"},
      {"HX-670", 5, "HX-670"},
      {"HX-820/HX-690", 6, "HX-820"},
      {"HX-690", 7, "HX-690"},
      {"GN-Q4000 HX-710", 8, "HX-710"},
      {"GN-Q4000", 1, "GN-Q4000"},
      {"hx-710", 0, "hx-710"},  // the search is case-sensitive
      {"ACME Phone", 0, "ACME Phone"},
      // LUMENWAVE handsets are told apart by a second read of at most seven characters.
      {"LUMENWAVE LW-A210", 0, "LUMENWA"},
      {"LUMENWAVE", 0, "LUMENWA"},
  };
  for (const Case& c : cases) {
    SetOem(c.oem);
    SetHandsetModelIndex(3);
    EXPECT_EQ(Field("MODEL_NAME", 16), c.name) << c.oem;
    EXPECT_EQ(HandsetModelIndex(), c.index) << c.oem;
  }
}

TEST_F(DeviceFieldsTest, LumenwaveShortNamesCompareExactly) {
  struct Case {
    const char16_t* reread;  // what the second, short read returns
    int index;
  };
  // The second read is of the OEM text itself, so these rows are reached here with a buffer
  // that names LUMENWAVE while the OEM text is the short name.
  const Case cases[] = {{u"LW-A210", 2}, {u"LW-B320", 10}, {u"LW-C430", 11}, {u"LW-A21", 0}};
  for (const Case& c : cases) {
    std::u16string reread(c.reread);
    std::string oem;
    ASSERT_TRUE(platform::Ok(platform::Utf16ToUtf8(reread, &oem)));
    SetOem(oem);
    std::array<char16_t, 1024> buffer{};
    std::u16string_view lumenwave = u"LUMENWAVE phone";
    std::copy(lumenwave.begin(), lumenwave.end(), buffer.begin());
    EXPECT_EQ(GetHandsetModel(buffer), c.index) << oem;
    EXPECT_EQ(std::u16string_view(buffer.data()), reread) << oem;
  }
}

TEST_F(DeviceFieldsTest, ModelNameIsCutToItsField) {
  SetOem("A VERY LONG OEM TEXT WITHOUT A MODEL");
  EXPECT_EQ(Field("MODEL_NAME", 16), "A VERY LONG OEM");
  EXPECT_EQ(Field("MODEL_NAME", 1), "");
}

struct IdentityCase {
  std::optional<std::string> min;
  std::optional<std::string> version;
  std::string number;
  std::string user_agent;
};

TEST_F(DeviceFieldsTest, IdentityRecordNormalisesTheNumberAndBuildsTheUserAgent) {
  const std::string device = "62HX1103";  // device string of HX-710 before its version
  const std::string tail = "480800221116";
  const IdentityCase cases[] = {
      {"01012345678", "20", "1012345678", "010" + device + "20" + tail + "12345678;;;;;"},
      {"01012345678", std::nullopt, "1012345678", "010" + device + "66" + tail + "12345678;;;;;"},
      // A short version pads with NULs, which end the text.
      {"01012345678", "2", "1012345678", "010" + device + "2"},
      {"01012345678", "", "1012345678", "010" + device},
      {"01701234567", "21", "0171234567", "ZEL" + device + "21" + tail + "01234567;;;;;"},
      {"0111234567", "21", "0000000000", "QRV" + device + "21" + tail + "1234567;;;;;"},
      {std::nullopt, "21", "0000000000", "QRV" + device + "21" + tail + ";;;;;"},
      {"", "21", "0000000000", "QRV" + device + "21" + tail + ";;;;;"},
      // Too long for the field: no subscriber number at all.
      {"010123456789", "21", "0000000000", "QRV" + device + "21" + tail + ";;;;;"},
      // A version too long for its 6-byte buffer is not read.
      {"01012345678", "123", "1012345678", "010" + device + "66" + tail + "12345678;;;;;"},
  };
  for (const IdentityCase& c : cases) {
    const std::string context =
        "MIN " + c.min.value_or("(missing)") + ", Ver " + c.version.value_or("(missing)");
    SetText(RegistryRoot::kLocalMachine, "\\HARDWARE", "MIN", c.min);
    SetText(RegistryRoot::kLocalMachine, kBrowserKey, "Ver", c.version);
    std::array<uint8_t, kIdentityRecordSize> record;
    record.fill(0xEE);
    EXPECT_EQ(AnswerDeviceIdentity(Request{}, record), -1);
    const char* text = reinterpret_cast<const char*>(record.data());
    EXPECT_EQ(wire::ReadU32(record, 0), 2u) << context;
    EXPECT_EQ(std::string(text + 4), c.number) << context;
    EXPECT_EQ(std::string(text + 16), "HX-710") << context;
    EXPECT_EQ(std::string(text + 32), c.user_agent) << context;
    EXPECT_EQ(HandsetModelIndex(), 8);
    // Everything after each text is zero: the record is cleared first.
    EXPECT_EQ(record[4 + c.number.size()], 0) << context;
    EXPECT_EQ(record[431], 0) << context;
  }
}

TEST_F(DeviceFieldsTest, UserAgentWithoutAKnownModelHasNoDeviceString) {
  SetOem("ACME Phone");
  std::array<uint8_t, kIdentityRecordSize> record{};
  AnswerDeviceIdentity(Request{}, record);
  // The version still lands on characters 11 and 12, here two of the separators.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data()) + 32),
            "01012345678"
            "21"
            ";;;");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data()) + 16), "ACME Phone");
  EXPECT_EQ(HandsetModelIndex(), 0);

  // Too short for the version's two characters: left as built.
  SetText(RegistryRoot::kLocalMachine, "\\HARDWARE", "MIN", std::nullopt);
  EXPECT_EQ(Field("CLID", 12), "0000000000");
  EXPECT_EQ(Field("UASTRING"), "QRV;;;;;");
}

TEST_F(DeviceFieldsTest, UserAgentUsesTheNumberAndModelLastProduced) {
  Field("CLID", 12);
  EXPECT_EQ(StoredSubscriberNumber(), "01012345678");
  EXPECT_EQ(Field("UASTRING"),
            "01012345678"
            "21"
            ";;;");
  Field("MODEL_NAME", 16);
  EXPECT_EQ(Field("UASTRING", 12), "01062HX1103");  // cut to the buffer, terminator kept
}

}  // namespace
}  // namespace agent
