/*
 * Checks ParseDeviceProfile and LoadDeviceProfile against the DeviceProfile defaults, a file that
 * sets every key, rejected values, accepted portal hosts and an unreadable path.
 */
#include "platform/device_profile.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(DeviceProfile, EmptyFileIsAWorkingHandset) {
  DeviceProfile p;
  std::string error;
  // Empty text must succeed and leave every field at its default.
  ASSERT_TRUE(ParseDeviceProfile("", &p, &error)) << error;
  EXPECT_EQ(p.code_page, 949);
  EXPECT_EQ(p.screen_width, 480);
  EXPECT_EQ(p.receive_pause_ms, 10);
  EXPECT_EQ(p.listen_address, "127.0.0.1");
  EXPECT_FALSE(p.internal_bytes.has_value());
  EXPECT_EQ(p.auth_host, "localhost");
}

TEST(DeviceProfile, ReadsEveryKeyAndIgnoresUnknownOnes) {
  DeviceProfile p;
  std::string error;
  // The text mixes a comment line, spacing with and without blanks around "=", a hex size, an
  // unknown key "future", a card list with a stray trailing comma, and "auto" for card_bytes.
  ASSERT_TRUE(ParseDeviceProfile(
      "; comment\n[device]\noem_info = ACME HX-715 phone\ncode_page = 65001\n"
      "screen_width = 240\nscreen_height=320\nmemory_available = 0x114000\nfuture = 1\n"
      "[sync]\nlisten_address = 127.0.0.5\nreceive_pause_ms = 0\n"
      "[storage]\ncards = Storage Card, SD Card ,\ninternal_bytes = 1048576\ncard_bytes = auto\n",
      &p, &error))
      << error;
  EXPECT_EQ(p.oem_info, "ACME HX-715 phone");
  EXPECT_EQ(p.code_page, 65001);
  EXPECT_EQ(p.screen_width, 240);
  EXPECT_EQ(p.screen_height, 320);
  EXPECT_EQ(p.memory_available, 0x114000u);
  EXPECT_EQ(p.listen_address, "127.0.0.5");
  EXPECT_EQ(p.receive_pause_ms, 0);
  EXPECT_EQ(p.cards, (std::vector<std::string>{"Storage Card", "SD Card"}));
  EXPECT_EQ(p.internal_bytes, 1048576u);
  EXPECT_FALSE(p.card_bytes.has_value());
}

// Each case must fail and its message must contain the key. "-3" fails because ParseUnsigned takes
// no sign; an empty host, a host with a space and a host with a slash all fail IsHostName.
TEST(DeviceProfile, BadValueNamesTheKey) {
  struct Case {
    const char* text;
    const char* key;
  } cases[] = {
      {"[device]\ncode_page = abc\n", "[device] code_page"},
      {"[sync]\nreceive_pause_ms = -3\n", "[sync] receive_pause_ms"},
      {"[storage]\ncard_bytes = lots\n", "[storage] card_bytes"},
      {"[portal]\nauth_host =\n", "[portal] auth_host"},
      {"[portal]\nauth_host = auth host\n", "[portal] auth_host"},
      {"[portal]\nauth_host = gate.example/x\n", "[portal] auth_host"},
  };
  for (const Case& c : cases) {
    DeviceProfile p;
    std::string error;
    EXPECT_FALSE(ParseDeviceProfile(c.text, &p, &error)) << c.text;
    EXPECT_NE(error.find(c.key), std::string::npos) << error;
  }
}

TEST(DeviceProfile, PortalHost) {
  // A dotted IPv4 address, a dotted name and a name using "-" and "_" must all be taken as they
  // are.
  for (const char* host : {"127.0.0.9", "gate.example.com", "auth-1_test"}) {
    DeviceProfile p;
    std::string error;
    ASSERT_TRUE(ParseDeviceProfile(std::string("[portal]\nauth_host = ") + host + "\n", &p, &error))
        << error;
    EXPECT_EQ(p.auth_host, host);
  }
}

TEST(DeviceProfile, MissingFileIsNamed) {
  DeviceProfile p;
  std::string error;
  // The message must name the full file path, not just the directory that was passed in.
  EXPECT_FALSE(LoadDeviceProfile("/nonexistent-handset", &p, &error));
  EXPECT_NE(error.find("/nonexistent-handset/device.ini"), std::string::npos) << error;
}

}  // namespace
}  // namespace platform
