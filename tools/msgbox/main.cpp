// MsgBox: the handset's message program. DeviceAgent starts it as \Windows\MsgBox.exe (battery)
// and \Windows\MsgBox2.exe (memory) with one argument, "<kind> <text>". It shows the decoded
// text on the terminal and appends the program name and the argument as given to
// HANDSET_ROOT/run/messages.log, one line each. Exit code 0, also when the log cannot be written.
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/handset_root.h"
#include "tools/msgbox/message_text.h"

namespace {

std::string BaseName(const char* path) {
  std::string name = path;
  size_t slash = name.find_last_of('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
  std::string program = argc > 0 ? BaseName(argv[0]) : "MsgBox";
  std::string argument;
  for (int i = 1; i < argc; ++i) argument += (i > 1 ? " " : "") + std::string(argv[i]);
  msgbox::Message message = msgbox::DecodeMessage(argument);
  std::printf("[%s %s]\n%s\n", program.c_str(), message.kind.c_str(), message.text.c_str());
  std::fflush(stdout);
  if (!platform::HandsetRoot().empty() && platform::EnsureRunDir()) {
    std::ofstream log(platform::RunDir() + "/messages.log", std::ios::app | std::ios::binary);
    log << program << '\t' << argument << '\n';
  }
  return 0;
}
