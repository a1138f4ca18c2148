/*
 * Tests the code page conversions against a temporary handset whose device profile is reloaded
 * before each fixture test, so code page 949 applies unless a test rewrites device.ini. The tests
 * check round trips through every conversion and that the bounded forms stop at character
 * boundaries without writing past capacity. They also check refusal of malformed or unmappable
 * input, switching to another configured code page, concurrent use from several threads, and the
 * case-insensitive name comparisons.
 */
#include "platform/code_page.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/handset_root.h"
#include "platform/name_case.h"
#include "testsupport/temp_handset.h"

namespace platform {
namespace {

// "기억 장치 카드" in code page 949.
const std::string kCardCp949 = "\xB1\xE2\xBE\xEF\x20\xC0\xE5\xC4\xA1\x20\xC4\xAB\xB5\xE5";
const std::u16string kCardUtf16 = u"기억 장치 카드";

class CodePageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The root is set before ReloadDevice so that the profile, and with it the code page, comes
    // from this test's handset.
    SetHandsetRoot(handset_.root());
    ReloadDevice();
  }
  testsupport::TempHandset handset_;
};

TEST_F(CodePageTest, CharsetNames) {
  EXPECT_EQ(CodePageCharset(949), "CP949");
  EXPECT_EQ(CodePageCharset(65001), "UTF-8");
  EXPECT_EQ(CodePageCharset(1252), "CP1252");
}

TEST_F(CodePageTest, KoreanCardNameRoundTrips) {
  // Goes from the code page to UTF-16 and back, then from UTF-16 to UTF-8 and back, checking each
  // step against the same expected text.
  std::u16string wide;
  ASSERT_EQ(MultiByteToUtf16(kCardCp949, &wide), Result::kOk);
  EXPECT_EQ(wide, kCardUtf16);

  std::string narrow;
  ASSERT_EQ(Utf16ToMultiByte(wide, &narrow), Result::kOk);
  EXPECT_EQ(narrow, kCardCp949);

  std::string utf8;
  ASSERT_EQ(Utf16ToUtf8(wide, &utf8), Result::kOk);
  EXPECT_EQ(utf8, "기억 장치 카드");
  std::u16string back;
  ASSERT_EQ(Utf8ToUtf16(utf8, &back), Result::kOk);
  EXPECT_EQ(back, kCardUtf16);
}

TEST_F(CodePageTest, BoundedToUtf16StopsAtCapacity) {
  char16_t out[16];
  // Filling the buffer with '#' shows whether any unit past the capacity was touched. Starting
  // written at 99 makes a call that never sets it fail the check.
  for (char16_t& c : out) c = u'#';
  size_t written = 99;
  EXPECT_EQ(MultiByteToUtf16(kCardCp949, out, 3, &written), Result::kTruncated);
  EXPECT_EQ(written, 3u);
  EXPECT_EQ(std::u16string(out, 3), u"기억 ");
  EXPECT_EQ(out[3], u'#') << "wrote past the capacity";

  // The text is exactly eight UTF-16 units (six syllables and two spaces), so a capacity of 8 fits
  // and answers kOk. A capacity of 0 cannot take even the first unit, so it answers kTruncated
  // with nothing written.
  EXPECT_EQ(MultiByteToUtf16(kCardCp949, out, 8, &written), Result::kOk);
  EXPECT_EQ(written, 8u);
  EXPECT_EQ(MultiByteToUtf16(kCardCp949, out, 0, &written), Result::kTruncated);
  EXPECT_EQ(written, 0u);
}

TEST_F(CodePageTest, BoundedToMultiByteCutsAtCharacterBoundary) {
  // Each Hangul syllable takes two bytes: a capacity of 3 leaves room for one, not one and a half.
  struct Case {
    size_t capacity;
    Result result;
    std::string text;
  } cases[] = {
      {0, Result::kTruncated, ""},
      {1, Result::kTruncated, ""},
      {3, Result::kTruncated, "\xB1\xE2"},
      {4, Result::kTruncated, "\xB1\xE2\xBE\xEF"},
      {5, Result::kTruncated, "\xB1\xE2\xBE\xEF\x20"},
      {13, Result::kTruncated, kCardCp949.substr(0, 12)},
      {14, Result::kOk, kCardCp949},
  };
  // The text is 14 bytes: six two-byte syllables and two one-byte spaces. A capacity of 5 holds
  // two syllables and a space. A capacity of 13 holds 12 bytes, all but the last syllable, because
  // one byte of it would be half a character. Only a capacity of 14 fits everything and answers
  // kOk.
  for (const Case& c : cases) {
    char out[32];
    std::memset(out, '#', sizeof out);
    size_t written = 99;
    EXPECT_EQ(Utf16ToMultiByte(kCardUtf16, out, c.capacity, &written), c.result)
        << "capacity " << c.capacity;
    EXPECT_EQ(std::string(out, written), c.text) << "capacity " << c.capacity;
    // out has 32 bytes, so out[capacity] always lies inside it and is the first byte that must
    // stay untouched.
    EXPECT_EQ(out[c.capacity], '#') << "capacity " << c.capacity << " overrun";
  }
}

