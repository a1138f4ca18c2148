#include "agent/content/storage_locations.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <vector>

#include "agent/content/file_access.h"
#include "agent/content/handset_model.h"
#include "agent/content/registry_multibyte.h"
#include "platform/handset_files.h"
#include "platform/registry.h"
#include "platform/storage_cards.h"

namespace agent {
namespace {

// Registry paths are read through a 2048-byte buffer and must fit a path once converted.
constexpr size_t kRegistryPathBuffer = 2048;

// The card library hands out room for this many card records.
constexpr size_t kCardRecords = 7;

constexpr int kNameRoom = 251;

struct CardFolder {
  std::string_view root;   // empty: the registry value "Folder" names it
  std::string_view music;  // appended to the root
};

// Card root and music folder by handset model index (1 to 11). The Korean names are code page
// 949 bytes: "기억 장치 카드", "기억장치카드" and "\내 음악".
constexpr std::array<CardFolder, 12> kCardFolders = {{
    {},                                                               // 0: unknown handset
    {"SD Card", "\\MOD"},                                             // GN-Q4000
    {"Storage Card", "\\MOD"},                                        // LW-A210
    {"\xB1\xE2\xBE\xEF \xC0\xE5\xC4\xA1 \xC4\xAB\xB5\xE5", "\\MOD"},  // no handset
    {"\xB1\xE2\xBE\xEF \xC0\xE5\xC4\xA1 \xC4\xAB\xB5\xE5", "\\MOD"},  // HX-650
    {"\xB1\xE2\xBE\xEF\xC0\xE5\xC4\xA1\xC4\xAB\xB5\xE5", "\\MOD"},    // HX-640, HX-670
    {"Storage Card", "\\My Music"},                                   // HX-820
    {"", "\\\xB3\xBB \xC0\xBD\xBE\xC7"},                              // HX-690
    {"", "\\tavio"},                                                  // HX-710
    {"", "\\tavio"},                                                  // HX-715
    {"Storage Card", "\\MOD"},                                        // LW-B320
    {"Storage Card", "\\MOD"},                                        // LW-C430
}};

// A registry value that names a folder; none when missing, empty or too long for a path.
std::optional<std::string> ReadFolderValue(platform::RegistryRoot root, std::string_view key,
                                           std::string_view name) {
  auto value = ReadRegistryMultiByte(root, key, name, kRegistryPathBuffer, kMaxPathLength);
  if (!value || value->cut || value->text.empty()) return std::nullopt;
  return std::move(value->text);
}

// The card's music folder for the current handset; none for a handset outside the table or
// one whose card folder the registry does not name.
std::optional<std::string> CardMusicFolder() {
  const int model = HandsetModelIndex();
  if (model < 1 || model >= static_cast<int>(kCardFolders.size())) return std::nullopt;
  const CardFolder& card = kCardFolders[static_cast<size_t>(model)];
  std::string root(card.root);
  if (root.empty()) {
    auto folder = ReadFolderValue(platform::RegistryRoot::kLocalMachine,
                                  "\\System\\StorageManager\\Profiles\\SDMemory", "Folder");
    if (!folder) return std::nullopt;
    root = std::move(*folder);
  }
  return root + std::string(card.music);
}

// An extension agrees with a kind when its first three letters name it, in any case.
bool ExtensionIs(std::optional<std::string_view> extension, std::string_view kind) {
  return !extension || CompareIgnoringAsciiCase(*extension, kind, 3) == 0;
}

// The category's folder under `base`; none when the category is unknown or the extension does
// not agree with it.
std::optional<std::string> CategoryFolder(std::string_view category,
                                          std::optional<std::string_view> extension,
                                          const std::string& base) {
  if (category == "MULTIMEDIA/MOD" || category == "MULTIMEDIA/LIVEBELL") {
    if (ExtensionIs(extension, "dcf")) return base;
  } else if (category == "MULTIMEDIA/LYR") {
    if (ExtensionIs(extension, "dcf")) return base + "/lyr";
  } else if (category == "MULTIMEDIA/MLF") {
    if (ExtensionIs(extension, "mlf")) return base;
  }
  return std::nullopt;
}

}  // namespace

std::string ResolveContentFolder(std::string_view category, int storage_index,
                                 std::optional<std::string_view> extension) {
  // The internal folder gates the card too: without the music application's folder nothing
  // resolves.
  auto local = ReadFolderValue(platform::RegistryRoot::kClassesRoot, "\\DCFFile", "TavioLocalPath");
  if (!local) return {};
  std::optional<std::string> base = storage_index == 0 ? std::move(local) : CardMusicFolder();
  if (!base) return {};
  auto folder = CategoryFolder(category, extension, *base);
  if (!folder) return {};
  MakeFolderTree(*folder);
  return std::move(*folder);
}

bool IsStorageCardPresent() {
  std::vector<std::u16string> cards;
  if (!platform::Ok(platform::ListMountedCards(&cards))) return false;
  if (cards.size() > kCardRecords) cards.resize(kCardRecords);

  const std::string folder = ResolveContentFolder("MULTIMEDIA/MOD", 1, "dcf");
  if (folder.empty()) return false;
  std::u16string card_root;
  if (!ToPlatformPath(std::string_view(folder).substr(0, folder.find('\\')), &card_root)) {
    return false;
  }
  return std::find(cards.begin(), cards.end(), card_root) != cards.end();
}

int MaxContentNameLength() {
  const std::string folder = ResolveContentFolder("MULTIMEDIA/MOD", 0, std::nullopt);
  if (folder.empty()) return 0;
  // A folder this long leaves no room at all; never report a negative room.
  return std::max(0, kNameRoom - static_cast<int>(folder.size()));
}

int SniffContentType(std::string_view path) {
  FileHandle file = FileOpen(path, OpenMode::kRead);
  if (!file) return 0;
  char head[kContentTypeHeadBytes] = {};
  const size_t n = FileRead(file, head, sizeof head);
  FileClose(file);
  return ContentTypeOfHead(std::string_view(head, n));
}

int ContentTypeOfHead(std::string_view head) {
  std::string_view text = head.substr(0, std::min(head.size(), kContentTypeHeadBytes));
  text = text.substr(0, text.find('\0'));
  if (text.find("audio/x-mp3") != std::string_view::npos) return 1;
  if (text.find("binary/x-lyric") != std::string_view::npos) return 2;
  return 0;
}

std::optional<std::string_view> ContentExtension(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  return name.substr(dot + 1);
}

bool MakeFolderTree(std::string_view path) {
  std::u16string wide;
  if (!ToPlatformPath(path, &wide)) {
    // Nothing can be created, which is ignored like any other creation failure.
    return path.find('\\') != std::string_view::npos;
  }
  // Only "\" splits: a trailing "/name" is created with the last step, once its parent exists.
  const size_t first = wide.find(u'\\');
  if (first == std::u16string::npos) return false;
  for (size_t at = wide.find(u'\\', first + 1); at != std::u16string::npos;
       at = wide.find(u'\\', at + 1)) {
    platform::CreateHandsetFolder(std::u16string_view(wide).substr(0, at));
  }
  platform::CreateHandsetFolder(wide);
  return true;
}

}  // namespace agent
