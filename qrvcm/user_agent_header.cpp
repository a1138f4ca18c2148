/*
 * Builds the carrier's user-agent header, keeps it in m_strUserAgentHeader and mirrors it under
 * "UA-Header" in the registry. For model codes 13 to 16 the header is the telephony library's
 * profile text converted to UTF-16. For all other codes, the model code is detected again and that
 * model's identity row is written to the registry. The header is then joined from the carrier
 * code, settings read back with their defaults, fixed digits, the subscriber part and the location
 * part, and cut to 255 units. The settings are read after the row is written, so the header
 * carries the row's values.
 */
#include "qrvcm/user_agent_header.h"

#include <array>

#include "platform/code_page.h"
#include "qrvcm/data_connection.h"
#include "qrvcm/model_code.h"
#include "qrvcm/settings_registry.h"
#include "qrvcm/telephony.h"

namespace qrvcm {
namespace {

struct CarrierRule {
  std::u16string_view prefix;
  std::u16string_view code;
};

// First match wins.
constexpr CarrierRule kCarriers[] = {{u"I011", u"I01"}, {u"I010", u"I01"}, {u"I172", u"I17"},
                                     {u"017", u"ZEL"},  {u"016", u"JMB"},  {u"018", u"DCY"},
                                     {u"019", u"PWX"},  {u"010", u"010"}};

// service_type is null for every model but 12, so those models leave ServiceType as the registry
// has it, or with the default "2".
struct IdentityRow {
  const char16_t* screen_size;
  const char16_t* vender;
  const char16_t* vender_type;
  const char16_t* service_type;  // null: not written
};

// Codes 0, 6, 7 and any above 12 fall to the GN row. Code 12 alone swaps the screen size to
// "320240" and sets service type "6".
IdentityRow IdentityFor(int32_t model_code) {
  switch (model_code) {
    case 1:
    case 2:
      return {u"240320", u"LW", u"01", nullptr};
    case 3:
      return {u"240320", u"LW", u"03", nullptr};
    case 4:
      return {u"240320", u"HX", u"03", nullptr};
    case 5:
      return {u"240320", u"HX", u"05", nullptr};
    case 8:
      return {u"240320", u"LW", u"04", nullptr};
    case 9:
      return {u"240320", u"LW", u"06", nullptr};
    case 10:
      return {u"240320", u"LW", u"05", nullptr};
    case 11:
      return {u"240320", u"HX", u"07", nullptr};
    case 12:
      return {u"320240", u"HX", u"08", u"6"};
    default:  // 0, 7 and any other
      return {u"240320", u"GN", u"01", nullptr};
  }
}

// A setting read back into a 2048-byte buffer, or its default when it cannot be read.
std::u16string Setting(std::string_view name, std::u16string_view fallback) {
  // The buffer holds 1024 units, so sizeof passes 2048 bytes. The text is taken up to its first
  // NUL.
  std::array<char16_t, 1024> buffer{};
  if (!ReadText(kLM, kQrvcmKey, name, buffer.data(), sizeof buffer))
    return std::u16string(fallback);
  return std::u16string(buffer.data());
}

// Every model writes DeviceType "2" and Color "16". Because of that, the header later reads "16"
// and not the Color default "12".
void WriteIdentityRow(int32_t model_code) {
  IdentityRow row = IdentityFor(model_code);
  if (row.service_type != nullptr) WriteText(kLM, kQrvcmKey, "ServiceType", row.service_type);
  WriteText(kLM, kQrvcmKey, "DeviceType", u"2");
  WriteText(kLM, kQrvcmKey, "ScreenSize", row.screen_size);
  WriteText(kLM, kQrvcmKey, "DeviceVender", row.vender);
  WriteText(kLM, kQrvcmKey, "DeviceVenderType", row.vender_type);
  WriteText(kLM, kQrvcmKey, "Color", u"16");
}

}  // namespace

// Rules are scanned in order. For example, "I0112345678" starts with "I011" and gives "I01", while
// "01112345678" matches no rule and gives "QRV".
std::u16string_view CarrierCode(std::u16string_view min) {
  for (const CarrierRule& rule : kCarriers) {
    if (min.starts_with(rule.prefix)) return rule.code;
  }
  return u"QRV";
}

// The number "0161234567" has 10 units, so "0" is inserted at index 3, giving "01601234567", and
// the part is "01234567". "0123" becomes "01203", so the part is "03". "016" becomes "0160", so
// the part is "0".
std::u16string SubscriberPart(std::u16string_view min) {
  if (min.size() < 3) return u"0";
  std::u16string copy(min);
  if (copy.size() < 11) copy.insert(3, 1, u'0');
  return copy.substr(3);
}

std::u16string LocationPart(const QrvLocation& l) {
  // A single zero among the five values empties every field.
  if (l.sid == 0 || l.nid == 0 || l.reg_zone == 0 || l.base_id == 0 || l.pilot_pn == 0) {
    return u";;;;;";
  }
  std::u16string part;
  // Signed decimals, as the carrier's portal reads them.
  for (uint32_t value : {l.nid, l.reg_zone, l.base_id, l.pilot_pn, l.sid}) {
    part += u';';
    // std::to_string gives ASCII digits and '-', each widened unit by unit. For example, SID
    // 0x80000000 prints as "-2147483648".
    for (char c : std::to_string(static_cast<int32_t>(value))) part += static_cast<char16_t>(c);
  }
  return part;
}

void CDataConnection::ComposeUserAgentHeader(const CModemChannel& channel) {
  const int32_t model_code = CurrentModelCode();
  // This path neither detects the model code nor writes an identity row.
  if (model_code >= 13 && model_code <= 16) {
    // Model codes 13 to 16: the telephony library has the whole header; a failed request keeps
    // the header as it was.
    std::string profile;
    if (TelephonyProfileText(&profile)) {
      std::array<char16_t, kHeaderUnits + 1> header{};
      size_t written = 0;
      // A cut text is still delivered (up to the header's 255 units).
      platform::MultiByteToUtf16(profile, header.data(), kHeaderUnits, &written);
      m_strUserAgentHeader.Set(std::u16string_view(header.data(), written));
    }
    // This write happens even when the request failed, so the registry mirrors the header that was
    // kept.
    WriteText(kLM, kQrvcmKey, "UA-Header", m_strUserAgentHeader.Get());
    return;
  }

  DetectModelCode();
  WriteIdentityRow(CurrentModelCode());
  const std::u16string min = channel.m_strMin.Get();
  std::u16string header(CarrierCode(min));
  header += Setting("ServiceType", u"2");
  header += Setting("DeviceType", u"2");
  header += Setting("DeviceVender", u"LW");
  header += Setting("DeviceVenderType", u"01");
  std::u16string browser_type = Setting("BrowserType", u"03");
  // A one-unit value is padded, so "3" gives "03". Longer values go in whole and shift everything
  // after them.
  if (browser_type.size() == 1) header += u'0';
  header += browser_type;
  header += Setting("BrowserVersion", u"10");
  header += Setting("ScreenSize", u"240320");
  header += u"2211";
  header += Setting("Color", u"12");
  header += SubscriberPart(min);
  header += LocationPart(channel.Location());
  // The cut comes after joining, so an oversized setting pushes the subscriber and location parts
  // out.
  if (header.size() > kHeaderUnits) header.resize(kHeaderUnits);
  m_strUserAgentHeader.Set(header);
  WriteText(kLM, kQrvcmKey, "UA-Header", header);
}

}  // namespace qrvcm
