/*
 * Turns the platform's OEM information text into a model code and keeps it in a process-wide
 * atomic that starts at kModelCodeBeforeDetection. DetectModelCode reads the text, ModelCodeFor
 * classifies it, and SetModelCode publishes the result that CurrentModelCode returns on any
 * thread.
 */
#include "qrvcm/model_code.h"

#include <atomic>
#include <string>

#include "platform/system_information.h"

namespace qrvcm {
namespace {

std::atomic<int32_t> g_model_code{kModelCodeBeforeDetection};

struct Rule {
  std::u16string_view text;
  int32_t code;
};

// In the order they are tried: the first hit wins.
constexpr Rule kSevenCharacterModels[] = {
    {u"LW-0810", 3}, {u"LW-A210", 8}, {u"LW-B320", 9}, {u"LW-C430", 10}};
constexpr Rule kTenCharacterModels[] = {{u"LW-0820-QA", 2}, {u"LW-B320", 9}, {u"LW_D540", 10}};
constexpr Rule kContainedModels[] = {
    {u"HX-620", 4},          {u"GN-Q4000", 7}, {u"ORVANTA HX-650", 5}, {u"ORVANTA HX-640", 11},
    {u"ORVANTA HX-670", 11}, {u"HX-690", 13},  {u"HX-700", 14},        {u"HX-710", 15},
    {u"HX-715", 15},         {u"HX-905", 16},  {u"HY-480", 12},        {u"Ridgeback", 12},
    {u"HX-820", 12}};

// The OEM text is read into a 1024-byte buffer: 511 units and the NUL.
constexpr size_t kOemUnits = 512;

}  // namespace

int32_t CurrentModelCode() { return g_model_code.load(); }
void SetModelCode(int32_t code) { g_model_code.store(code); }

int32_t ModelCodeFor(std::u16string_view oem_text) {
  // A text holding "LUMENWAVE" never reaches the contained list, so "ORVANTA LUMENWAVE LW-0810"
  // gives 1, not 3.
  if (oem_text.find(u"LUMENWAVE") != std::u16string_view::npos) {
    std::u16string_view first7 = oem_text.substr(0, 7);
    for (const Rule& r : kSevenCharacterModels) {
      if (first7 == r.text) return r.code;
    }
    // substr clamps at the text's end, so a text shorter than 10 units is compared whole.
    std::u16string_view first10 = oem_text.substr(0, 10);
    for (const Rule& r : kTenCharacterModels) {
      if (first10 == r.text) return r.code;
    }
    return 1;
  }
  // Tried in the list's order, not the text's: "HX-710 HX-620" gives 4.
  for (const Rule& r : kContainedModels) {
    if (oem_text.find(r.text) != std::u16string_view::npos) return r.code;
  }
  return 0;
}

void DetectModelCode() {
  // Zero-filled so a read that writes nothing leaves an empty text, which maps to 0.
  char16_t text[kOemUnits] = {};
  platform::ReadOemInformation(text, kOemUnits);  // a cut text is still terminated
  SetModelCode(ModelCodeFor(std::u16string_view(text)));
}

}  // namespace qrvcm
