/*
 * Tests how a content category, storage index, extension and handset model index become a handset
 * folder, using the registry values and mounted cards of a temporary handset. The fixture points
 * the platform at that handset and resets the model index to 0 on construction and destruction,
 * and its helpers write registry text given as UTF-8. A derived fixture mounts chosen card lists
 * to test card presence; further tests cover folder creation, name room, content sniffing and
 * extensions.
 */
#include "agent/content/storage_locations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "agent/content/handset_model.h"
#include "platform/code_page.h"
#include "platform/handset_root.h"
#include "platform/registry.h"
#include "testsupport/temp_handset.h"

namespace agent {
namespace {

namespace fs = std::filesystem;
using platform::RegistryRoot;

// Key whose "Folder" value names the card root for the models whose table root is empty, 7 to 9.
constexpr const char* kSdMemoryKey = "\\System\\StorageManager\\Profiles\\SDMemory";
// Code page 949 bytes of the Korean card roots and music folder.
constexpr const char* kSpacedRoot = "\xB1\xE2\xBE\xEF \xC0\xE5\xC4\xA1 \xC4\xAB\xB5\xE5";
// Model 5's card root; the spaced root above serves models 3 and 4.
constexpr const char* kJoinedRoot = "\xB1\xE2\xBE\xEF\xC0\xE5\xC4\xA1\xC4\xAB\xB5\xE5";
// Model 7's card music folder, without its leading backslash.
constexpr const char* kMyMusic = "\xB3\xBB \xC0\xBD\xBE\xC7";

class StorageLocationsTest : public ::testing::Test {
 protected:
  // The setup runs in a constructor so that options reach the temporary handset before the
  // platform is pointed at it; StorageCardTest passes its card list this way.
  explicit StorageLocationsTest(testsupport::HandsetOptions options = {}) : handset_(options) {
    platform::SetHandsetRoot(handset_.root());
    platform::ReloadDevice();
    SetHandsetModelIndex(0);
  }
  ~StorageLocationsTest() override { SetHandsetModelIndex(0); }

  void SetText(RegistryRoot root, const char* key, const char* name, const std::string& utf8) {
    std::u16string text;
    ASSERT_TRUE(platform::Ok(platform::Utf8ToUtf16(utf8, &text)));
    ASSERT_TRUE(platform::Ok(platform::WriteRegistryText(root, key, name, text)));
  }
  void SetLocalPath(const std::string& utf8) {
    SetText(RegistryRoot::kClassesRoot, "\\DCFFile", "TavioLocalPath", utf8);
  }
  void SetCardFolder(const std::string& utf8) {
    SetText(RegistryRoot::kLocalMachine, kSdMemoryKey, "Folder", utf8);
  }

