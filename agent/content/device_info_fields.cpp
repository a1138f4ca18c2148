#include "agent/content/device_info_fields.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "agent/content/handset_model.h"
#include "agent/content/registry_multibyte.h"
#include "platform/code_page.h"
#include "platform/handset_root.h"
#include "platform/registry.h"

namespace agent {
namespace {

using platform::RegistryRoot;

// The subscriber number as read, kept for the user-agent text.
std::string g_subscriber_number;
constexpr size_t kStoredNumberLength = 11;

// The OEM information text is read into a buffer of this many bytes.
constexpr size_t kOemBufferBytes = 2048;
// The second read of a LUMENWAVE handset keeps at most seven characters and the terminator.
constexpr size_t kLumenwaveBufferBytes = 16;

struct ModelRow {
  std::u16string_view found;      // searched for in the OEM text
  std::u16string_view canonical;  // written back; empty for the LUMENWAVE row
  int index;
};

// Searched in this order; the first row found wins.
constexpr std::array<ModelRow, 9> kModelRows = {{
    {u"LUMENWAVE", u"", 0},
    {u"HX-640", u"HX-670", 5},
    {u"HX-650", u"HX-650", 4},
    {u"HX-670", u"HX-670", 5},
    {u"HX-820", u"HX-820", 6},
    {u"HX-690", u"HX-690", 7},
    {u"HX-710", u"HX-710", 8},
    {u"HX-715", u"HX-715", 9},
    {u"GN-Q4000", u"GN-Q4000", 1},
}};

struct LumenwaveModel {
  std::u16string_view name;
  int index;
};
constexpr std::array<LumenwaveModel, 3> kLumenwaveModels = {{
    {u"LW-A210", 2},
    {u"LW-B320", 10},
    {u"LW-C430", 11},
}};

// The device string of the user-agent text, by model index; index 0 adds none.
constexpr std::array<std::string_view, 12> kDeviceStrings = {
    "",
    "22GN010300240320000016",
    "22LW040300240320000016",
    "22HX060300240320000016",
    "22HX050300240320000016",
    "22HX070300240320000016",
    "62HX080366320240000016",
    "62HX090366240320000016",
    "62HX110366480800221116",
    "62HX110366480800221116",
    "22LW060300240320000016",
    "22LW050300240320000016",
};

// The browser version overwrites these two characters of the user-agent text (characters 8 and
// 9 of the device string).
constexpr size_t kVersionPosition = 11;

std::u16string_view TextIn(std::span<const char16_t> buffer) {
  std::u16string_view text(buffer.data(), buffer.size());
  return text.substr(0, text.find(u'\0'));
}

// Copies `text` into `out` with a terminating NUL, cut to fit (never inside a surrogate pair).
void CopyWide(std::u16string_view text, std::span<char16_t> out) {
  if (out.empty()) return;
  size_t n = std::min(text.size(), out.size() - 1);
  if (n > 0 && n < text.size() && text[n - 1] >= 0xD800 && text[n - 1] < 0xDC00) --n;
  std::copy_n(text.begin(), n, out.begin());
  out[n] = u'\0';
}

// The platform's OEM information text, cut to the buffer.
void ReadOemInfo(std::span<char16_t> out) {
  std::u16string oem;
  if (!platform::Ok(platform::Utf8ToUtf16(platform::Device().oem_info, &oem))) oem.clear();
  CopyWide(oem, out);
}

// Writes multibyte text into a field: cut to size - 1 bytes, then NUL.
void CopyToField(std::string_view text, std::span<char> out) {
  if (out.empty()) return;
  const size_t n = std::min(text.size(), out.size() - 1);
  // An empty text may have no storage at all: copy nothing rather than from nowhere.
  if (n > 0) std::memcpy(out.data(), text.data(), n);
  out[n] = '\0';
}

// Converts UTF-16 text into a field: cut at a character boundary to size - 1 bytes, then NUL.
void ConvertToField(std::u16string_view text, std::span<char> out) {
  size_t written = 0;
  platform::Utf16ToMultiByte(text, out.data(), out.size() - 1, &written);
  out[written] = '\0';
}

void ProduceClid(std::span<char> out) {
  // A number too long for the field cannot be a subscriber number; it counts as missing.
  auto min =
      ReadRegistryMultiByte(RegistryRoot::kLocalMachine, "\\HARDWARE", "MIN", 1024, out.size() - 1);
  std::string_view number = min && !min->cut ? std::string_view(min->text) : std::string_view();
  CopyToField(number, out);
  g_subscriber_number = std::string(number.substr(0, kStoredNumberLength));
  NormaliseClid(out);
}

void ProduceModelName(std::span<char> out) {
  std::array<char16_t, kOemBufferBytes / 2> oem{};
  ReadOemInfo(oem);
  SetHandsetModelIndex(GetHandsetModel(oem));
  ConvertToField(TextIn(oem), out);
}

void ProduceUserAgent(std::span<char> out) {
  const std::string_view number = g_subscriber_number;
  std::string text = number.starts_with("017") ? "ZEL" : number.starts_with("010") ? "010" : "QRV";
  const int model = HandsetModelIndex();
  if (model >= 1 && model < static_cast<int>(kDeviceStrings.size())) {
    text += kDeviceStrings[static_cast<size_t>(model)];
  }
  if (number.size() > 3) text += number.substr(3);
  text += ";;;;;";

  // The browser version replaces two characters like a bounded string copy: a short version
  // pads with NULs, which end the text. A text too short to hold both positions is left alone.
  auto version = ReadRegistryMultiByte(RegistryRoot::kLocalMachine,
                                       "\\Software\\Norvel\\Apps\\RUNO Browser", "Ver", 6, 2);
  if (version && text.size() > kVersionPosition + 1) {
    for (size_t i = 0; i < 2; ++i) {
      text[kVersionPosition + i] = i < version->text.size() ? version->text[i] : '\0';
    }
    text.resize(std::strlen(text.c_str()));
  }
  CopyToField(text, out);
}

}  // namespace

int GetDeviceField(std::string_view name, std::span<char> out) {
  if (out.empty() || out.data() == nullptr) return -1;
  if (name == "CLID_TYPE") {
    CopyToField("2", out);
  } else if (name == "CLID") {
    ProduceClid(out);
  } else if (name == "MODEL_NAME") {
    ProduceModelName(out);
  } else if (name == "UASTRING") {
    ProduceUserAgent(out);
  } else {
    return -1;
  }
  return 0;
}

int GetHandsetModel(std::span<char16_t> text) {
  const std::u16string_view oem = TextIn(text);
  for (const ModelRow& row : kModelRows) {
    if (oem.find(row.found) == std::u16string_view::npos) continue;
    if (!row.canonical.empty()) {
      CopyWide(row.canonical, text);
      return row.index;
    }
    // LUMENWAVE handsets are told apart by a short second read compared as a whole.
    ReadOemInfo(text.first(std::min(text.size(), kLumenwaveBufferBytes / 2)));
    const std::u16string_view short_name = TextIn(text);
    for (const LumenwaveModel& model : kLumenwaveModels) {
      if (short_name == model.name) return model.index;
    }
    return 0;
  }
  return 0;
}

int NormaliseClid(std::span<char> text) {
  if (text.empty()) return 0;
  const size_t length = strnlen(text.data(), text.size());
  if (length != 11 || length >= text.size()) {
    const size_t zeros = std::min<size_t>(10, text.size() - 1);
    std::fill_n(text.begin(), zeros, '0');
    text[zeros] = '\0';
    return 0;
  }
  // A "0" in fourth place is dropped (010-0123-4567); otherwise the leading digit goes.
  char* digits = text.data();
  if (digits[3] == '0') {
    std::memmove(digits + 3, digits + 4, 8);
  } else {
    std::memmove(digits, digits + 1, 11);
  }
  return 1;
}

std::string_view StoredSubscriberNumber() { return g_subscriber_number; }

}  // namespace agent
