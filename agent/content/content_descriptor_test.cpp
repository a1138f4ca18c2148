/*
 * Tests the companion-name helpers and descriptor reading. A table pairs content names with their
 * expected lyric and .mlf names. Hand-built byte buffers check that fields stop at their zero
 * byte, or at the buffer's end when there is none.
 */
#include "agent/content/content_descriptor.h"

#include <gtest/gtest.h>

#include <vector>

#include "agent/protocol/wire/names.h"

namespace agent {
namespace {

TEST(ContentDescriptor, CompanionNames) {
  struct Case {
    const char* name;
    const char* lyric;
    const char* mlf;
  } cases[] = {
      {"A12345.dcf", "Alr345.dcf", "A12345.mlf"},
      {"a.b.dcf", "alr.dcf", "a.b.mlf"},
      {"song.mlf", "slrg.mlf", "song.mlf"},
      {"ab", "ab", "ab.mlf"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wire::LyricFileName(c.name), c.lyric) << c.name;
    EXPECT_EQ(wire::CompanionFileName(c.name), c.mlf) << c.name;
  }
}

TEST(ContentDescriptor, ReadsFieldsUpToTheirZeroByte) {
  std::vector<uint8_t> bytes(600, 0);
  // Storage index 1 is stored little-endian, so only byte 0 is set. The zero-filled buffer ends
  // both text fields.
  bytes[0] = 1;
  const std::string category = "MULTIMEDIA/MOD";
  std::copy(category.begin(), category.end(), bytes.begin() + 4);
  const std::string name = "A12345.dcf";
  std::copy(name.begin(), name.end(), bytes.begin() + 68);
  const auto descriptor = ReadContentDescriptor(bytes);
  ASSERT_TRUE(descriptor);
  EXPECT_EQ(descriptor->storage_index, 1);
  EXPECT_EQ(descriptor->category, category);
  EXPECT_EQ(descriptor->name, name);
}

TEST(ContentDescriptor, NameWithoutZeroByteEndsWithTheRequest) {
  // With no zero byte anywhere, the category takes all 64 bytes from 4 to 68, and the name is the
  // two bytes at 68 and 69.
  std::vector<uint8_t> bytes(70, 'x');
  const auto descriptor = ReadContentDescriptor(bytes);
  ASSERT_TRUE(descriptor);
  EXPECT_EQ(descriptor->category, std::string(64, 'x'));
  EXPECT_EQ(descriptor->name, "xx");
  EXPECT_FALSE(ReadContentDescriptor(std::span(bytes).first(68))) << "no room for a name";
}

}  // namespace
}  // namespace agent
