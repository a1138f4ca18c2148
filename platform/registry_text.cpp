/*
 * Parses and writes the .reg text format. RegistryDocument::Parse splits text into a header, loose
 * preamble lines and sections of entries, each keeping its source line. Serialize writes every
 * kept line back as read and renders only sections and entries whose source is empty. SetText,
 * SetNumber and Delete find entries through case-insensitive key and name matching and clear an
 * entry's source to have it rendered again. Lines the parser cannot understand stay as text-only
 * entries, so a rewrite keeps them while lookups pass them by.
 */
#include "platform/registry_text.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/code_page.h"

namespace platform {
namespace {

constexpr std::string_view kHeader5 = "Windows Registry Editor Version 5.00";
constexpr std::string_view kHeader4 = "REGEDIT4";

struct RootName {
  std::string_view name;
  RegistryRoot root;
};
// Long and short root names are both accepted on input; RegistryRootName writes only the long
// ones.
constexpr std::array<RootName, 6> kRootNames = {{
    {"HKEY_LOCAL_MACHINE", RegistryRoot::kLocalMachine},
    {"HKEY_CURRENT_USER", RegistryRoot::kCurrentUser},
    {"HKEY_CLASSES_ROOT", RegistryRoot::kClassesRoot},
    {"HKLM", RegistryRoot::kLocalMachine},
    {"HKCU", RegistryRoot::kCurrentUser},
    {"HKCR", RegistryRoot::kClassesRoot},
}};

// A carriage return is trimmed only at the end, where a CRLF file leaves it.
std::string_view TrimSpace(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

std::string_view StripBackslashes(std::string_view key) {
  while (!key.empty() && key.front() == '\\') key.remove_prefix(1);
  while (!key.empty() && key.back() == '\\') key.remove_suffix(1);
  return key;
}

// Edge backslashes are dropped first: "\A\B\" gives {"A","B"}, an empty key gives no segments, and
// "A\\B" gives an empty middle segment.
std::vector<std::string_view> KeySegments(std::string_view key) {
  std::vector<std::string_view> segments;
  key = StripBackslashes(key);
  while (!key.empty()) {
    size_t slash = key.find('\\');
    segments.push_back(key.substr(0, slash));
    if (slash == std::string_view::npos) break;
    key.remove_prefix(slash + 1);
  }
  return segments;
}

// Whether `prefix` names `key` itself or one of its ancestors; *depth is its segment count.
bool KeyStartsWith(std::string_view key, std::string_view prefix, size_t* depth) {
  auto k = KeySegments(key), p = KeySegments(prefix);
  if (p.size() > k.size()) return false;
  for (size_t i = 0; i < p.size(); ++i) {
    if (!SameRegistryName(k[i], p[i])) return false;
  }
  *depth = p.size();
  return true;
}

// Equal segment counts plus a full prefix match mean the same key, ignoring case and edge
// backslashes.
bool SameKey(std::string_view a, std::string_view b) {
  size_t depth = 0;
  return KeySegments(a).size() == KeySegments(b).size() && KeyStartsWith(a, b, &depth);
}

bool IsAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return (c & 0x80) == 0; });
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool BlankLine(const RegistryEntry& e) {
  return e.kind == RegistryEntry::Kind::kLine && TrimSpace(e.source).empty();
}

// Reads a quoted string starting at s[*pos] == '"'; \\ and \" are the escapes (any other
// backslash stands for itself, as hand-written paths expect).
bool ReadQuoted(std::string_view s, size_t* pos, std::string* out) {
  out->clear();
  size_t i = *pos + 1;
  while (i < s.size()) {
    char c = s[i];
    if (c == '"') {
      *pos = i + 1;
      return true;
    }
    if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) {
      out->push_back(s[i + 1]);
      i += 2;
      continue;
    }
    out->push_back(c);
    ++i;
  }
  return false;
}

