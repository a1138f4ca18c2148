#include "agent/content/device_info_capacity.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>

#include "agent/content/device_info_commands.h"
#include "agent/content/handset_model.h"
#include "agent/protocol/wire/coding.h"
#include "agent/protocol/wire/frame_format.h"
#include "platform/handset_root.h"
#include "platform/registry.h"
#include "testsupport/temp_handset.h"

namespace agent {
namespace {

constexpr uint64_t kGiB = uint64_t{1} << 30;

TEST(CapacityUnits, ReduceThroughThirtyTwoBits) {
  // A disk of 1,000,000,000 bytes with 250,000,000 free.
  EXPECT_EQ(BytesToUnits(1'000'000'000), 3'906'250u);
  EXPECT_EQ(BytesToUnits(250'000'000), 976'562u);
  // Used comes from the reduced figures: one more than total less free would give.
  EXPECT_EQ(UsedUnits(1'000'000'000, 250'000'000), 2'929'687u);

  EXPECT_EQ(BytesToUnits(255), 0u);
  EXPECT_EQ(BytesToUnits(256), 1u);
  EXPECT_EQ(BytesToUnits(32 * kGiB - 1), 134'217'727u);  // the last exact figure
  EXPECT_EQ(BytesToUnits(32 * kGiB), 0u);                // then the figures wrap
  EXPECT_EQ(BytesToUnits(40 * kGiB), BytesToUnits(8 * kGiB));
  // 40 GiB with 10 GiB free: the total wrapped below the free figure, so used wraps too.
  EXPECT_EQ(UsedUnits(40 * kGiB, 10 * kGiB), 125'829'120u);
}

class StorageCapacityTest : public ::testing::Test {
 protected:
  StorageCapacityTest() : handset_(Options()) {
    // Storage figures count only what each test stores.
    handset_.RemoveInstalledPrograms();
    platform::SetHandsetRoot(handset_.root());
    platform::ReloadDevice();
    SetHandsetModelIndex(0);
  }
  ~StorageCapacityTest() override { SetHandsetModelIndex(0); }
  static testsupport::HandsetOptions Options() {
    testsupport::HandsetOptions options;
    options.internal_bytes = "1048576";
    options.card_bytes = "2097152";
    return options;
  }
  std::array<uint32_t, 10> Capacity() {
    std::array<uint8_t, kStorageCapacityRecordSize> record{};
    EXPECT_EQ(AnswerStorageCapacity(Request{}, record), -1);
    std::array<uint32_t, 10> slots{};
    for (size_t i = 0; i < slots.size(); ++i) slots[i] = wire::ReadU32(record, i * 4);
    return slots;
  }

  testsupport::TempHandset handset_;
};

TEST_F(StorageCapacityTest, CardReadsZeroUntilTheModelIsKnown) {
  std::ofstream(handset_.fs() + "/My Documents/Tavio/song.dcf", std::ios::binary)
      << std::string(25600, 's');
  std::ofstream(handset_.fs() + "/Storage Card/big.bin", std::ios::binary)
      << std::string(51200, 'b');
  const uint32_t room = 251 - 19;  // "\My Documents\Tavio"
  // unit, unit, total 0, total 1, free 0, free 1, used 0, used 1, room, room
  EXPECT_EQ(Capacity(), (std::array<uint32_t, 10>{256, 256, 4096, 0, 3996, 0, 100, 0, room, room}));

  // Reading the identity record fixes the model (HX-710), whose card folder is known.
  std::array<uint8_t, kIdentityRecordSize> identity{};
  AnswerDeviceIdentity(Request{}, identity);
  EXPECT_EQ(Capacity(),
            (std::array<uint32_t, 10>{256, 256, 4096, 8192, 3996, 7992, 100, 200, room, room}));
  EXPECT_EQ(GetStorageTotalUnits(1), 8192u);
  EXPECT_EQ(GetStorageFreeUnits(1), 7992u);
  EXPECT_EQ(GetStorageUsedUnits(1), 200u);
}

TEST_F(StorageCapacityTest, CardWithoutAMusicFolderReadsZero) {
  SetHandsetModelIndex(8);
  ASSERT_TRUE(platform::Ok(
      platform::DeleteRegistryValue(platform::RegistryRoot::kLocalMachine,
                                    "\\System\\StorageManager\\Profiles\\SDMemory", "Folder")));
  auto slots = Capacity();
  EXPECT_EQ(slots[1], 256u);
  EXPECT_EQ(slots[3] | slots[5] | slots[7], 0u);
  EXPECT_EQ(slots[2], 4096u);

  // Without the internal folder nothing resolves: only the unit slots remain.
  ASSERT_TRUE(platform::Ok(platform::DeleteRegistryValue(platform::RegistryRoot::kClassesRoot,
                                                         "\\DCFFile", "TavioLocalPath")));
  EXPECT_EQ(Capacity(), (std::array<uint32_t, 10>{256, 256, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(StorageCapacityTest, UnmountedCardReadsZero) {
  SetHandsetModelIndex(8);
  testsupport::HandsetOptions options = Options();
  options.cards = "";
  handset_.WriteDeviceIni(options);
  platform::ReloadDevice();
  auto slots = Capacity();
  EXPECT_EQ(slots[3] | slots[5] | slots[7], 0u);
  EXPECT_EQ(GetStorageTotalUnits(1), 0u);
  EXPECT_EQ(GetStorageTotalUnits(0), 4096u);
}

}  // namespace
}  // namespace agent
