#include "qrvcm/model_code.h"

#include <gtest/gtest.h>

#include "platform/code_page.h"
#include "qrvcm/library_fixture.h"

namespace qrvcm {
namespace {

TEST(ModelCode, DetectionTable) {
  struct Case {
    const char16_t* oem;
    int32_t code;
  } cases[] = {
      {u"", 0},
      {u"Some Other Phone", 0},
      {u"LUMENWAVE", 1},
      {u"ORVANTA LUMENWAVE LW-0810", 1},  // sub-models are told by the start only
      {u"LW-0820-QA LUMENWAVE", 2},
      {u"LW-0820-QB LUMENWAVE", 1},
      {u"LW-0810 LUMENWAVE", 3},
      {u"LW-0810LUMENWAVE", 3},
      {u"LW-A210 LUMENWAVE", 8},
      {u"LW-B320 LUMENWAVE", 9},
      {u"LW-B320LUMENWAVE", 9},
      {u"LW-C430 LUMENWAVE", 10},
      // Ten characters of a text holding "LUMENWAVE" can never be the seven of "LW_D540" or
      // "LW-B320": those rows of the ten-character list never match.
      {u"LW_D540 LUMENWAVE", 1},
      {u"lw-0810 LUMENWAVE", 1},  // case counts
      {u"HX-620", 4},
      {u"HX-620 HX-710", 4},
      {u"HX-710 HX-620", 4},  // the list's order, not the text's
      {u"GN-Q4000", 7},
      {u"ORVANTA HX-650", 5},
      {u"ORVANTA HX-650 Rev. B with more text", 5},
      {u"HX-650", 0},
      {u"ORVANTA HX-640", 11},
      {u"ORVANTA HX-670", 11},
      {u"HX-690", 13},
      {u"HX-700", 14},
      {u"HX-710", 15},
      {u"HX-715", 15},
      {u"HX-905", 16},
      {u"HY-480", 12},
      {u"Ridgeback", 12},
      {u"HX-820", 12},
      {u"hx-710", 0},
  };
  for (const Case& c : cases) {
    std::string text;
    platform::Utf16ToUtf8(c.oem, &text);
    EXPECT_EQ(ModelCodeFor(c.oem), c.code) << "OEM text \"" << text << "\"";
  }
}

TEST(ModelCode, ShortTextsAreCutNoFurtherThanTheyGo) {
  EXPECT_EQ(ModelCodeFor(std::u16string_view(u"LW-0810", 7)), 0);  // no "LUMENWAVE"
  EXPECT_EQ(ModelCodeFor(std::u16string_view(u"LUMENWAV", 8)), 0);
}

class ModelCodeDetection : public LibraryTest {};

TEST_F(ModelCodeDetection, ReadsTheHandsetsOemTextAndStartsAtSix) {
  UseHandset("ORVANTA HX-650 Test Handset");
  ConstructLibrary();
  loaded_ = true;
  EXPECT_EQ(CurrentModelCode(), kModelCodeBeforeDetection);
  AttachLibrary(nullptr);
  EXPECT_EQ(CurrentModelCode(), 5);
}

}  // namespace
}  // namespace qrvcm