std::string Quote(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = AsciiLower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// "41,00,42,00" with optional blanks and line continuations.
bool ParseHexBytes(std::string_view s, std::string* bytes) {
  bytes->clear();
  std::string digits;
  for (char c : s) {
    if (c == ',' || c == ' ' || c == '\t' || c == '\\' || c == '\r' || c == '\n') {
      if (c == ',' && digits.empty()) return false;
      if (!digits.empty()) {
        if (digits.size() != 2) return false;
        bytes->push_back(static_cast<char>(HexDigit(digits[0]) * 16 + HexDigit(digits[1])));
        digits.clear();
      }
      continue;
    }
    if (HexDigit(c) < 0) return false;
    digits.push_back(c);
  }
  if (!digits.empty()) {
    if (digits.size() != 2) return false;
    bytes->push_back(static_cast<char>(HexDigit(digits[0]) * 16 + HexDigit(digits[1])));
  }
  return true;
}

bool ParseDword(std::string_view s, uint32_t* value) {
  // At most eight digits, so the value cannot overflow: ffffffff is the largest.
  if (s.empty() || s.size() > 8) return false;
  uint32_t v = 0;
  for (char c : s) {
    int d = HexDigit(c);
    if (d < 0) return false;
    v = v * 16 + static_cast<uint32_t>(d);
  }
  *value = v;
  return true;
}

bool StartsWithIgnoringCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (AsciiLower(s[i]) != AsciiLower(prefix[i])) return false;
  }
  return true;
}

// Parses one value line (with its continuation lines joined by '\n'). Returns an empty string
// on success, else the problem.
std::string ParseValue(std::string_view line, RegistryEntry* e) {
  std::string_view s = TrimSpace(line);
  size_t pos = 0;
  if (s[0] == '@') {
    e->name.clear();
    pos = 1;
  } else if (!ReadQuoted(s, &pos, &e->name)) {
    return "the value name has no closing quote";
  }
  while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t')) ++pos;
  if (pos >= s.size() || s[pos] != '=') return "expected = after the value name";
  std::string_view data = TrimSpace(s.substr(pos + 1));
  if (!data.empty() && data[0] == '"') {
    size_t end = 0;
    // Anything after the closing quote also fails here.
    if (!ReadQuoted(data, &end, &e->text) || !TrimSpace(data.substr(end)).empty()) {
      return "the text value has no closing quote";
    }
    e->kind = RegistryEntry::Kind::kText;
    return {};
  }
  if (StartsWithIgnoringCase(data, "dword:")) {
    if (!ParseDword(TrimSpace(data.substr(6)), &e->number)) {
      return "a dword value needs one to eight hex digits";
    }
    e->kind = RegistryEntry::Kind::kNumber;
    return {};
  }
  // Checked before the generic hex test below, which would otherwise take hex(1) values as kOther.
  if (StartsWithIgnoringCase(data, "hex(1):")) {
    std::string bytes;
    if (!ParseHexBytes(data.substr(7), &bytes)) return "malformed hex bytes";
    // Only the raw bytes are set; RenderEntry writes them back unchanged while they are present.
    e->utf16_bytes = std::move(bytes);
    e->kind = RegistryEntry::Kind::kText;
    return {};
  }
  // A "-" deletion mark and the other hex types are kept as kOther: found by name but neither text
  // nor number.
  if (data == "-" || StartsWithIgnoringCase(data, "hex")) {
    e->kind = RegistryEntry::Kind::kOther;
    return {};
  }
  return "unknown value type";
}

std::string RenderEntry(const RegistryEntry& e) {
  std::string name = e.name.empty() ? std::string("@") : Quote(e.name);
  if (e.kind == RegistryEntry::Kind::kNumber) {
    char hex[16];
    // E.g. 4 renders as dword:00000004, in lower-case hex.
    std::snprintf(hex, sizeof hex, "%08x", e.number);
    return name + "=dword:" + hex;
  }
  // Line breaks and other control characters cannot stand inside quotes: such text goes as the
  // UTF-16LE bytes of the string type, terminator included.
  std::string bytes;
  if (e.utf16_bytes) {
    bytes = *e.utf16_bytes;
  } else if (std::any_of(e.text.begin(), e.text.end(),
                         [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
    // E.g. "a\nb" renders as 61,00,0a,00,62,00,00,00. When conversion fails, only the terminator
    // 00,00 is written.
    std::u16string units;
    if (Utf8ToUtf16(e.text, &units) != Result::kOk) units.clear();
    for (char16_t u : units) {
      bytes.push_back(static_cast<char>(u & 0xFF));
      bytes.push_back(static_cast<char>(u >> 8));
    }
    bytes.append(2, '\0');
  } else {
    return name + "=" + Quote(e.text);
  }
  std::string out = name + "=hex(1):";
  for (size_t i = 0; i < bytes.size(); ++i) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(bytes[i]));
    if (i > 0) out.push_back(',');
    out += hex;
  }
  return out;
}

}  // namespace

