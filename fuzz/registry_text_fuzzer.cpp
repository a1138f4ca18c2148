// The registry text parser on arbitrary text. What it writes back must parse to the same text
// again, and a value set after parsing must read back, as a read-modify-write relies on both.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/registry_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  platform::RegistryDocument document;
  std::string problem;
  document.Parse(text, &problem);
  const std::string written = document.Serialize();

  platform::RegistryDocument again;
  again.Parse(written, &problem);
  if (again.Serialize() != written) {
    std::fprintf(stderr, "fuzz: serialized registry text does not survive a second parse\n");
    __builtin_trap();
  }

  for (const platform::RegistrySection& section : document.sections()) {
    if (!section.root || !platform::ValidRegistryKey(section.key)) continue;
    document.Subkeys(*section.root, section.key);
    for (const platform::RegistryEntry& entry : section.entries) {
      if (entry.kind == platform::RegistryEntry::Kind::kLine) continue;
      document.Find(*section.root, section.key, entry.name);
    }
  }
  const platform::RegistryRoot root = platform::RegistryRoot::kLocalMachine;
  if (document.SetNumber(root, "Fuzz\\Key", "Count", 7)) {
    const platform::RegistryEntry* entry = document.Find(root, "Fuzz\\Key", "Count");
    if (entry == nullptr || entry->number != 7) __builtin_trap();
  }
  return 0;
}