TEST_F(CodePageTest, InvalidInputIsRefused) {
  std::u16string wide;
  // A lead byte without its trail byte, and a lead byte followed by a byte no trail can be.
  EXPECT_EQ(MultiByteToUtf16("ab\xB1", &wide), Result::kInvalid);
  EXPECT_EQ(MultiByteToUtf16("\xB1\x0A", &wide), Result::kInvalid);
  char16_t out[8];
  size_t written = 0;
  // The bounded form has to refuse bad input just as the unbounded one does.
  EXPECT_EQ(MultiByteToUtf16("a\xFF\xFF", out, 8, &written), Result::kInvalid);

  std::string narrow;
  const char16_t lone_surrogate[] = {u'a', 0xD800, u'b'};
  EXPECT_EQ(Utf16ToMultiByte(std::u16string_view(lone_surrogate, 3), &narrow), Result::kInvalid);
  EXPECT_EQ(Utf16ToUtf8(std::u16string_view(lone_surrogate, 3), &narrow), Result::kInvalid);
  // Not every character exists in code page 949.
  EXPECT_EQ(Utf16ToMultiByte(u"\u0E01", &narrow), Result::kInvalid);
  std::u16string back;
  EXPECT_EQ(Utf8ToUtf16("\xC3\x28", &back), Result::kInvalid);
}

TEST_F(CodePageTest, FollowsTheConfiguredCodePage) {
  testsupport::HandsetOptions options;
  // Code page 65001 makes the handset charset UTF-8, so MultiByteToUtf16 reads the literal's bytes
  // as UTF-8 rather than as code page 949.
  options.extra_ini.insert({"device", "code_page = 65001"});
  handset_.WriteDeviceIni(options);
  ReloadDevice();
  std::u16string wide;
  ASSERT_EQ(MultiByteToUtf16("기억", &wide), Result::kOk);
  EXPECT_EQ(wide, u"기억");
}

// Conversions keep per-thread state; threads converting at once must not see each other's.
TEST_F(CodePageTest, ThreadsConvertAtOnce) {
  // Four threads each run 2000 round trips. Wrong results are counted in an atomic, which is
  // checked once every thread has been joined.
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        std::u16string wide;
        std::string narrow;
        if (!Ok(MultiByteToUtf16(kCardCp949, &wide)) || wide != kCardUtf16 ||
            !Ok(Utf16ToMultiByte(wide, &narrow)) || narrow != kCardCp949) {
          ++failures;
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
}

TEST(NameCase, ComparesDecodedNames) {
  EXPECT_TRUE(SameNameIgnoringCase(u"Storage Card", u"STORAGE card"));
  EXPECT_TRUE(SameNameIgnoringCase(u"ÄÖÜ Straße", u"äöü STRAßE"));
  EXPECT_TRUE(SameNameIgnoringCase(u"МУЗЫКА", u"музыка"));
  EXPECT_TRUE(SameNameIgnoringCase(u"기억 장치 카드", u"기억 장치 카드"));
  EXPECT_FALSE(SameNameIgnoringCase(u"기억장치카드", u"기억 장치 카드"));
  EXPECT_FALSE(SameNameIgnoringCase(u"a", u"ab"));
  EXPECT_FALSE(SameNameIgnoringCase(u"[", u"{"));  // 0x5B and 0x7B differ only in bit 5
}

TEST(NameCase, ComparesStoredUtf8Names) {
  struct Case {
    std::string_view stored;
    std::u16string_view name;
    bool same;
  } cases[] = {
      {"Storage Card", u"STORAGE CARD", true},
      {"기억 장치 카드", u"기억 장치 카드", true},
      {"Музыка", u"МУЗЫКА", true},
      {"\xF0\x9F\x8E\xB5 song", u"\U0001F3B5 SONG", true},
      {"abc", u"abcd", false},
      {"abcd", u"abc", false},
      {"\xC0\xAF", u"/", false},               // overlong form
      {"\xED\xA0\x80", u"\xD800", false},      // an encoded surrogate
      {"\xE2\x82", u"\x20AC", false},          // cut short
      {"\xF0\x9F\x8E\xB5", u"\xD83C", false},  // half a pair on the other side
  };
  // Each stored name is UTF-8 and is compared with a UTF-16 name. A stored form that is malformed,
  // or a name holding half a surrogate pair, must not match, even where the intended character
  // would.
  for (const Case& c : cases) {
    EXPECT_EQ(SameUtf8NameIgnoringCase(c.stored, c.name), c.same) << c.stored;
  }
}

TEST(NameCase, FoldKeepsTheUtf8Length) {
  // UTF-8 length of a unit: one byte below 0x80, two below 0x800, otherwise three. For example,
  // 0x41 gives 1 and 0x416 gives 2.
  auto utf8_length = [](unsigned c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : 3; };
  // Walks all 65536 units, checking that folding never changes how many UTF-8 bytes a unit takes
  // and that folding an already folded unit leaves it unchanged.
  for (unsigned c = 0; c <= 0xFFFF; ++c) {
    unsigned folded = FoldCase(static_cast<char16_t>(c));
    ASSERT_EQ(utf8_length(c), utf8_length(folded)) << "unit " << c;
    ASSERT_EQ(FoldCase(static_cast<char16_t>(folded)), folded) << "unit " << c;
  }
}

}  // namespace
}  // namespace platform