std::string_view RegistryRootName(RegistryRoot root) {
  switch (root) {
    case RegistryRoot::kLocalMachine:
      return "HKEY_LOCAL_MACHINE";
    case RegistryRoot::kCurrentUser:
      return "HKEY_CURRENT_USER";
    case RegistryRoot::kClassesRoot:
      return "HKEY_CLASSES_ROOT";
  }
  // Reached only by a value outside the listed roots.
  return "HKEY_LOCAL_MACHINE";
}

bool ParseRegistryRoot(std::string_view text, RegistryRoot* root) {
  for (const RootName& r : kRootNames) {
    // The whole text must match, ignoring case: hklm is accepted, HKLMX is not.
    if (text.size() == r.name.size() && StartsWithIgnoringCase(text, r.name)) {
      *root = r.root;
      return true;
    }
  }
  return false;
}

// E.g. "\HKLM\Software\X" gives kLocalMachine and Software\X; a bare root gives an empty key,
// which is valid.
bool ParseRegistryPath(std::string_view path, RegistryRoot* root, std::string* key) {
  path = StripBackslashes(path);
  size_t slash = path.find('\\');
  if (!ParseRegistryRoot(path.substr(0, slash), root)) return false;
  *key = slash == std::string_view::npos ? std::string() : std::string(path.substr(slash + 1));
  return ValidRegistryKey(*key);
}

bool ValidRegistryKey(std::string_view key) {
  key = StripBackslashes(key);
  // CR, LF or ] would break the [key] line, and a doubled backslash would make an empty segment;
  // edge backslashes are stripped first and allowed.
  if (key.find_first_of("\r\n]") != std::string_view::npos) return false;
  return key.find("\\\\") == std::string_view::npos;
}

bool ValidRegistryName(std::string_view name) {
  return name.find_first_of("\r\n") == std::string_view::npos;
}

bool SameRegistryName(std::string_view a, std::string_view b) {
  if (IsAscii(a) && IsAscii(b)) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
  }
  std::u16string wa, wb;
  // Names that are not valid UTF-8 are compared byte for byte.
  if (Utf8ToUtf16(a, &wa) != Result::kOk || Utf8ToUtf16(b, &wb) != Result::kOk) return a == b;
  return SameNameIgnoringCase(wa, wb);
}

bool RegistryDocument::Parse(std::string_view text, std::string* problem) {
  *this = RegistryDocument{};
  std::string converted;
  if (text.size() >= 2 && static_cast<unsigned char>(text[0]) == 0xFF &&
      static_cast<unsigned char>(text[1]) == 0xFE) {
    // Saved by an editor as UTF-16LE: read it as such; it is written back as UTF-8.
    std::u16string units;
    // An odd trailing byte is dropped. If conversion fails, the original bytes, byte-order mark
    // included, are parsed and the header check reports the problem.
    for (size_t i = 2; i + 1 < text.size(); i += 2) {
      units.push_back(static_cast<char16_t>(static_cast<unsigned char>(text[i]) |
                                            (static_cast<unsigned char>(text[i + 1]) << 8)));
    }
    if (Utf16ToUtf8(units, &converted) == Result::kOk) text = converted;
  }
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);

  std::vector<std::string_view> lines;
  // A final line without a line feed is kept; a text ending in a line feed adds no empty last
  // line.
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    // Every carriage return before the line feed goes: one kept in a line would be read as the
    // line's end on the next parse, so a rewrite would change the line a second time.
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }

  std::string first_problem;
  auto note = [&](size_t line_index, const std::string& what) {
    if (first_problem.empty())
      first_problem = "line " + std::to_string(line_index + 1) + ": " + what;
  };

  size_t i = 0;
  while (i < lines.size() && TrimSpace(lines[i]).empty()) ++i;
  if (i < lines.size()) {
    std::string_view h = TrimSpace(lines[i]);
    if (h == kHeader5 || h == kHeader4) {
      header_ = std::string(h);
      ++i;
    } else {
      note(i, "expected the header \"Windows Registry Editor Version 5.00\"");
    }
  }

  for (; i < lines.size(); ++i) {
    std::string_view t = TrimSpace(lines[i]);
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
      RegistrySection section;
      section.source = std::string(lines[i]);
      std::string_view path = t.substr(1, t.size() - 2);
      std::string_view root_text = path.substr(0, path.find('\\'));
      RegistryRoot root;
      // An unknown root, or a [-...] deletion line, leaves the section with no root, so no lookup
      // ever matches it; its line is still kept. An unrecognised HKEY_ root, and a [-...] line,
      // are kept without a problem being noted.
      if (ParseRegistryRoot(root_text, &root)) {
        section.root = root;
        section.key = std::string(StripBackslashes(path.substr(root_text.size())));
      } else if (!path.starts_with("-") && !StartsWithIgnoringCase(root_text, "HKEY_")) {
        note(i, "unknown registry root \"" + std::string(root_text) + "\"");
      }
      sections_.push_back(std::move(section));
      continue;
    }
    RegistryEntry entry;
    entry.source = std::string(lines[i]);
    if (!t.empty() && (t[0] == '"' || t[0] == '@')) {
      // Values of the hex types continue over lines that end in a backslash.
      std::string joined(lines[i]);
      // Only hex values continue; a text value ending in a backslash is read as one line. The
      // joined source keeps its line feeds, so it is written back as the original lines.
      while (TrimSpace(joined).ends_with("\\") && i + 1 < lines.size() &&
             TrimSpace(joined).find("=hex") != std::string_view::npos) {
        ++i;
        joined += "\n";
        joined += lines[i];
      }
      entry.source = joined;
      std::string what = ParseValue(joined, &entry);
      if (!what.empty()) {
        // The failed entry becomes a fresh one holding only its source, so Serialize writes it
        // back unchanged.
        entry = RegistryEntry{};
        entry.source = joined;
        note(i, what);
      } else if (sections_.empty()) {
        entry.kind = RegistryEntry::Kind::kLine;
        note(i, "a value before the first [key] line");
      }
    } else if (!t.empty() && t[0] != ';' && t[0] != '#') {
      note(i, "not a value, a [key] line or a comment");
    }
    // Lines before the first section keep only their text.
    if (sections_.empty()) {
      preamble_.push_back(entry.source);
    } else {
      sections_.back().entries.push_back(std::move(entry));
    }
  }
  // Answers true only when no problem was noted; *problem gets the first.
  if (problem != nullptr) *problem = first_problem;
  return first_problem.empty();
}

