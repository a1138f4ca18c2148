/*
 * Turns a line into a command by case-insensitive comparison with a fixed table, and builds the
 * modem's answer bytes for it under the test settings. The answer goes through the settings in
 * turn: silent gives nothing, and garbage gives only noise. Otherwise the tagged value is built,
 * the OK is appended or held back for a late send, the whole is lower-cased if asked, and flood
 * noise is put in front.
 */
#include "handset/modem/modem_reply.h"

#include <cstdio>

#include "platform/text_trim.h"

namespace handset {
namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

std::string NetworkTime(const ModemSettings& settings, const std::tm& now) {
  // Any setting other than "now" goes out as it stands, unchecked.
  if (settings.time != "now") return settings.time;
  char text[32];
  // tm_year counts from 1900 and tm_mon from 0, hence the offsets; the result is fourteen digits,
  // year first.
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", now.tm_year + 1900, now.tm_mon + 1,
                now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec);
  return text;
}

// `size` bytes of noise from a small generator: line ends, letters, control and high bytes, but
// never an "O" or "o", so that no "OK" can appear in it.
std::string Noise(unsigned sequence, size_t size = 48) {
  std::string noise;
  // Seeded from the sequence, so the same sequence always gives the same noise.
  uint32_t x = 0x9E3779B9u ^ (sequence * 2654435761u);
  for (size_t i = 0; i < size; ++i) {
    x = x * 1664525u + 1013904223u;
    char c = static_cast<char>(x >> 24);
    if (c == 'O' || c == 'o') c = '#';
    noise += c;
  }
  return noise;
}

}  // namespace

ModemCommand RecogniseModemCommand(std::string_view line) {
  line = platform::TrimBlanks(line);
  struct Known {
    std::string_view text;
    ModemCommand command;
  };
  static constexpr Known kKnown[] = {{"AT*QRV*DIAL", ModemCommand::kDial},
                                     {"AT*QRV*LOCATION", ModemCommand::kLocation},
                                     {"AT*QRV*LEVEL=0", ModemCommand::kLevel},
                                     {"AT*QRV*PING", ModemCommand::kPing},
                                     {"AT", ModemCommand::kAttention}};
  // Whole-line comparison, so "AT" matches only a bare AT and never the longer commands.
  for (const Known& k : kKnown) {
    if (SameIgnoringCase(line, k.text)) return k.command;
  }
  return ModemCommand::kUnknown;
}

ModemAnswer AnswerModemCommand(ModemCommand command, const ModemSettings& s, const std::tm& now,
                               unsigned sequence) {
  ModemAnswer answer;
  if (s.silent) return answer;
  if (s.garbage) {
    answer.value = Noise(sequence);
    return answer;
  }
  const std::string ok = "\r\nOK\r\n";
  switch (command) {
    case ModemCommand::kDial:
      answer.value = "\r\n*QRV*DIAL: " + s.subscriber + "\r\n";
      break;
    case ModemCommand::kLocation:
      answer.value = "\r\n*QRV*LOCATION: " + std::to_string(s.sid) + "," + std::to_string(s.nid) +
                     "," + std::to_string(s.reg_zone) + "," + std::to_string(s.base_id) + "," +
                     std::to_string(s.pilot_pn) + (s.no_cr_after_pilot_pn ? "\n" : "\r\n");
      break;
    case ModemCommand::kLevel:
      answer.value = "\r\n*QRV*LEVEL: 1," + std::to_string(s.level) + ",-6\r\n";
      break;
    case ModemCommand::kPing:
      answer.value = std::string("\r\n*QRV*PONG: 0") + (s.no_comma_after_time_tag ? " " : ",") +
                     NetworkTime(s, now) + "\r\n";
      break;
    case ModemCommand::kAttention:
      break;
    case ModemCommand::kUnknown:
      answer.value = "\r\nERROR\r\n";
      // ERROR returns at once, with no OK, no lower-casing and no flood.
      return answer;
  }
  answer.ok = ok;
  // With no delay the OK joins the value and ok is left empty, so the answer goes out in one part.
  if (s.late_ok_ms == 0) {
    answer.value += answer.ok;
    answer.ok.clear();
  }
  if (s.lower_case) {
    for (char& c : answer.value) c = Lower(c);
    for (char& c : answer.ok) c = Lower(c);
  }
  if (s.flood_bytes > 0) answer.value.insert(0, Noise(sequence, s.flood_bytes));
  return answer;
}

}  // namespace handset
