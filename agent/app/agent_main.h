// DeviceAgent's entry point: the gates, the main window and the message loop. Answers the exit
// code of a refused start (0); a started agent ends through EndSync, also should its loop end.
// GUI thread (the process's first).
#pragma once

#include <string_view>

namespace agent {

inline constexpr int kShowNormal = 1;

int RunDeviceAgent(std::u16string_view command_line, int show);

}  // namespace agent