std::string RegistryDocument::Serialize() const {
  std::string out = header_ + "\n";
  for (const std::string& line : preamble_) out += line + "\n";
  for (size_t s = 0; s < sections_.size(); ++s) {
    const RegistrySection& section = sections_[s];
    if (section.source.empty()) {
      // A new section gets a blank line before it unless the line before is already blank, e.g.
      // "\n[HKEY_LOCAL_MACHINE\Buf]\n" after a section ending in a value.
      bool after_blank =
          s == 0 ? (!preamble_.empty() && TrimSpace(preamble_.back()).empty())
                 : (sections_[s - 1].entries.empty() ? false
                                                     : BlankLine(sections_[s - 1].entries.back()));
      if (!after_blank) out += "\n";
      out += "[" + std::string(RegistryRootName(*section.root));
      if (!section.key.empty()) out += "\\" + section.key;
      out += "]\n";
    } else {
      out += section.source + "\n";
    }
    for (const RegistryEntry& e : section.entries) {
      // Set and new entries have an empty source, so they are rendered; every other entry is
      // written as read.
      bool as_read = e.kind == RegistryEntry::Kind::kLine || !e.source.empty();
      out += (as_read ? e.source : RenderEntry(e)) + "\n";
    }
  }
  return out;
}

const RegistryEntry* RegistryDocument::Find(RegistryRoot root, std::string_view key,
                                            std::string_view name) const {
  // FindMutable changes nothing, so casting away const is only a way to share the search.
  return const_cast<RegistryDocument*>(this)->FindMutable(root, key, name);
}

RegistryEntry* RegistryDocument::FindMutable(RegistryRoot root, std::string_view key,
                                             std::string_view name) {
  if (name == "@") name = {};
  RegistryEntry* found = nullptr;
  // All sections with the key are searched and the last match wins, so a later duplicate line
  // overrides an earlier one, as in a file that repeats a [key] section.
  for (RegistrySection& section : sections_) {
    if (section.root != root || !SameKey(section.key, key)) continue;
    for (RegistryEntry& e : section.entries) {
      if (e.kind != RegistryEntry::Kind::kLine && SameRegistryName(e.name, name)) found = &e;
    }
  }
  return found;
}

RegistrySection& RegistryDocument::SectionFor(RegistryRoot root, std::string_view key) {
  RegistrySection* found = nullptr;
  for (RegistrySection& section : sections_) {
    // The last matching section takes new values; with none, a new section is appended at the end
    // with an empty source, so Serialize renders its [key] line.
    if (section.root == root && SameKey(section.key, key)) found = &section;
  }
  if (found != nullptr) return *found;
  RegistrySection section;
  section.root = root;
  section.key = std::string(StripBackslashes(key));
  sections_.push_back(std::move(section));
  return sections_.back();
}

