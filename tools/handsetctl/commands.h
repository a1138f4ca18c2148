// The handsetctl commands. Each registers itself on the application with its options and help;
// main.cpp calls them in order. Main thread only.
#pragma once

#include <CLI/CLI.hpp>

#include "tools/handsetctl/command_context.h"

namespace handsetctl {

void AddInitCommand(CLI::App& app, CommandContext& context);
void AddRegCommand(CLI::App& app, CommandContext& context);
void AddSummaryCommand(CLI::App& app, CommandContext& context);
void AddPostCommand(CLI::App& app, CommandContext& context);
void AddScreenshotCommand(CLI::App& app, CommandContext& context);
void AddViewCommand(CLI::App& app, CommandContext& context);
void AddModemCommand(CLI::App& app, CommandContext& context);
void AddNetCommand(CLI::App& app, CommandContext& context);
void AddPhoneSoftwareCommand(CLI::App& app, CommandContext& context);
void AddPhoneCommand(CLI::App& app, CommandContext& context);
void AddPowerCommand(CLI::App& app, CommandContext& context);
void AddWlanCommand(CLI::App& app, CommandContext& context);
void AddCookiesCommand(CLI::App& app, CommandContext& context);

}  // namespace handsetctl
