// handsetctl post: posts a window message to a top-level window of the handset.
//
//   post [--pid N] CLASS TITLE MESSAGE WPARAM LPARAM   the window with that class and title
//   post [--title T] [--pid N] CLASS MESSAGE WPARAM LPARAM
//                                                      the window with that class (and title T)
//
// Four words after the options name no title, five name one: the count decides, never what a
// word looks like. An empty TITLE ("") is the empty title of a hidden window. With several
// windows that fit and no --pid the command names their pids and posts nothing. Numbers are
// decimal or 0x hex; LPARAM may be negative. Exits 1 when no such window lives, 2 on bad
// arguments, and on a message only the platform makes for a window's own thread (create, destroy,
// quit), which no process can post.
#include <charconv>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "platform/window_directory.h"
#include "tools/handsetctl/commands.h"

namespace handsetctl {
namespace {

struct PostOptions {
  std::vector<std::string> words;  // CLASS [TITLE] MESSAGE WPARAM LPARAM
  std::string title;               // --title
  bool has_title_option = false;
  int pid = 0;  // --pid; 0: any process
};

bool ParseSigned(std::string_view text, int64_t* value) {
  bool negative = text.starts_with("-");
  if (negative) text.remove_prefix(1);
  uint64_t magnitude = 0;
  if (!ParseNumber(text, &magnitude)) return false;
  *value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

const char* PlatformMessageName(uint64_t message) {
  switch (message) {
    case platform::message::kCreate:
      return "create";
    case platform::message::kDestroy:
      return "destroy";
    default:
      return "quit";
  }
}

std::string WindowText(const std::string& class_name, const std::string* title, int pid) {
  std::string text = "window of class \"" + class_name + "\"";
  if (title != nullptr) text += " titled \"" + *title + "\"";
  if (pid != 0) text += " in process " + std::to_string(pid);
  return text;
}

void Post(CommandContext& context, const PostOptions& o) {
  const bool title_word = o.words.size() == 5;
  if (title_word && o.has_title_option) {
    Fail(context, kExitUsage, "give the title either as TITLE or with --title, not both");
    return;
  }
  const std::string& class_name = o.words[0];
  const std::string* title_text =
      title_word ? &o.words[1] : (o.has_title_option ? &o.title : nullptr);
  size_t at = title_word ? 2 : 1;
  uint64_t message = 0, first = 0;
  int64_t second = 0;
  if (!ParseNumber(o.words[at], &message) || message > 0xFFFFFFFF ||
      !ParseNumber(o.words[at + 1], &first) || !ParseSigned(o.words[at + 2], &second)) {
    Fail(context, kExitUsage, "MESSAGE, WPARAM and LPARAM are numbers (decimal or 0x hex)");
    return;
  }
  if (platform::message::OnlyThePlatformMakes(static_cast<uint32_t>(message))) {
    Fail(context, kExitUsage,
         "message " + std::to_string(message) + " (" + PlatformMessageName(message) +
             ") is made only by the platform for a window's own thread; no process can post it");
    return;
  }
  if (o.pid < 0) {
    Fail(context, kExitUsage, "--pid is a process id");
    return;
  }
  std::u16string title;
  if (title_text != nullptr && !platform::Ok(platform::Utf8ToUtf16(*title_text, &title))) {
    Fail(context, kExitUsage, "TITLE is not UTF-8 text");
    return;
  }
  if (!UseHandset(context)) return;

  std::vector<platform::DirectoryWindow> found =
      platform::ListHandsetWindows(class_name, title_text != nullptr ? &title : nullptr);
  std::erase_if(found,
                [&](const platform::DirectoryWindow& w) { return o.pid != 0 && w.pid != o.pid; });
  if (found.empty()) {
    Fail(context, kExitFailed, "no " + WindowText(class_name, title_text, o.pid) + " is running");
    return;
  }
  if (found.size() > 1) {
    std::string pids;
    for (const platform::DirectoryWindow& w : found) {
      pids += (pids.empty() ? "" : ", ") + std::to_string(w.pid);
    }
    Fail(context, kExitFailed,
         std::to_string(found.size()) + " windows fit (" + WindowText(class_name, title_text, 0) +
             ", processes " + pids + "); choose one with --pid or a title");
    return;
  }
  const platform::DirectoryWindow& window = found.front();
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
  post->footer(
      "Forms:\n"
      "  handsetctl post [--pid N] CLASS TITLE MESSAGE WPARAM LPARAM\n"
      "  handsetctl post [--title T] [--pid N] CLASS MESSAGE WPARAM LPARAM\n"
      "Five words name a title, four do not. Messages 1, 2 and 18 (create, destroy, quit) are\n"
      "made only by the platform and cannot be posted.");
  post->add_option("--title", options->title,
                   "only the window with this title (\"\" for a hidden window's empty title)");
  post->add_option("--pid", options->pid, "only the window of this process");
  post->add_option("CLASS [TITLE] MESSAGE WPARAM LPARAM", options->words,
                   "window class (e.g. DEVICEAGENT_CLASS), its title if five words are given "
                   "(e.g. Tavio), message number (e.g. 273 or 0x111), first and second "
                   "parameter")
      ->required()
      ->expected(4, 5)
      ->type_name("");
  post->callback([&context, options, post] {
    options->has_title_option = post->count("--title") > 0;
    Post(context, *options);
  });
}

}  // namespace handsetctl
