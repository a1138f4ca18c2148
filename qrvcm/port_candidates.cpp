/*
 * Holds the serial port names to probe for the modem, chosen by model code, and tries them in
 * order. Fill writes a model's list into m_strNames; TryCandidates runs SearchPort on each name
 * and, on the first success, copies the found port name into the command channel.
 */
#include "qrvcm/port_candidates.h"

#include <initializer_list>
#include <string_view>

namespace qrvcm {

void CPortCandidates::Fill(int32_t model_code) {
  auto set = [this](std::initializer_list<std::u16string_view> names) {
    size_t i = 0;
    // Names fill slots from 0 up; slots past the list are not written.
    for (std::u16string_view name : names) m_strNames[i++].Set(name);
  };
  switch (model_code) {
    case 4:
      set({u"DPR2:", u"COM7:", u"SMP1:", u"COM5:", u"Hayes Compatible on COM1:"});
      break;
    case 5:
    case 6:
    case 11:
      set({u"COM9:", u"DPR2:"});
      break;
    case 7:
    case 8:
      set({u"COM7:", u"SMP1:", u"COM5:", u"COM4:", u"Hayes Compatible on COM1:"});
      break;
    case 9:
    case 10:
      set({u"COM7:"});
      break;
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
      // Telephony models get no names here.
      break;
    default:
      set({u"SMP1:", u"COM7:", u"COM5:", u"COM4:", u"Hayes Compatible on COM1:"});
      break;
  }
}

bool CPortCandidates::TryCandidates(CModemChannel& channel) {
  for (const WideText& candidate : m_strNames) {
    std::u16string name = candidate.Get();
    if (channel.SearchPort(name.c_str())) {
      channel.m_strCmdChannel.Set(channel.m_strPortName.Get());
      return true;
    }
    // Clears what a failed search may have set, so the next candidate starts without it.
    channel.m_strPortName.Clear();
  }
  return false;
}

}  // namespace qrvcm
