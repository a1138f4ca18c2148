// Taking the data connection down. A voice or video call in progress, or another program's data
// call, means the connection manager is asked to release ours; otherwise the phone software ends
// the data call on key 0x7E and says so with a named event.
#include "platform/connection_manager.h"
#include "platform/key_events.h"
#include "platform/named_event.h"
#include "platform/time_scale.h"
#include "qrvcm/data_connection.h"
#include "qrvcm/model_code.h"
#include "qrvcm/settings_registry.h"

namespace qrvcm {
namespace {

constexpr std::string_view kVideoCallKey = "Software\\Orvanta\\VT\\KeyValue";
// Bits of the phone's "Status" while a call is in progress.
constexpr uint32_t kCallInProgressBits = 0x20000 | 0x20000000;

constexpr uint8_t kEndDataCallKey = 0x7E;
constexpr uintptr_t kKeyDownExtra = 0x100;
constexpr uintptr_t kKeyUpExtra = 0x101;

uint32_t NumberOrZero(RegistryRoot root, std::string_view key, std::string_view name) {
  uint32_t value = 0;
  if (!ReadNumber(root, key, name, &value)) return 0;
  return value;
}

}  // namespace

int32_t CDataConnection::Disconnect() {
  // Every model code must be connected: a connected handset can always be taken down.
  if (m_nState.load() != CS_CONNECTED) return QRV_ERR_OFFLINE;
  const uint32_t video_call = CurrentModelCode() == 14
                                  ? NumberOrZero(kLM, kVideoCallKey, "IS_ACTIVE_VT_APP")
                                  : NumberOrZero(kCU, kPhoneSoftwareKey, "VTCall");
  const uint32_t phone_status = NumberOrZero(kLM, kPhoneStateKey, "Status");
  const uint32_t other_data_call = NumberOrZero(kCU, kPhoneSoftwareKey, "OtherAppDataCall");

  const auto handle = static_cast<uint32_t>(m_hConnection.load());
  if (video_call != 0 || (phone_status & kCallInProgressBits) != 0) {
    platform::ReleaseConnection(handle);
    WriteNumber(kCU, kPhoneSoftwareKey, "RunoCallRelease", 1);
  } else if (other_data_call == 1) {
    platform::ReleaseConnection(handle);
    WriteNumber(kCU, kPhoneSoftwareKey, "RunoCallRelease", 0);
    WriteNumber(kCU, kPhoneSoftwareKey, "OtherAppDataCall", 0);
  } else {
    // The phone software owns the data call; the connection manager reports its end to us.
    platform::InjectKey(kEndDataCallKey, platform::kKeyFlagSilent, kKeyDownExtra);
    platform::InjectKey(kEndDataCallKey, platform::kKeyFlagUp | platform::kKeyFlagSilent,
                        kKeyUpExtra);
    WriteNumber(kCU, kPhoneSoftwareKey, "RunoCallRelease", 0);
  }
  // A phone software that never answers costs the caller this wait and nothing more.
  platform::OpenNamedEvent(kDataCallEndedEvent);
  platform::WaitNamedEvent(kDataCallEndedEvent,
                           static_cast<int>(platform::ScaledMilliseconds(kDataCallEndWaitMs)));
  // The state is left to the connection manager's later statuses.
  m_hConnection = 0;
  PostEvent(QRV_EVT_DISCONNECTED, 0);
  return QRV_OK;
}

}  // namespace qrvcm
