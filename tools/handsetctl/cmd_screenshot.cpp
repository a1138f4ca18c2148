// handsetctl screenshot FILE.png: saves the handset's screen as it is now.
#include <cstdio>
#include <memory>
#include <string>

#include "platform/framebuffer.h"
#include "platform/handset_root.h"
#include "platform/png_writer.h"
#include "platform/window_directory.h"
#include "tools/handsetctl/commands.h"

namespace handsetctl {
namespace {

// kNotFound from ReadScreenFile means no screen file exists yet; any other failure means the file
// exists but does not read as a screen. The agent check runs only after the PNG is written. A
// missing agent adds a note on stderr but does not change the exit status.
void Screenshot(CommandContext& context, const std::string& file) {
  if (!UseHandset(context)) return;
  platform::ScreenImage image;
  platform::Result r = platform::ReadScreenFile(platform::HandsetRoot(), &image);
  if (r == platform::Result::kNotFound) {
    Fail(context, kExitFailed, "nothing has drawn on this handset's screen yet");
    return;
  }
  if (!platform::Ok(r)) {
    Fail(context, kExitFailed, platform::RunDir() + "/screen.raw is not a screen");
    return;
  }
  r = platform::WritePng(file, image.width, image.height, image.pixels);
  if (!platform::Ok(r)) {
    Fail(context, kExitFailed, file + ": " + platform::ResultName(r));
    return;
  }
  // The screen keeps its last picture when the agent ends; the picture is no proof it runs.
  platform::DirectoryWindow agent;
  // Looks the agent up by window class only, with no title given.
  if (!platform::Ok(platform::FindHandsetWindow("DEVICEAGENT_CLASS", nullptr, &agent))) {
    std::fprintf(stderr,
                 "note: DeviceAgent does not run on this handset; the screen shows what was "
                 "drawn last\n");
  }
}

}  // namespace

void AddScreenshotCommand(CLI::App& app, CommandContext& context) {
  // The shared pointer keeps the file name alive until the callback runs, after parsing has filled
  // it.
  auto file = std::make_shared<std::string>();
  CLI::App* screenshot = app.add_subcommand("screenshot", "save the handset's screen as PNG");
  screenshot->add_option("FILE", *file, "the PNG file to write")->required();
  screenshot->callback([&context, file] { Screenshot(context, *file); });
}

}  // namespace handsetctl
