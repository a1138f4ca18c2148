#include "qrvcm/library.h"

#include <array>
#include <atomic>
#include <utility>

#include "qrvcm/model_code.h"
#include "qrvcm/settings_registry.h"

namespace qrvcm {
namespace {

// Plain pointers, destroyed by the unload alone. Had they destructors of their own, a program that
// loaded the library with dlopen would run those first when it ends (its exit handlers come
// before the loader's unload), and the unload would then destroy the instances a second time.
CModemChannel* g_modem_channel = nullptr;
CDataConnection* g_data_connection = nullptr;
CPortCandidates* g_port_candidates = nullptr;
std::atomic<void*> g_module{nullptr};

// Registry texts are read into 512-byte buffers.
using SettingBuffer = std::array<char16_t, 256>;

}  // namespace

void ConstructLibrary() {
  SetModelCode(kModelCodeBeforeDetection);
  // Instances of an earlier construction go once the new ones are made.
  delete std::exchange(g_modem_channel, new CModemChannel());
  delete std::exchange(g_data_connection, new CDataConnection(*g_modem_channel));
  delete std::exchange(g_port_candidates, new CPortCandidates());
}

void AttachLibrary(void* module) {
  g_module = module;
  CDataConnection& connection = DataConnection();
  CModemChannel& channel = ModemChannel();
  uint32_t auto_find = 1;
  ReadNumber(kLM, kQrvcmKey, "AutoFind", &auto_find);
  connection.m_nAutoFind = static_cast<int32_t>(auto_find);
  if (auto_find != 0) {
    // The model code is still the one before detection here.
    PortCandidates().Fill(CurrentModelCode());
    SettingBuffer command_channel{};
    if (ReadText(kLM, kDevicePriorityKey, "CmdChannel", command_channel.data(),
                 sizeof command_channel)) {
      channel.m_strCmdChannel.Set(command_channel.data());
    } else if (PortCandidates().TryCandidates(channel)) {
      WriteText(kLM, kDevicePriorityKey, "CmdChannel", channel.m_strPortName.Get());
    }
  } else {
    uint32_t baud_rate = 0;
    if (ReadNumber(kLM, kQrvcmKey, "Modem_BaudRate", &baud_rate)) channel.m_dwBaudRate = baud_rate;
    SettingBuffer text{};
    if (ReadText(kLM, kQrvcmKey, "Modem_DeviceName", text.data(), sizeof text)) {
      channel.m_strDeviceName.Set(text.data());
    }
    if (ReadText(kLM, kQrvcmKey, "Modem_PortName", text.data(), sizeof text)) {
      channel.m_strPortName.Set(text.data());
      channel.m_strCmdChannel.Set(text.data());
    }
  }
  DetectModelCode();
}

void DestroyLibrary() {
  delete std::exchange(g_port_candidates, nullptr);
  if (g_data_connection != nullptr && !g_data_connection->WaitForConnectThreads()) {
    // A connect thread still runs after the grace: it keeps the two instances it works on (and,
    // the library never being unmapped, their code). They are left, not freed beneath it.
    g_data_connection = nullptr;
    g_modem_channel = nullptr;
    return;
  }
  delete std::exchange(g_data_connection, nullptr);
  delete std::exchange(g_modem_channel, nullptr);
}

CModemChannel& ModemChannel() { return *g_modem_channel; }
CDataConnection& DataConnection() { return *g_data_connection; }
CPortCandidates& PortCandidates() { return *g_port_candidates; }
void* ModuleHandle() { return g_module.load(); }

}  // namespace qrvcm
