// The playlist and install-list readers on arbitrary files. Input:  selector u8 | patterns up to
// the first NUL | file text.  The text is written as the playlist (read filtered and with one
// entry removed) or as the install list (checked and committed).
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

#include "agent/content/install_list.h"
#include "agent/content/playlist.h"
#include "agent/protocol/command_handler.h"
#include "fuzz/fuzz_sandbox.h"

namespace {

fuzz::Sandbox& TheSandbox() {
  static fuzz::Sandbox* sandbox = new fuzz::Sandbox();
  return *sandbox;
}

void WriteHandsetFile(const std::string& host_path, std::string_view text) {
  std::ofstream(host_path, std::ios::binary | std::ios::trunc)
      .write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  fuzz::Sandbox& sandbox = TheSandbox();
  const uint8_t selector = data[0];
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const size_t nul = rest.find('\0');
  const std::string_view patterns = rest.substr(0, nul);
  const std::string_view text = nul == std::string_view::npos ? "" : rest.substr(nul + 1);
  const std::string fs = sandbox.handset().fs();

  if ((selector & 1) == 0) {
    WriteHandsetFile(fs + "/Windows/playlist.lst", text);
    const size_t capacity = 1 + (selector >> 1) * 64u;
    const std::string lines = agent::ReadPlaylistFiltered(patterns, capacity);
    if (lines.size() >= capacity) __builtin_trap();
    agent::RemovePlaylistEntries(agent::kMusicCategory, selector & 2 ? 1 : 0, patterns);
  } else {
    (void)agent::IsInstallListWellFormed(text);
    WriteHandsetFile(fs + "/installfiles.tmp", text);
    agent::CommitInstallList(agent::Request{});
  }
  sandbox.CheckJail();
  return 0;
}
