/*
 * Keeps the WLAN radio state as one word in the wlan-radio file under the run directory. ReadRadio
 * opens and reads the file on every call, and WriteRadio replaces it whole. Both need a handset
 * root. Both catch any exception and turn it into kUnknown or false.
 */
#include "handset/wlan/wlan_radio.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/handset_root.h"
#include "platform/replace_file.h"

namespace handset_wlan {
namespace {

std::string RadioFile() { return platform::RunDir() + "/wlan-radio"; }

}  // namespace

RadioRead ReadRadio() {
  try {
    if (platform::HandsetRoot().empty()) return RadioRead::kUnknown;
    int fd = open(RadioFile().c_str(), O_RDONLY | O_CLOEXEC);
    // A missing file is off, the state after power-up. Any other open error makes the state
    // unknown.
    if (fd < 0) return errno == ENOENT ? RadioRead::kOff : RadioRead::kUnknown;
    char text[16] = {};
    ssize_t n;
    do {
      // At most 15 bytes are read, with a retry when a signal interrupts the read. A longer file
      // is cut, so it matches neither word.
      n = read(fd, text, sizeof text - 1);
    } while (n < 0 && errno == EINTR);
    close(fd);
    if (n < 0) return RadioRead::kUnknown;
    std::string_view word(text, static_cast<size_t>(n));
    // Trailing newline, carriage return and blanks are stripped, so "on\n" as written below reads
    // as "on".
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
    // The run folder is created first, because a fresh handset may not have one.
    if (platform::HandsetRoot().empty() || !platform::EnsureRunDir()) return false;
    return platform::Ok(platform::ReplaceFileText(RadioFile(), on ? "on\n" : "off\n"));
  } catch (...) {
    return false;
  }
}

}  // namespace handset_wlan
