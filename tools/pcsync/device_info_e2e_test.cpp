// The device information commands against the real DeviceAgent on a temporary handset, through
// the PC client library and the pcsync CLI: the identity record and its normalisation rules,
// the model table's order, the player record and the capacity record before and after the
// identity query.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/code_page.h"
#include "platform/handset_root.h"
#include "platform/registry.h"
#include "testsupport/agent_process.h"
#include "testsupport/temp_handset.h"
#include "tools/pcsync/device_records.h"
#include "tools/pcsync/sync_client.h"

namespace pcsync {
namespace {

using platform::RegistryRoot;

// Registry key whose "Ver" value the identity test writes or deletes for each case.
constexpr const char* kBrowserKey = "\\Software\\Norvel\\Apps\\RUNO Browser";
// The HX-710 device string around the two characters the browser version replaces.
constexpr const char* kDeviceHead = "62HX1103";
constexpr const char* kDeviceTail = "480800221116";

// Each test starts its own handset and agent, and talks to it over one greeted client. Stop is
// safe to call twice, so TearDown does nothing after a test that has already stopped.
class DeviceInfoEndToEnd : public ::testing::Test {
 protected:
  void Start(const testsupport::HandsetOptions& options) {
    handset_ = std::make_unique<testsupport::TempHandset>(options);
    // Storage figures count only what each test stores.
    handset_->RemoveInstalledPrograms();
    // Points this process's platform calls at the new handset before the agent starts, so the
    // registry edits the tests make act on that handset.
    platform::SetHandsetRoot(handset_->root());
    platform::ReloadDevice();
    std::string error;
    agent_ = testsupport::StartDeviceAgent(*handset_, &error);
    ASSERT_TRUE(agent_) << error;
    // Connecting and greeting here means every test body begins inside a session.
    ASSERT_TRUE(client_.Connect(handset_->address())) << client_.error();
    ASSERT_TRUE(client_.Greet()) << client_.error();
  }
  void TearDown() override { Stop(); }
  void Stop() {
    // With no agent running there is nothing to stop; this lets a loop call Start and Stop
    // repeatedly and still leaves TearDown harmless.
    if (!agent_) return;
    client_.Goodbye();
    client_.Close();
    EXPECT_EQ(agent_->WaitForExit(std::chrono::seconds(5)), 0);
    agent_.reset();
  }

  void SetText(const char* key, const char* name, const std::optional<std::string>& text) {
    // A missing value is produced by deleting it, not by writing an empty text.
    if (!text) {
      ASSERT_TRUE(
          platform::Ok(platform::DeleteRegistryValue(RegistryRoot::kLocalMachine, key, name)));
      return;
    }
    // Widens each byte to one UTF-16 unit, which is right only for the ASCII texts these tests
    // write.
    std::u16string wide(text->begin(), text->end());
    ASSERT_TRUE(
        platform::Ok(platform::WriteRegistryText(RegistryRoot::kLocalMachine, key, name, wide)));
  }

  DeviceIdentity Identity() {
    int16_t status = 0;
    // On failure the test is marked failed but goes on with an empty identity, so the field checks
    // that follow report their own mismatches.
    auto identity = ReadIdentity(client_, &status);
    EXPECT_TRUE(identity) << client_.error() << " status " << status;
    return identity.value_or(DeviceIdentity{});
  }

