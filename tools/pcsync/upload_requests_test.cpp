/*
 * Checks the begin payload layouts byte by byte, the length limits of their text fields, the
 * reading of the playlist answer and the default category per extension, on the pure functions
 * alone.
 */
#include "tools/pcsync/upload_requests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pcsync {
namespace {

// Reads the zero-terminated text at offset; it relies on the payload's zero fill to end it.
std::string FieldAt(const std::vector<uint8_t>& bytes, size_t offset) {
  return reinterpret_cast<const char*>(bytes.data() + offset);
}

TEST(UploadRequests, BeginLayouts) {
  UploadBegin b;
  b.name = "song.dcf";
  b.category = "MULTIMEDIA/MOD";
  b.storage_index = 1;
  b.resume = true;
  b.size = 0x01020304;
  // The layout: name at 0, category at 260, storage index at 324, resume flag at 326, and the size
  // little-endian at 328, so 0x01020304 is stored as 4, 3, 2, 1.
  std::vector<uint8_t> content = *ContentBeginPayload(b);
  ASSERT_EQ(content.size(), 332u);
  EXPECT_EQ(FieldAt(content, 0), "song.dcf");
  EXPECT_EQ(FieldAt(content, 260), "MULTIMEDIA/MOD");
  EXPECT_EQ(content[324], 1);
  EXPECT_EQ(content[326], 1);
  EXPECT_EQ((std::vector<uint8_t>(content.begin() + 328, content.end())),
            (std::vector<uint8_t>{4, 3, 2, 1}));

  b.new_install_list = true;
  EXPECT_EQ(FolderBeginPayload(b)->size(), 340u) << "no folder text without a folder";
  b.folder = "/Store/Apps";
  std::vector<uint8_t> folder = *FolderBeginPayload(b);
  // With a folder: new-list flag at 332, use-folder flag at 336 and the folder text at 340.
  ASSERT_EQ(folder.size(), 600u);
  EXPECT_EQ(folder[332], 1);
  EXPECT_EQ(folder[336], 1);
  EXPECT_EQ(FieldAt(folder, 340), "/Store/Apps");
}

TEST(UploadRequests, TextsMustFitWithTheirZeroByte) {
  UploadBegin b;
  b.category = "MULTIMEDIA/MOD";
  // 259 characters fit a 260-byte field with its zero; 260 do not.
  b.name = std::string(259, 'n');
  EXPECT_TRUE(ContentBeginPayload(b));
  b.name += 'n';
  EXPECT_FALSE(ContentBeginPayload(b));
  b.name = "a.dcf";
  b.category = std::string(64, 'c');
  EXPECT_FALSE(ContentBeginPayload(b));
  b.category = "application/x-wipi-app";
  b.folder = std::string(260, 'f');
  EXPECT_FALSE(FolderBeginPayload(b));
}

TEST(UploadRequests, ReadsThePlaylistAnswer) {
  // The explicit length 8 keeps the zero bytes of the count, which would otherwise end the
  // literal.
  std::string body = std::string(
                         "\x02\0\0\0"
                         "0318",
                         8) +
                     "<a>a.dcf\n<b>b.dcf\n" + '\0';
  std::optional<PlaylistAnswer> answer =
      ReadPlaylistAnswer(std::vector<uint8_t>(body.begin(), body.end()));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->count, 2u);
  EXPECT_EQ(answer->version, "0318");
  EXPECT_EQ(answer->lines, (std::vector<std::string>{"<a>a.dcf", "<b>b.dcf"}));

  // The smallest valid answer: no lines, nine bytes in all.
  std::vector<uint8_t> empty = {0, 0, 0, 0, '0', '3', '1', '8', 0};
  EXPECT_TRUE(ReadPlaylistAnswer(empty)->lines.empty());
  empty.pop_back();
  EXPECT_FALSE(ReadPlaylistAnswer(empty)) << "the zero byte is missing";
}

TEST(UploadRequests, DefaultCategory) {
  EXPECT_EQ(DefaultCategoryFor("song.mlf"), "MULTIMEDIA/MLF");
  EXPECT_EQ(DefaultCategoryFor("SONG.MLF"), "MULTIMEDIA/MLF");
  EXPECT_EQ(DefaultCategoryFor("song.dcf"), "MULTIMEDIA/MOD");
  EXPECT_EQ(DefaultCategoryFor("noext"), "MULTIMEDIA/MOD");
}

}  // namespace
}  // namespace pcsync
