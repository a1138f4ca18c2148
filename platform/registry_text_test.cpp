/*
 * Tests the registry text document through its public calls. They check that an unchanged parse
 * writes back byte for byte, that lookups ignore case and outer backslashes, and that edits keep
 * the written names, the order and every other line. They also cover the hex(1) form for
 * multi-line text, subkeys that exist only as parents, malformed lines and stray carriage returns,
 * and the path and name helpers.
 */
#include "platform/registry_text.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

constexpr RegistryRoot kLM = RegistryRoot::kLocalMachine;
constexpr RegistryRoot kCR = RegistryRoot::kClassesRoot;

// The sample has a comment, blank lines, escaped backslashes and quotes, and a hex value continued
// onto a second line by a trailing backslash. It also has the default value @, a dword, non-ASCII
// text and a section under HKEY_USERS.
const char kSample[] =
    "Windows Registry Editor Version 5.00\n"
    "; written by hand\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\HARDWARE]\n"
    "\"MIN\"=\"01012345678\"\n"
    "\"Path\"=\"\\\\My Documents\\\\\\\"Tavio\\\"\"\n"
    "\"Blob\"=hex:01,02,\\\n"
    "  03,04\n"
    "@=\"default\"\n"
    "\n"
    "[HKEY_CLASSES_ROOT\\DCFFile]\n"
    "\"MaxBitRate\"=dword:0004E200\n"
    "\"CodecType\"=\"음악 MP3\"\n"
    "\n"
    "[HKEY_USERS\\Other]\n"
    "\"Kept\"=\"as is\"\n";

// Nothing was changed, so every entry keeps its source lines, and the expected output is the input
// itself, continuation line and comment included.
TEST(RegistryText, UntouchedDocumentWritesBackByteForByte) {
  RegistryDocument doc;
  std::string problem;
  ASSERT_TRUE(doc.Parse(kSample, &problem)) << problem;
  EXPECT_EQ(doc.Serialize(), kSample);
}

TEST(RegistryText, ReadsEscapesNumbersDefaultsAndNonAsciiText) {
  RegistryDocument doc;
  ASSERT_TRUE(doc.Parse(kSample, nullptr));
  const RegistryEntry* path = doc.Find(kLM, "HARDWARE", "Path");
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path->text, "\\My Documents\\\"Tavio\"");
  // Key and name are found regardless of case and of a leading backslash; dword:0004E200 reads as
  // 0x4E200, which is 320000.
  const RegistryEntry* rate = doc.Find(kCR, "\\DCFFile", "maxbitrate");
  ASSERT_NE(rate, nullptr);
  EXPECT_EQ(rate->kind, RegistryEntry::Kind::kNumber);
  EXPECT_EQ(rate->number, 0x4E200u);
  EXPECT_EQ(doc.Find(kCR, "dcffile", "CodecType")->text, "음악 MP3");
  EXPECT_EQ(doc.Find(kLM, "\\hardware\\", "@")->text, "default");
  // Plain hex: is not a text or number type, so it is kept as kOther and can be found by name but
  // is not read.
  EXPECT_EQ(doc.Find(kLM, "HARDWARE", "Blob")->kind, RegistryEntry::Kind::kOther);
  // "Kept" sits under HKEY_USERS, so the same key path under the local machine root does not reach
  // it.
  EXPECT_EQ(doc.Find(kLM, "HARDWARE", "Kept"), nullptr);
}

