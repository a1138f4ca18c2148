// The browser settings copy, the user-agent record, and the exports that hand out the user-agent
// text, the record and the portal's version text.
#include "runocm/user_agent.h"

#include <array>
#include <cstdint>
#include <string>

#include "qrvcm/include/qrvcm.h"
#include "runocm/export_guard.h"
#include "runocm/result_codes.h"
#include "runocm/settings.h"
#include "runocm/text_buffers.h"

namespace runocm {
namespace {

// The header's fixed positions (UTF-16 units from 0, first and count).
struct Span {
  size_t first;
  size_t count;
};
constexpr size_t kServiceTypeUnit = 3;
constexpr size_t kDeviceTypeUnit = 4;
constexpr Span kBrowserType{9, 2};
constexpr size_t kBrowserVersionUnit = 11;
constexpr Span kScreenSize{13, 6};
constexpr Span kColour{23, 2};
constexpr Span kSubscriber{25, 8};

std::u16string_view Units(std::u16string_view header, Span span) {
  if (span.first >= header.size()) return {};
  return header.substr(span.first, span.count);
}

bool IsBlank(char16_t unit) { return unit == u' ' || (unit >= u'\t' && unit <= u'\r'); }

// Leading white space, an optional sign, digits up to the first non-digit; no digits gives 0.
// The spans are at most eight units, so the value fits.
int32_t DecimalOf(std::u16string_view units) {
  size_t i = 0;
  while (i < units.size() && IsBlank(units[i])) ++i;
  bool negative = false;
  if (i < units.size() && (units[i] == u'+' || units[i] == u'-')) negative = units[i++] == u'-';
  int64_t value = 0;
  for (; i < units.size() && units[i] >= u'0' && units[i] <= u'9'; ++i) {
    value = value * 10 + (units[i] - u'0');
  }
  return static_cast<int32_t>(negative ? -value : value);
}

// A digit's value (the unit minus "0", whatever the unit); 0 beyond the header's end.
int32_t DigitAt(std::u16string_view header, size_t unit) {
  return unit < header.size() ? static_cast<int32_t>(header[unit]) - u'0' : 0;
}

uint8_t LowByteAt(std::u16string_view header, size_t unit) {
  return unit < header.size() ? static_cast<uint8_t>(header[unit] & 0xFF) : 0;
}

std::u16string Decimal(int32_t value) {
  std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

// The caller buffers of the text exports.
constexpr size_t kCallerUnits = 1024;
// What RUNOGetUserAgentString copies from memory, with the NUL.
constexpr size_t kUserAgentStringUnits = 256;

}  // namespace

void CopyBrowserSettings() {
  uint32_t number = 0;
  std::u16string service_type = u"2";
  if (ReadNumber(kLM, kPortalKey, "ServiceType", &number)) {
    service_type = Decimal(static_cast<int32_t>(number));
  }
  WriteText(kLM, kSharedKey, "ServiceType", service_type);

  std::u16string browser_type = u"03";
  if (ReadNumber(kLM, kPortalKey, "BrowserType", &number)) {
    // One digit gets a leading 0.
    const std::u16string digits = Decimal(static_cast<int32_t>(number));
    browser_type = digits.size() == 1 ? u"0" + digits : digits;
  }
  WriteText(kLM, kSharedKey, "BrowserType", browser_type);

  std::array<char16_t, 256> version{};  // 512 bytes
  std::u16string_view browser_version = u"10";
  if (ReadText(kLM, kPortalKey, "BrowserVersion", version.data(), sizeof version)) {
    browser_version = version.data();
  }
  WriteText(kLM, kSharedKey, "BrowserVersion", browser_version);
}

void DecodeUserAgentRecord(std::u16string_view header, RunoUserAgentInfo* info) {
  info->subscriber = DecimalOf(Units(header, kSubscriber));
  info->service_type = DigitAt(header, kServiceTypeUnit);
  info->device_type = DigitAt(header, kDeviceTypeUnit);
  info->browser_type = DecimalOf(Units(header, kBrowserType));
  info->browser_version[0] = LowByteAt(header, kBrowserVersionUnit);
  info->browser_version[1] = LowByteAt(header, kBrowserVersionUnit + 1);
  info->terminator = 0;
  info->screen_size = DecimalOf(Units(header, kScreenSize));
  info->colour = DecimalOf(Units(header, kColour));
}

}  // namespace runocm

using namespace runocm;

extern "C" {

RUNOCM_EXPORT int32_t RUNOGetUserAgentString(char16_t* text) {
  return Guarded(kOffline, [&](CAuthorize& instance) {
    if (QrvIsOnline() != 0) return kOffline;
    // Taken once: the authorisation thread may rewrite it meanwhile.
    std::u16string in_memory = instance.m_strUserAgentString.Get();
    if (!in_memory.empty()) {
      CopyOut(in_memory, text, kUserAgentStringUnits);
      return 0;
    }
    std::array<char16_t, kCallerUnits> stored{};  // 2048 bytes
    if (!ReadText(kLM, kSharedKey, "UA-String", stored.data(), sizeof stored)) stored[0] = u'\0';
    CopyOut(stored.data(), text, kCallerUnits);
    return 0;
  });
}

RUNOCM_EXPORT int32_t RUNOGetUserAgentStruct(RunoUserAgentInfo* info) {
  return NoThrow(kOffline, [&] {
    if (QrvIsOnline() != 0) return kOffline;
    std::array<char16_t, 256> header{};
    if (QrvGetUserAgentHeader(header.data()) != 0) return kOffline;
    header.back() = u'\0';
    if (header[0] == u'\0' &&
        !ReadText(kLM, kSharedKey, "UA-Header", header.data(), sizeof header)) {
      header[0] = u'\0';
    }
    DecodeUserAgentRecord(header.data(), info);
    return 0;
  });
}

RUNOCM_EXPORT int32_t RUNOGetBrowserVersion(char16_t* version) {
  return Guarded(kOffline, [&](CAuthorize& instance) {
    if (QrvIsOnline() != 0) return kOffline;
    std::u16string in_memory = instance.m_strBrowserVersion.Get();
    if (!in_memory.empty()) {
      CopyOut(in_memory, version, kCallerUnits);
      return 0;
    }
    std::array<char16_t, 256> stored{};  // 512 bytes
    if (!ReadText(kLM, kSharedKey, "Version", stored.data(), sizeof stored)) return kQueryFailed;
    CopyOut(stored.data(), version, kCallerUnits);
    return 0;
  });
}

}  // extern "C"
