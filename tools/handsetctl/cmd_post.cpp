// handsetctl post CLASS TITLE MESSAGE WPARAM LPARAM: posts a window message to a top-level
// window of the handset. Numbers are decimal or 0x hex; LPARAM may be negative. Exits 1 when no
// such window lives.
#include <charconv>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/code_page.h"
#include "platform/window_directory.h"
#include "tools/handsetctl/commands.h"

namespace handsetctl {
namespace {

struct PostOptions {
  std::string class_name;
  std::string title;
  std::string message;
  std::string first;
  std::string second;
};

bool ParseNumber(std::string_view text, uint64_t* value) {
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    base = 16;
    text.remove_prefix(2);
  }
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value, base);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

bool ParseSigned(std::string_view text, int64_t* value) {
  bool negative = text.starts_with("-");
  if (negative) text.remove_prefix(1);
  uint64_t magnitude = 0;
  if (!ParseNumber(text, &magnitude)) return false;
  *value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

void Post(CommandContext& context, const PostOptions& o) {
  uint64_t message = 0, first = 0;
  int64_t second = 0;
  if (!ParseNumber(o.message, &message) || message > 0xFFFFFFFF || !ParseNumber(o.first, &first) ||
      !ParseSigned(o.second, &second)) {
    Fail(context, kExitUsage, "MESSAGE, WPARAM and LPARAM are numbers (decimal or 0x hex)");
    return;
  }
  std::u16string title;
  if (!platform::Ok(platform::Utf8ToUtf16(o.title, &title))) {
    Fail(context, kExitUsage, "TITLE is not UTF-8 text");
    return;
  }
  if (!UseHandset(context)) return;
  platform::DirectoryWindow window;
  if (!platform::Ok(platform::FindHandsetWindow(o.class_name, &title, &window))) {
    Fail(context, kExitFailed,
         "no window of class \"" + o.class_name + "\" titled \"" + o.title + "\" is running");
    return;
  }
  platform::Result r =
      platform::PostToHandsetWindow(window, static_cast<uint32_t>(message), first, second);
  if (!platform::Ok(r)) {
    Fail(context, kExitFailed,
         "posting to pid " + std::to_string(window.pid) + ": " + platform::ResultName(r));
  }
}

}  // namespace

void AddPostCommand(CLI::App& app, CommandContext& context) {
  auto options = std::make_shared<PostOptions>();
  CLI::App* post =
      app.add_subcommand("post", "post a window message to a running program's top-level window");
  post->add_option("CLASS", options->class_name, "window class, e.g. DEVICEAGENT_CLASS")
      ->required();
  post->add_option("TITLE", options->title, "window title, e.g. Tavio")->required();
  post->add_option("MESSAGE", options->message, "message number, e.g. 273 or 0x111")->required();
  post->add_option("WPARAM", options->first, "first parameter")->required();
  post->add_option("LPARAM", options->second, "second parameter")->required();
  post->callback([&context, options] { Post(context, *options); });
}

}  // namespace handsetctl
