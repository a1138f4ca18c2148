// The modem's side of the carrier's AT dialogue: which command a line is and the bytes that
// answer it. A command line ends with a carriage return; a line feed before it is ignored.
//
//   AT*QRV*DIAL        \r\n*QRV*DIAL: 1012345678\r\n\r\nOK\r\n
//   AT*QRV*LOCATION    \r\n*QRV*LOCATION: 2177,34,5,1234,300\r\n\r\nOK\r\n
//   AT*QRV*LEVEL=0     \r\n*QRV*LEVEL: 1,-80,-6\r\n\r\nOK\r\n      (service, dBm, Ec/Io)
//   AT*QRV*PING        \r\n*QRV*PONG: 0,20261213061715\r\n\r\nOK\r\n
//   AT                 \r\nOK\r\n
//   anything else      \r\nERROR\r\n
//
// Commands are recognised without regard to case. Pure; any thread.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "handset/modem/modem_settings.h"

namespace handset {

enum class ModemCommand { kDial, kLocation, kLevel, kPing, kAttention, kUnknown };

// The command of one line (without its carriage return; blanks around it are ignored).
ModemCommand RecogniseModemCommand(std::string_view line);

// An answer in two parts: `value` goes at once (after the settings' delay), `ok` after
// late_ok_ms more. Both empty: the modem stays silent. A flood's noise starts `value`.
struct ModemAnswer {
  std::string value;
  std::string ok;
};

// The answer to `command` under `settings`; `now` is the local time used when the settings'
// network time is "now". `sequence` varies the noise of a garbage answer.
ModemAnswer AnswerModemCommand(ModemCommand command, const ModemSettings& settings,
                               const std::tm& now, unsigned sequence = 0);

}  // namespace handset
