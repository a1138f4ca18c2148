#include "handset/wlan/wlan_radio.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/handset_root.h"

namespace handset_wlan {
namespace {

std::atomic<unsigned> g_temp_counter{0};

std::string RadioFile() { return platform::RunDir() + "/wlan-radio"; }

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

RadioRead ReadRadio() {
  try {
    if (platform::HandsetRoot().empty()) return RadioRead::kUnknown;
    int fd = open(RadioFile().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? RadioRead::kOff : RadioRead::kUnknown;
    char text[16] = {};
    ssize_t n;
    do {
      n = read(fd, text, sizeof text - 1);
    } while (n < 0 && errno == EINTR);
    close(fd);
    if (n < 0) return RadioRead::kUnknown;
    std::string_view word(text, static_cast<size_t>(n));
    while (!word.empty() && (word.back() == '\n' || word.back() == '\r' || word.back() == ' '))
      word.remove_suffix(1);
    if (word == "on") return RadioRead::kOn;
    if (word == "off") return RadioRead::kOff;
    return RadioRead::kUnknown;
  } catch (...) {
    return RadioRead::kUnknown;
  }
}

bool WriteRadio(bool on) {
  try {
    if (platform::HandsetRoot().empty() || !platform::EnsureRunDir()) return false;
    const std::string target = RadioFile();
    // snprintf, not std::to_string: the library exports nothing but its entry points.
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".tmp-%ld-%u", static_cast<long>(getpid()),
                  g_temp_counter++);
    const std::string temp = target + suffix;
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, on ? "on\n" : "off\n");
    ok = close(fd) == 0 && ok;
    if (ok && rename(temp.c_str(), target.c_str()) == 0) return true;
    unlink(temp.c_str());
    return false;
  } catch (...) {
    return false;
  }
}

}  // namespace handset_wlan
