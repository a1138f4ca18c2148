// CPortCandidates: the five port names where the modem's command channel may be, per model code.
// One instance, made at load. Any thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "qrvcm/modem_channel.h"
#include "qrvcm/text_field.h"

namespace qrvcm {

class CPortCandidates {
 public:
  static constexpr size_t kCount = 5;

  CPortCandidates() = default;
  virtual ~CPortCandidates() = default;
  CPortCandidates(const CPortCandidates&) = delete;
  CPortCandidates& operator=(const CPortCandidates&) = delete;

  // Fills the list for a model code; some codes change only the first entries, and 12 to 16
  // leave the list as it is.
  void Fill(int32_t model_code);

  // Runs the channel's port search on each candidate in order; the first that succeeds becomes
  // the command channel. True when one did (the caller then writes "CmdChannel").
  bool TryCandidates(CModemChannel& channel);

  std::array<WideText, kCount> m_strNames;
  std::atomic<uint32_t> m_dwCount{kCount};
};

}  // namespace qrvcm