TEST(RegistryText, ChangesKeepWrittenCaseOrderAndOtherLines) {
  RegistryDocument doc;
  ASSERT_TRUE(doc.Parse(kSample, nullptr));
  // The name matches "MIN" without regard to case; the rewritten line keeps the written "MIN", as
  // checked after reparsing.
  EXPECT_TRUE(doc.SetText(kLM, "hardware", "min", "01701234567"));
  // Same value under differently cased key and name, so nothing changes and false comes back.
  EXPECT_FALSE(doc.SetText(kLM, "HARDWARE", "MIN", "01701234567"));  // nothing to change
  // A new value goes at the end of its section, before the blank line that precedes the next
  // section; 32000 is written as dword:00007d00 in lower case, while the untouched MaxBitRate
  // keeps its upper-case source.
  EXPECT_TRUE(doc.SetNumber(kCR, "DCFFILE", "MinBitRate", 32000));
  // A missing key gets a new section after a blank line; the quote and backslash in the text are
  // escaped when written.
  EXPECT_TRUE(doc.SetText(kLM, "Software\\Norvel\\Apps\\RUNO Browser", "Ver", "2\"\\"));
  // Deleting the continued hex value drops both of its physical lines, which is why "03,04" must
  // be gone; a second delete finds nothing and answers false.
  EXPECT_TRUE(doc.Delete(kLM, "HARDWARE", "blob"));
  EXPECT_FALSE(doc.Delete(kLM, "HARDWARE", "blob"));

  std::string text = doc.Serialize();
  EXPECT_NE(text.find("; written by hand\n"), std::string::npos);
  EXPECT_NE(text.find("\"MIN\"=\"01701234567\"\n\"Path\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"MaxBitRate\"=dword:0004E200\n\"CodecType\"=\"음악 MP3\"\n"
                      "\"MinBitRate\"=dword:00007d00\n\n[HKEY_USERS\\Other]"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\n\n[HKEY_LOCAL_MACHINE\\Software\\Norvel\\Apps\\RUNO Browser]\n"
                      "\"Ver\"=\"2\\\"\\\\\"\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("03,04"), std::string::npos);

  // Reparsing the written text proves the new section and the escapes read back.
  RegistryDocument again;
  std::string problem;
  ASSERT_TRUE(again.Parse(text, &problem)) << problem;
  EXPECT_EQ(again.Find(kLM, "software\\norvel\\apps\\runo browser", "VER")->text, "2\"\\");
  EXPECT_EQ(again.Find(kLM, "HARDWARE", "MIN")->name, "MIN");
}

// Text with CR LF cannot sit on one quoted line, so it is written as hex(1) UTF-16LE bytes.
// "one\r\ntwo" is 8 units, and with the terminator that makes 18 bytes.
TEST(RegistryText, TextWithLineBreaksIsStoredInHexForm) {
  RegistryDocument doc;
  doc.SetText(kLM, "A", "Lines", "one\r\ntwo");
  std::string text = doc.Serialize();
  EXPECT_NE(text.find("\"Lines\"=hex(1):6f,00,6e,00,65,00,0d,00,0a,00,74,00"), std::string::npos)
      << text;
  RegistryDocument again;
  ASSERT_TRUE(again.Parse(text, nullptr));
  const RegistryEntry* e = again.Find(kLM, "A", "Lines");
  ASSERT_NE(e, nullptr);
  ASSERT_TRUE(e->utf16_bytes.has_value());
  EXPECT_EQ(e->utf16_bytes->size(), 9u * 2);  // eight units and the terminator
}

// Only 01, 02\Deeper and 01\x have sections. Subkeys lists 01 once although the third header
// spells its path in lower case, and lists 02 though only its child is a section. REGEDIT4 is
// accepted as a header and written back unchanged.
TEST(RegistryText, SubkeysIncludeKeysThatOnlyParentOthers) {
  RegistryDocument doc;
  ASSERT_TRUE(
      doc.Parse("REGEDIT4\n[HKEY_LOCAL_MACHINE\\Drivers\\Active\\01]\n"
                "[HKEY_LOCAL_MACHINE\\Drivers\\Active\\02\\Deeper]\n"
                "[HKEY_LOCAL_MACHINE\\drivers\\active\\01\\x]\n",
                nullptr));
  EXPECT_EQ(doc.Subkeys(kLM, "\\DRIVERS\\Active"), (std::vector<std::string>{"01", "02"}));
  // An empty key asks for the subkeys directly under the root.
  EXPECT_EQ(doc.Subkeys(kLM, ""), (std::vector<std::string>{"Drivers"}));
  EXPECT_TRUE(doc.HasKey(kLM, "Drivers\\Active\\02"));
  EXPECT_FALSE(doc.HasKey(kLM, "Drivers\\Active\\03"));
  EXPECT_TRUE(doc.Serialize().starts_with("REGEDIT4\n"));
}

TEST(RegistryText, MalformedLinesAreReportedAndKept) {
  struct Case {
    const char* defect;
    const char* line;
  };
  const Case cases[] = {
      {"UnclosedValueName", "\"Name=\"x\""},
      {"UnclosedText", "\"Name\"=\"x"},
      {"DwordTooLong", "\"Name\"=dword:123456789"},
      {"DwordNotHex", "\"Name\"=dword:12g4"},
      {"UnknownType", "\"Name\"=qword:1"},
      {"NoEquals", "\"Name\" \"x\""},
      {"StrayText", "garbage"},
      {"BadHexBytes", "\"Name\"=hex(1):4,00"},
  };
  for (const Case& c : cases) {
    std::string text =
        std::string("Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\K]\n") + c.line +
        "\n\"Good\"=dword:00000001\n";
    RegistryDocument doc;
    std::string problem;
    EXPECT_FALSE(doc.Parse(text, &problem)) << c.defect;
    EXPECT_TRUE(problem.starts_with("line 3: ")) << c.defect << ": " << problem;
    EXPECT_EQ(doc.Find(RegistryRoot::kCurrentUser, "K", "Name"), nullptr) << c.defect;
    EXPECT_NE(doc.Find(RegistryRoot::kCurrentUser, "K", "Good"), nullptr) << c.defect;
    EXPECT_EQ(doc.Serialize(), text) << c.defect;
  }
  RegistryDocument doc;
  std::string problem;
  EXPECT_FALSE(doc.Parse("[HKEY_LOCAL_MACHINE\\A]\n\"x\"=dword:1\n", &problem));
  EXPECT_EQ(problem, "line 1: expected the header \"Windows Registry Editor Version 5.00\"");
  EXPECT_EQ(doc.Find(kLM, "A", "x")->number, 1u);
}

// With doubled or tripled CR before LF, the test asks only that the text becomes stable after one
// write, not that the first write equals the input.
TEST(RegistryText, StrayCarriageReturnsLeaveStableText) {
  const char text[] =
      "Windows Registry Editor Version 5.00\r\r\n[HKEY_LOCAL_MACHINE\\A]\r\n"
      "\"x\"=dword:00000001\r\r\n\"w\"=hex(1):41,00,00,00\r\r\r\n";
  RegistryDocument doc;
  std::string problem;
  ASSERT_TRUE(doc.Parse(text, &problem)) << problem;
  EXPECT_EQ(doc.Find(kLM, "A", "x")->number, 1u);
  const std::string written = doc.Serialize();
  RegistryDocument again;
  ASSERT_TRUE(again.Parse(written, &problem)) << problem;
  EXPECT_EQ(again.Serialize(), written);
}

// ParseRegistryPath accepts the HKLM abbreviation and full root names in any case, drops a
// trailing backslash and gives an empty key for a bare root. It rejects HKEY_USERS and an empty
// segment, and SameRegistryName folds non-ASCII letters.
TEST(RegistryText, RegistryPaths) {
  RegistryRoot root;
  std::string key;
  ASSERT_TRUE(ParseRegistryPath("HKLM\\HARDWARE", &root, &key));
  EXPECT_EQ(root, kLM);
  EXPECT_EQ(key, "HARDWARE");
  ASSERT_TRUE(ParseRegistryPath("hkey_classes_root\\DCFFile\\", &root, &key));
  EXPECT_EQ(root, kCR);
  EXPECT_EQ(key, "DCFFile");
  ASSERT_TRUE(ParseRegistryPath("HKEY_CURRENT_USER", &root, &key));
  EXPECT_EQ(key, "");
  EXPECT_FALSE(ParseRegistryPath("HKEY_USERS\\X", &root, &key));
  EXPECT_FALSE(ParseRegistryPath("HKLM\\A\\\\B", &root, &key));
  EXPECT_FALSE(ValidRegistryKey("A]B"));
  EXPECT_FALSE(ValidRegistryName("two\nlines"));
  EXPECT_TRUE(SameRegistryName("Ärger", "äRGER"));
}

}  // namespace
}  // namespace platform