bool RegistryDocument::SetText(RegistryRoot root, std::string_view key, std::string_view name,
                               std::string_view utf8_text) {
  if (name == "@") name = {};
  if (RegistryEntry* e = FindMutable(root, key, name)) {
    // An unchanged value answers false, so UpdateRegistryFile skips the write. A hex(1) value is
    // always rewritten, as quoted text if it has no control characters.
    if (e->kind == RegistryEntry::Kind::kText && !e->utf16_bytes && e->text == utf8_text) {
      return false;
    }
    e->kind = RegistryEntry::Kind::kText;
    e->text = std::string(utf8_text);
    e->utf16_bytes.reset();
    // Clearing the source makes Serialize render the new value instead of the old line.
    e->source.clear();
    return true;
  }
  RegistryEntry e;
  e.kind = RegistryEntry::Kind::kText;
  e.name = std::string(name);
  e.text = std::string(utf8_text);
  auto& entries = SectionFor(root, key).entries;
  // Inserted before the section's trailing blank lines, e.g. [A, B, blank] becomes [A, B, new,
  // blank], so the blank line still separates the next section.
  auto last = std::find_if(entries.rbegin(), entries.rend(),
                           [](const RegistryEntry& x) { return !BlankLine(x); });
  entries.insert(last.base(), std::move(e));
  return true;
}

bool RegistryDocument::SetNumber(RegistryRoot root, std::string_view key, std::string_view name,
                                 uint32_t value) {
  if (name == "@") name = {};
  if (RegistryEntry* e = FindMutable(root, key, name)) {
    if (e->kind == RegistryEntry::Kind::kNumber && e->number == value) return false;
    e->kind = RegistryEntry::Kind::kNumber;
    e->number = value;
    // The text is cleared so a stale string cannot linger on the entry.
    e->text.clear();
    e->utf16_bytes.reset();
    e->source.clear();
    return true;
  }
  RegistryEntry e;
  e.kind = RegistryEntry::Kind::kNumber;
  e.name = std::string(name);
  e.number = value;
  auto& entries = SectionFor(root, key).entries;
  auto last = std::find_if(entries.rbegin(), entries.rend(),
                           [](const RegistryEntry& x) { return !BlankLine(x); });
  entries.insert(last.base(), std::move(e));
  return true;
}

bool RegistryDocument::Delete(RegistryRoot root, std::string_view key, std::string_view name) {
  if (name == "@") name = {};
  bool changed = false;
  // Every matching entry in every section with the key is removed; comments and unparsed lines
  // never match. Sections left empty are kept.
  for (RegistrySection& section : sections_) {
    if (section.root != root || !SameKey(section.key, key)) continue;
    auto gone =
        std::remove_if(section.entries.begin(), section.entries.end(), [&](const RegistryEntry& e) {
          return e.kind != RegistryEntry::Kind::kLine && SameRegistryName(e.name, name);
        });
    changed = changed || gone != section.entries.end();
    section.entries.erase(gone, section.entries.end());
  }
  return changed;
}

bool RegistryDocument::HasKey(RegistryRoot root, std::string_view key) const {
  // The root itself always exists. Otherwise a key exists when any section is that key or lies
  // below it, even with no section of its own.
  if (KeySegments(key).empty()) return true;
  size_t depth = 0;
  return std::any_of(sections_.begin(), sections_.end(), [&](const RegistrySection& s) {
    return s.root == root && KeyStartsWith(s.key, key, &depth);
  });
}

// Example: key Test\Listed with section Test\Listed\02 gives depth 2 and child 02. Children come
// in file order, duplicates differing only in case are dropped, and the first spelling is kept.
std::vector<std::string> RegistryDocument::Subkeys(RegistryRoot root, std::string_view key) const {
  std::vector<std::string> names;
  for (const RegistrySection& s : sections_) {
    size_t depth = 0;
    if (s.root != root || !KeyStartsWith(s.key, key, &depth)) continue;
    auto segments = KeySegments(s.key);
    if (segments.size() <= depth) continue;
    std::string_view child = segments[depth];
    bool seen = std::any_of(names.begin(), names.end(),
                            [&](const std::string& n) { return SameRegistryName(n, child); });
    if (!seen) names.emplace_back(child);
  }
  return names;
}

}  // namespace platform
