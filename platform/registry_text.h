// The registry as text: the parsed form of registry.reg ("Windows Registry Editor Version 5.00",
// UTF-8) and its writer. A document keeps every line it does not understand (comments, values of
// other types, sections of other roots) and writes it back unchanged; an untouched value keeps
// the line it was written as, so a read-modify-write changes only what it changed. Text values
// are held as UTF-8. Key paths are given without the root, with or without a leading backslash.
// Pure data: no locking, no files; a document belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"
#include "platform/result.h"

namespace platform {

struct RegistryEntry {
  enum class Kind {
    kText,    // "name"="text" or "name"=hex(1):... (raw UTF-16LE bytes, maybe unterminated)
    kNumber,  // "name"=dword:0000000a
    kOther,   // a value of another type: kept, matched by name, never read
    kLine,    // a blank line, a comment, or a line that is not a value
  };
  Kind kind = Kind::kLine;
  std::string name;  // the value name as written; "" for the default value (@)
  std::string text;  // kText written as "...": the text (UTF-8, unescaped)
  // kText written as hex(1): the stored bytes (UTF-16LE, terminator included when stored).
  std::optional<std::string> utf16_bytes;
  uint32_t number = 0;
  // The line(s) as read; empty once the entry changed, so that it is written afresh.
  std::string source;
};

struct RegistrySection {
  std::optional<RegistryRoot> root;  // none: a section this registry does not serve (kept as is)
  std::string key;                   // the path after the root, without leading backslashes
  std::string source;                // the section's header line as read; empty when new
  std::vector<RegistryEntry> entries;
};

class RegistryDocument {
 public:
  // Parses registry.reg text. Lines that cannot be understood are kept as they are; the first
  // such problem is described in *problem ("line 7: ...") and false is returned, but the
  // document is still usable.
  bool Parse(std::string_view text, std::string* problem);

  std::string Serialize() const;

  // The value, or nullptr. When a key or value appears more than once, the last one counts.
  const RegistryEntry* Find(RegistryRoot root, std::string_view key, std::string_view name) const;

  // Each answers true when the document changed.
  bool SetText(RegistryRoot root, std::string_view key, std::string_view name,
               std::string_view utf8_text);
  bool SetNumber(RegistryRoot root, std::string_view key, std::string_view name, uint32_t value);
  bool Delete(RegistryRoot root, std::string_view key, std::string_view name);

  // Whether the key exists, as a section of its own or as the parent of one.
  bool HasKey(RegistryRoot root, std::string_view key) const;
  // The direct subkeys, as first written, each once.
  std::vector<std::string> Subkeys(RegistryRoot root, std::string_view key) const;

  const std::vector<RegistrySection>& sections() const { return sections_; }

 private:
  RegistryEntry* FindMutable(RegistryRoot root, std::string_view key, std::string_view name);
  RegistrySection& SectionFor(RegistryRoot root, std::string_view key);

  std::string header_ = "Windows Registry Editor Version 5.00";
  std::vector<std::string> preamble_;  // lines between the header and the first section
  std::vector<RegistrySection> sections_;
};

// The text of a root as sections name it ("HKEY_LOCAL_MACHINE").
std::string_view RegistryRootName(RegistryRoot root);

// Whether a key path or value name can be stored: no line breaks, no "]" in key paths, no empty
// key segments. Key paths are compared after dropping leading and trailing backslashes.
bool ValidRegistryKey(std::string_view key);
bool ValidRegistryName(std::string_view name);

// Names compare without regard to case (UTF-8 text, folded as decoded UTF-16).
bool SameRegistryName(std::string_view a, std::string_view b);

}  // namespace platform