  testsupport::TempHandset handset_;
};

struct FolderCase {
  int model;
  const char* category;
  int storage;
  std::optional<std::string_view> extension;
  std::string expected;
};

std::string Describe(const FolderCase& c) {
  return "model " + std::to_string(c.model) + ", " + c.category + ", storage " +
         std::to_string(c.storage) + ", extension " +
         (c.extension ? std::string(*c.extension) : std::string("none"));
}

// The expected results show the temporary handset's default internal folder and a Folder value of
// "Storage Card". Categories match exactly, case included; an extension agrees when its first
// three letters match in any case, so "dcfx" passes but "dc" and "" fail; any storage other than
// 0, 2 included, is the card; model indexes outside 1 to 11 resolve nothing.
TEST_F(StorageLocationsTest, ResolvesEveryCategoryStorageAndModel) {
  const std::string local = "\\My Documents\\Tavio";
  const std::string mod = "\\MOD";
  const std::string korean_music = std::string("\\") + kMyMusic;
  const FolderCase cases[] = {
      // Internal storage: the model index plays no part.
      {0, "MULTIMEDIA/MOD", 0, std::nullopt, local},
      {0, "MULTIMEDIA/LIVEBELL", 0, std::nullopt, local},
      {0, "MULTIMEDIA/LYR", 0, std::nullopt, local + "/lyr"},
      {0, "MULTIMEDIA/MLF", 0, std::nullopt, local},
      {8, "MULTIMEDIA/MOD", 0, std::nullopt, local},
      {0, "MULTIMEDIA/PHOTO", 0, std::nullopt, ""},
      {0, "multimedia/mod", 0, std::nullopt, ""},
      {0, "", 0, std::nullopt, ""},
      // Extensions must agree with the category on their first three letters, in any case.
      {0, "MULTIMEDIA/MOD", 0, "dcf", local},
      {0, "MULTIMEDIA/MOD", 0, "DCF", local},
      {0, "MULTIMEDIA/MOD", 0, "dcfx", local},
      {0, "MULTIMEDIA/MOD", 0, "mp3", ""},
      {0, "MULTIMEDIA/MOD", 0, "mlf", ""},
      {0, "MULTIMEDIA/MOD", 0, "dc", ""},
      {0, "MULTIMEDIA/MOD", 0, "", ""},
      {0, "MULTIMEDIA/LIVEBELL", 0, "Dcf", local},
      {0, "MULTIMEDIA/LYR", 0, "dcf", local + "/lyr"},
      {0, "MULTIMEDIA/LYR", 0, "mlf", ""},
      {0, "MULTIMEDIA/MLF", 0, "mlf", local},
      {0, "MULTIMEDIA/MLF", 0, "MLF", local},
      {0, "MULTIMEDIA/MLF", 0, "dcf", ""},
      {0, "multimedia/mlf", 0, "mlf", ""},
      // The card: nothing until the model is known, then the model's card folder.
      {0, "MULTIMEDIA/MOD", 1, std::nullopt, ""},
      {0, "MULTIMEDIA/LIVEBELL", 1, std::nullopt, ""},
      {0, "MULTIMEDIA/LYR", 1, std::nullopt, ""},
      {0, "MULTIMEDIA/MLF", 1, "mlf", ""},
      {1, "MULTIMEDIA/MOD", 1, std::nullopt, "SD Card" + mod},
      {2, "MULTIMEDIA/MOD", 1, std::nullopt, "Storage Card" + mod},
      {3, "MULTIMEDIA/MOD", 1, std::nullopt, kSpacedRoot + mod},
      {4, "MULTIMEDIA/MOD", 1, "dcf", kSpacedRoot + mod},
      {5, "MULTIMEDIA/MOD", 1, std::nullopt, kJoinedRoot + mod},
      {6, "MULTIMEDIA/MOD", 1, std::nullopt, "Storage Card\\My Music"},
      {6, "MULTIMEDIA/LYR", 1, "dcf", "Storage Card\\My Music/lyr"},
      {7, "MULTIMEDIA/MOD", 1, std::nullopt, "Storage Card" + korean_music},
      {8, "MULTIMEDIA/MOD", 1, std::nullopt, "Storage Card\\tavio"},
      {8, "MULTIMEDIA/LIVEBELL", 1, "DCF", "Storage Card\\tavio"},
      {8, "MULTIMEDIA/LYR", 1, std::nullopt, "Storage Card\\tavio/lyr"},
      {8, "MULTIMEDIA/MLF", 1, "mlf", "Storage Card\\tavio"},
      {8, "MULTIMEDIA/MOD", 1, "mp3", ""},
      {8, "MULTIMEDIA/MOD", 2, std::nullopt, "Storage Card\\tavio"},
      {9, "MULTIMEDIA/MOD", 1, std::nullopt, "Storage Card\\tavio"},
      {10, "MULTIMEDIA/MOD", 1, std::nullopt, "Storage Card" + mod},
      {11, "MULTIMEDIA/MLF", 1, std::nullopt, "Storage Card" + mod},
      {12, "MULTIMEDIA/MOD", 1, std::nullopt, ""},
      {-1, "MULTIMEDIA/MOD", 1, std::nullopt, ""},
  };
  for (const FolderCase& c : cases) {
    SetHandsetModelIndex(c.model);
    EXPECT_EQ(ResolveContentFolder(c.category, c.storage, c.extension), c.expected) << Describe(c);
  }
}

// For models 7 to 9 an empty or deleted Folder value leaves the card unresolved, while model 6,
// whose root is fixed, still resolves; each pass restores "Storage Card" so the next model starts
// from a valid value.
TEST_F(StorageLocationsTest, CardModelsReadingFolderHaveNoCardWithoutIt) {
  for (int model : {7, 8, 9}) {
    SetHandsetModelIndex(model);
    SetCardFolder("");
    EXPECT_EQ(ResolveContentFolder("MULTIMEDIA/MOD", 1, std::nullopt), "") << model;
    ASSERT_TRUE(platform::Ok(
        platform::DeleteRegistryValue(RegistryRoot::kLocalMachine, kSdMemoryKey, "Folder")));
    EXPECT_EQ(ResolveContentFolder("MULTIMEDIA/MOD", 1, std::nullopt), "") << model;
    // The other models never read it.
    SetHandsetModelIndex(6);
    EXPECT_EQ(ResolveContentFolder("MULTIMEDIA/MOD", 1, std::nullopt), "Storage Card\\My Music");
    SetCardFolder("Storage Card");
  }
  SetHandsetModelIndex(8);
  SetCardFolder("Other Card");
  EXPECT_EQ(ResolveContentFolder("MULTIMEDIA/MOD", 1, std::nullopt), "Other Card\\tavio");
}

// The internal folder value gates the card too: when it is missing, empty or 260 bytes long,
// storage 1 fails as well as storage 0, though the card base never uses it.
TEST_F(StorageLocationsTest, NothingResolvesWithoutTheInternalFolder) {
  SetHandsetModelIndex(8);
  for (int storage : {0, 1}) {
    ASSERT_TRUE(platform::Ok(
        platform::DeleteRegistryValue(RegistryRoot::kClassesRoot, "\\DCFFile", "TavioLocalPath")));
    EXPECT_EQ(ResolveContentFolder("MULTIMEDIA/MOD", storage, std::nullopt), "") << storage;
    SetLocalPath("");
    EXPECT_EQ(ResolveContentFolder("MULTIMEDIA/MOD", storage, std::nullopt), "") << storage;
    // A folder longer than a path can be counts as missing too.
    SetLocalPath("\\" + std::string(259, 'a'));
    EXPECT_EQ(ResolveContentFolder("MULTIMEDIA/MOD", storage, std::nullopt), "") << storage;
  }
  // One byte shorter passes: a backslash and 258 letters make a folder 259 bytes long.
  SetLocalPath("\\" + std::string(258, 'a'));
  EXPECT_EQ(ResolveContentFolder("MULTIMEDIA/MOD", 0, std::nullopt).size(), 259u);
}

// Resolution returns the folder whether or not creation worked, and creation splits only at
// backslashes, so the order of resolutions decides which folders exist.
TEST_F(StorageLocationsTest, ResolvingCreatesTheFolderWithUtf8NamesOnDisk) {
  SetLocalPath("\\Store\\Tavio");
  EXPECT_EQ(ResolveContentFolder("MULTIMEDIA/LYR", 0, std::nullopt), "\\Store\\Tavio/lyr");
  // The lyric folder's parent did not exist yet, so only the parent chain was made.
  EXPECT_TRUE(fs::is_directory(handset_.fs() + "/Store"));
  EXPECT_FALSE(fs::exists(handset_.fs() + "/Store/Tavio/lyr"));
  // The MOD folder is the whole path here, so this creates "\Store\Tavio", the parent the lyric
  // folder lacked.
  EXPECT_EQ(ResolveContentFolder("MULTIMEDIA/MOD", 0, std::nullopt), "\\Store\\Tavio");
  EXPECT_EQ(ResolveContentFolder("MULTIMEDIA/LYR", 0, "dcf"), "\\Store\\Tavio/lyr");
  EXPECT_TRUE(fs::is_directory(handset_.fs() + "/Store/Tavio/lyr"));

  // A Korean card root lands as its UTF-8 name.
  fs::create_directory(handset_.fs() + "/기억장치카드");
  // The card root was made by hand above, since folder creation never makes a card root; only
  // "\MOD" under it is created.
  SetHandsetModelIndex(5);
  EXPECT_EQ(ResolveContentFolder("MULTIMEDIA/MOD", 1, std::nullopt),
            std::string(kJoinedRoot) + "\\MOD");
  EXPECT_TRUE(fs::is_directory(handset_.fs() + "/기억장치카드/MOD"));
  SetHandsetModelIndex(7);
  EXPECT_EQ(ResolveContentFolder("MULTIMEDIA/MOD", 1, std::nullopt),
            std::string("Storage Card\\") + kMyMusic);
  EXPECT_TRUE(fs::is_directory(handset_.fs() + "/Storage Card/내 음악"));

  // A card that is not there is never created on the internal storage.
  SetHandsetModelIndex(1);
  // The card folder is still returned though its root is missing; the create fails and nothing
  // appears on internal storage.
  EXPECT_EQ(ResolveContentFolder("MULTIMEDIA/MOD", 1, std::nullopt), "SD Card\\MOD");
  EXPECT_FALSE(fs::exists(handset_.fs() + "/SD Card"));
}

// In "\Store\Tavio\Deep/er\Down" the backslashes after the first end "\Store", "\Store\Tavio" and
// "\Store\Tavio\Deep/er"; that last prefix and the whole path fail while "Deep" is missing, until
// "Deep" is made on its own.
TEST_F(StorageLocationsTest, MakeFolderTreeSplitsOnlyAtBackslashes) {
  // No backslash at all: false, and nothing is created.
  EXPECT_FALSE(MakeFolderTree("Store/Tavio"));
  EXPECT_FALSE(fs::exists(handset_.fs() + "/Store"));

  // "/" is not a split point: the last step fails while its parent is missing.
  EXPECT_TRUE(MakeFolderTree("\\Store\\Tavio/lyr"));
  EXPECT_TRUE(fs::is_directory(handset_.fs() + "/Store"));
  EXPECT_FALSE(fs::exists(handset_.fs() + "/Store/Tavio"));

  // Each "\"-ended prefix is made in turn; "Deep/er" needs "Deep", which no step makes.
  EXPECT_TRUE(MakeFolderTree("\\Store\\Tavio\\Deep/er\\Down"));
  EXPECT_TRUE(fs::is_directory(handset_.fs() + "/Store/Tavio"));
  EXPECT_FALSE(fs::exists(handset_.fs() + "/Store/Tavio/Deep"));
  EXPECT_TRUE(MakeFolderTree("\\Store\\Tavio\\Deep"));
  EXPECT_TRUE(MakeFolderTree("\\Store\\Tavio\\Deep/er\\Down"));
  EXPECT_TRUE(fs::is_directory(handset_.fs() + "/Store/Tavio/Deep/er/Down"));

  // The first backslash ends a card root, which is never created.
  EXPECT_TRUE(MakeFolderTree("Storage Card\\A\\B/c"));
  EXPECT_TRUE(fs::is_directory(handset_.fs() + "/Storage Card/A"));
  EXPECT_FALSE(fs::exists(handset_.fs() + "/Storage Card/A/B"));
  EXPECT_TRUE(MakeFolderTree("No Card\\A"));
  EXPECT_FALSE(fs::exists(handset_.fs() + "/No Card"));
}

// A backslash and 39 letters make 40 bytes, so 251 - 40 = 211; the default folder is 19 bytes; 256
// bytes would give -5, which is clamped to 0.
TEST_F(StorageLocationsTest, NameRoomIs251LessTheInternalFolder) {
  SetLocalPath("\\" + std::string(39, 'n'));
  EXPECT_EQ(MaxContentNameLength(), 211);
  SetLocalPath("\\My Documents\\Tavio");
  EXPECT_EQ(MaxContentNameLength(), 251 - 19);
  SetLocalPath("\\" + std::string(255, 'n'));
  EXPECT_EQ(MaxContentNameLength(), 0);
  ASSERT_TRUE(platform::Ok(
      platform::DeleteRegistryValue(RegistryRoot::kClassesRoot, "\\DCFFile", "TavioLocalPath")));
  EXPECT_EQ(MaxContentNameLength(), 0);
}

// Each head overwrites the same file; the sniff keeps at most 20 bytes, stops at the first zero
// byte and searches case-sensitively. "audio/x-mp3" is 11 bytes, so after 9 filler bytes it ends
// at byte 20 and counts, after 10 it does not.
TEST_F(StorageLocationsTest, SniffsTheTypeTextInTheFirst20Bytes) {
  struct Case {
    std::string head;
    int expected;
  };
  const Case cases[] = {
      {"audio/x-mp3 and more bytes here", 1},
      {std::string(9, 'x') + "audio/x-mp3", 1},   // ends at byte 20
      {std::string(10, 'x') + "audio/x-mp3", 0},  // would end at byte 21
      {"binary/x-lyric......", 2},
      {"binary/x-lyricaudio/x-mp3", 2},  // the mp3 text runs past byte 20
      {"audio/x-mp3binary/x-lyric", 1},
      {std::string("ab\0audio/x-mp3", 14), 0},  // the text ends at the zero byte
      {"audio/x-mp3", 1},                       // a file shorter than 20 bytes
      {"AUDIO/X-MP3", 0},
      {"", 0},
  };
  for (const Case& c : cases) {
    std::ofstream(handset_.fs() + "/My Documents/Tavio/song.dcf", std::ios::binary) << c.head;
    EXPECT_EQ(SniffContentType("\\My Documents\\Tavio/song.dcf"), c.expected) << c.head;
  }
  EXPECT_EQ(SniffContentType("\\My Documents\\Tavio/missing.dcf"), 0);
  EXPECT_EQ(SniffContentType("\\My Documents\\Tavio"), 0);  // a folder
}

// A trailing dot gives an empty extension, which differs from none; only a name without any dot
// gives none.
TEST(ContentExtension, IsTheTextAfterTheLastDot) {
  EXPECT_EQ(ContentExtension("a.b.dcf"), "dcf");
  EXPECT_EQ(ContentExtension("song.DCF"), "DCF");
  EXPECT_EQ(ContentExtension("trailing."), "");
  EXPECT_EQ(ContentExtension(".mlf"), "mlf");
  EXPECT_EQ(ContentExtension("noext"), std::nullopt);
  EXPECT_EQ(ContentExtension(""), std::nullopt);
}

// Lists eight cards with "Storage Card" last and sets Folder to it; MountOnly rewrites the device
// file and reloads it, changing which cards are listed without a new handset.
class StorageCardTest : public StorageLocationsTest {
 protected:
  StorageCardTest() : StorageLocationsTest(Options()) { SetCardFolder("Storage Card"); }
  static testsupport::HandsetOptions Options() {
    testsupport::HandsetOptions options;
    options.cards = "C1, C2, C3, C4, C5, C6, C7, Storage Card";
    return options;
  }
  void MountOnly(const std::string& cards) {
    testsupport::HandsetOptions options;
    options.cards = cards;
    handset_.WriteDeviceIni(options);
    platform::ReloadDevice();
  }
};

TEST_F(StorageCardTest, CardIsPresentWhenItsRootIsAmongTheFirstSevenMountedCards) {
  // C1 to C7 get folders so that all seven count as mounted ahead of the card.
  for (int i = 1; i <= 7; ++i) fs::create_directory(handset_.fs() + "/C" + std::to_string(i));
  SetHandsetModelIndex(8);
  // Only seven cards are looked at; "Storage Card" is the eighth here.
  EXPECT_FALSE(IsStorageCardPresent());
  MountOnly("C1, Storage Card");
  EXPECT_TRUE(IsStorageCardPresent());

  // Model 0 resolves no card folder, and model 1's "SD Card" is not mounted.
  SetHandsetModelIndex(0);
  EXPECT_FALSE(IsStorageCardPresent());
  SetHandsetModelIndex(1);  // "SD Card" is not mounted
  EXPECT_FALSE(IsStorageCardPresent());

  // Card names compare exactly, case included.
  SetHandsetModelIndex(8);
  SetCardFolder("storage card");
  EXPECT_FALSE(IsStorageCardPresent());
  SetCardFolder("Storage Card");

  // A listed card whose folder is gone is not mounted; neither is one not listed.
  MountOnly("C1, Storage Card");
  // The card is still listed but its folder is gone, so it does not count as mounted.
  fs::remove_all(handset_.fs() + "/Storage Card");
  EXPECT_FALSE(IsStorageCardPresent());
  fs::create_directory(handset_.fs() + "/Storage Card");
  MountOnly("C1");
  EXPECT_FALSE(IsStorageCardPresent());
  MountOnly("");
  EXPECT_FALSE(IsStorageCardPresent());
}

// Only the part before the first backslash is compared, after conversion to UTF-16: model 4's
// spaced root matches the mounted folder, while model 5's joined root, the same letters without
// blanks, does not.
TEST_F(StorageCardTest, KoreanCardRootMatchesItsMountedFolder) {
  fs::create_directory(handset_.fs() + "/기억 장치 카드");
  MountOnly("기억 장치 카드");
  SetHandsetModelIndex(4);
  EXPECT_TRUE(IsStorageCardPresent());
  SetHandsetModelIndex(5);  // the same name without the blanks
  EXPECT_FALSE(IsStorageCardPresent());
}

}  // namespace
}  // namespace agent
