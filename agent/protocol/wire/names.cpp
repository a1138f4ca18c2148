/*
 * Derives the lyric and ".mlf" companion names from a content file name by editing a copy of it.
 */
#include "agent/protocol/wire/names.h"

namespace wire {

std::string LyricFileName(std::string_view name) {
  std::string lyric(name);
  if (lyric.size() >= 3) {
    lyric[1] = 'l';
    lyric[2] = 'r';
  }
  return lyric;
}

std::string CompanionFileName(std::string_view name) {
  // With no dot, rfind gives npos and substr keeps the whole name; "a.b.dcf" gives "a.b.mlf".
  std::string companion(name.substr(0, name.rfind('.')));
  companion += ".mlf";
  return companion;
}

}  // namespace wire