  std::unique_ptr<testsupport::TempHandset> handset_;
  std::unique_ptr<testsupport::AgentProcess> agent_;
  SyncClient client_;
};

TEST_F(DeviceInfoEndToEnd, IdentityNormalisesTheNumberAndBuildsTheUserAgent) {
  Start({});
  auto reply = client_.Call(wire::kCommandIdentity);
  ASSERT_TRUE(reply) << client_.error();
  EXPECT_EQ(reply->status, -1);
  // 432 bytes is 4 + 12 + 16 + 400, the four fields DecodeIdentity reads.
  EXPECT_EQ(reply->length, 432);
  ASSERT_EQ(reply->payload.size(), 432u);

  const std::string device_with = std::string(kDeviceHead) + "21" + kDeviceTail;
  const std::string device_plain = std::string(kDeviceHead) + "66" + kDeviceTail;
  struct Case {
    std::optional<std::string> min;
    std::optional<std::string> version;
    std::string number;
    std::string user_agent;
  };
  // Each case writes both registry values before the query, so no case depends on the one before
  // it. The two characters in the middle of the device string are the browser version, or "66"
  // when the version is missing. An eleven-digit MIN loses its leading zero, while the ten-digit
  // MIN and the missing MIN both give zeros.
  const Case cases[] = {
      {"01012345678", "21", "1012345678", "010" + device_with + "12345678;;;;;"},
      {"01012345678", std::nullopt, "1012345678", "010" + device_plain + "12345678;;;;;"},
      {"01701234567", "21", "0171234567", "ZEL" + device_with + "01234567;;;;;"},
      {"0111234567", "21", "0000000000", "QRV" + device_with + "1234567;;;;;"},
      {std::nullopt, "21", "0000000000", "QRV" + device_with + ";;;;;"},
  };
  for (const Case& c : cases) {
    const std::string context =
        "MIN " + c.min.value_or("(missing)") + ", Ver " + c.version.value_or("(missing)");
    SetText("\\HARDWARE", "MIN", c.min);
    SetText(kBrowserKey, "Ver", c.version);
    const DeviceIdentity identity = Identity();
    EXPECT_EQ(identity.number_type, 2u) << context;
    EXPECT_EQ(identity.subscriber_number, c.number) << context;
    EXPECT_EQ(identity.model_name, "HX-710") << context;
    EXPECT_EQ(identity.user_agent, c.user_agent) << context;
  }
}

TEST_F(DeviceInfoEndToEnd, ModelTableIsSearchedInOrder) {
  struct Case {
    const char* oem;
    const char* model;
  };
  // The agent starts only on an HX-710 or HX-715, so each text names one of them too.
  for (const Case& c : {Case{"HX-650 HX-710", "HX-650"}, Case{"PHONE HX-640 / HX-715", "HX-670"},
                        Case{"GN-Q4000 HX-715", "HX-715"}}) {
    // The OEM text is a handset option, so each case needs a fresh handset and agent; Stop at the
    // end of the loop body makes the next Start possible.
    testsupport::HandsetOptions options;
    options.oem_info = c.oem;
    Start(options);
    EXPECT_EQ(Identity().model_name, c.model) << c.oem;
    Stop();
  }
}

TEST_F(DeviceInfoEndToEnd, PlayerCapabilitiesWithAndWithoutValues) {
  Start({});
  auto player = ReadPlayerCapabilities(client_);
  ASSERT_TRUE(player) << client_.error();
  EXPECT_EQ(player->version_major, 1);
  EXPECT_EQ(player->version_minor, 2);
  EXPECT_EQ(player->min_bit_rate, 32000u);
  EXPECT_EQ(player->max_bit_rate, 320000u);
  EXPECT_EQ(player->min_sampling_rate, 8000u);
  EXPECT_EQ(player->max_sampling_rate, 44100u);
  EXPECT_EQ(player->codec_types, "MP3,AAC,WMA");

  // Only these three values are deleted: the version turns to -48, the maximum bit rate to 0 and
  // the codecs to empty, while the minimum bit rate keeps 32000.
  for (const char* name : {"PlayerVer", "CodecType", "MaxBitRate"}) {
    ASSERT_TRUE(
        platform::Ok(platform::DeleteRegistryValue(RegistryRoot::kClassesRoot, "\\DCFFile", name)));
  }
  player = ReadPlayerCapabilities(client_);
  ASSERT_TRUE(player) << client_.error();
  EXPECT_EQ(player->version_major, -48);
  EXPECT_EQ(player->version_minor, -48);
  EXPECT_EQ(player->min_bit_rate, 32000u);
  EXPECT_EQ(player->max_bit_rate, 0u);
  EXPECT_EQ(player->codec_types, "");
}

TEST_F(DeviceInfoEndToEnd, CardFiguresAppearOnceTheModelIsKnown) {
  testsupport::HandsetOptions options;
  options.internal_bytes = "1048576";
  options.card_bytes = "4194304";
  Start(options);
  // 2560 bytes is 10 units of 256 bytes; it shows up as used card space only after the identity
  // query.
  std::ofstream(handset_->fs() + "/Storage Card/old.bin", std::ios::binary)
      << std::string(2560, 'x');

  auto reply = client_.Call(wire::kCommandStorageCapacity);
  ASSERT_TRUE(reply) << client_.error();
  EXPECT_EQ(reply->status, -1);
  EXPECT_EQ(reply->length, 40);
  auto before = DecodeStorageCapacity(reply->payload);
  ASSERT_TRUE(before);
  const uint32_t room = 251 - 19;  // "\My Documents\Tavio"
  EXPECT_EQ((*before)[0].unit_bytes, 256u);
  // 1048576 internal bytes over 256-byte units gives 4096 units, all of them free.
  EXPECT_EQ((*before)[0].total_units, 4096u);
  EXPECT_EQ((*before)[0].free_units, 4096u);
  EXPECT_EQ((*before)[0].name_room, room);
  EXPECT_EQ((*before)[1].unit_bytes, 256u);
  EXPECT_EQ((*before)[1].total_units, 0u);
  EXPECT_EQ((*before)[1].free_units, 0u);
  EXPECT_EQ((*before)[1].used_units, 0u);
  EXPECT_EQ((*before)[1].name_room, room);

  // The identity query is what lets the agent report the card; 4194304 / 256 gives 16384 units.
  Identity();
  auto after = ReadStorageCapacity(client_);
  ASSERT_TRUE(after) << client_.error();
  EXPECT_EQ((*after)[1].total_units, 16384u);
  EXPECT_EQ((*after)[1].free_units, 16384u - 10);
  EXPECT_EQ((*after)[1].used_units, 10u);
  EXPECT_EQ((*after)[0].total_units, 4096u);
}

// The CLI prints what the library decodes; its JSON is what scripts read.
TEST(PcsyncInfo, PrintsJsonAndText) {
  testsupport::HandsetOptions options;
  options.card_bytes = "1073741824";
  testsupport::TempHandset handset(options);
  auto run = [&](const std::string& flags) {
    // Runs the CLI through the shell, with the agent's path and a quiet flag in its environment,
    // and --handset makes pcsync start that agent itself.
    const std::string command = std::string("DEVICEAGENT='") + HANDSET_DEVICEAGENT_PATH +
                                "' HANDSET_QUIET=1 '" + HANDSET_PCSYNC_PATH + "' --handset '" +
                                handset.root() + "' " + flags + " info";
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    // -1 stands for "could not run": popen failed, or the process did not exit normally.
    if (pipe == nullptr) return std::make_pair(-1, out);
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    const int status = pclose(pipe);
    return std::make_pair(WIFEXITED(status) ? WEXITSTATUS(status) : -1, out);
  };

  auto [code, out] = run("--json");
  ASSERT_EQ(code, 0) << out;
  const auto json = nlohmann::json::parse(out, nullptr, false);
  ASSERT_FALSE(json.is_discarded()) << out;
  EXPECT_EQ(json["identity"]["subscriber_number"], "1012345678");
  EXPECT_EQ(json["identity"]["model_name"], "HX-710");
  EXPECT_EQ(json["player"]["codec_types"], "MP3,AAC,WMA");
  // 1073741824 bytes is 1 GiB, which is 4194304 units of 256 bytes. total_bytes is their product.
  EXPECT_EQ(json["storages"][1]["total_bytes"], 1073741824u);
  EXPECT_EQ(json["storages"][1]["unit_bytes"], 256u);
  // The same 232 as room in the capacity test: 251 - 19.
  EXPECT_EQ(json["storages"][0]["name_room"], 232u);

  std::tie(code, out) = run("");
  ASSERT_EQ(code, 0) << out;
  EXPECT_NE(out.find("HX-710"), std::string::npos) << out;
  // The whole card is free, so free and total both format as 1.0 GiB.
  EXPECT_NE(out.find("1.0 GiB free of 1.0 GiB"), std::string::npos) << out;
}

// Below 1024 the count stays in bytes. 1536 / 1024 = 1.5 KiB. 3 << 20 first gives 3072 KiB, and
// one more division gives 3.0 MiB.
TEST(FormatByteCount, UsesBinaryUnits) {
  EXPECT_EQ(FormatByteCount(0), "0 bytes");
  EXPECT_EQ(FormatByteCount(1023), "1023 bytes");
  EXPECT_EQ(FormatByteCount(1536), "1.5 KiB");
  EXPECT_EQ(FormatByteCount(3u << 20), "3.0 MiB");
  EXPECT_EQ(FormatByteCount(uint64_t{28} << 30), "28.0 GiB");
}

}  // namespace
}  // namespace pcsync
