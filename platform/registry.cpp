/*
 * Implements the registry calls over a parsed RegistryDocument. Each read validates the key and
 * name, loads registry.reg into a document local to the call and looks the entry up there. Each
 * write passes a change callback to UpdateRegistryFile. Text entries hold either UTF-8 or raw
 * UTF-16LE bytes from hex form; StoredUnits turns both into units that each reader then shapes.
 */
#include "platform/registry.h"

#include <algorithm>
#include <cstring>

#include "platform/code_page.h"
#include "platform/handset_root.h"
#include "platform/registry_file.h"
#include "platform/registry_text.h"

namespace platform {
namespace {

// The stored bytes of a text value, as UTF-16 units: the text and its terminator, or for a value
// written in hex form exactly the units stored (an odd last byte is dropped).
Result StoredUnits(const RegistryEntry& e, std::u16string* units) {
  if (e.utf16_bytes) {
    const std::string& b = *e.utf16_bytes;
    units->clear();
    // Bytes pair up little-endian: 0x41 0x00 0x42 gives the single unit u'A'. The odd 0x42 is
    // dropped, and no terminator is added.
    for (size_t i = 0; i + 1 < b.size(); i += 2) {
      units->push_back(static_cast<char16_t>(static_cast<unsigned char>(b[i]) |
                                             (static_cast<unsigned char>(b[i + 1]) << 8)));
    }
    return Result::kOk;
  }
  Result r = Utf8ToUtf16(e.text, units);
  if (r != Result::kOk) return Result::kInvalid;
  // UTF-8 text gets a terminator appended, so its units match the stored size that callers count.
  units->push_back(u'\0');
  return Result::kOk;
}

Result FindValue(RegistryRoot root, std::string_view key, std::string_view name,
                 RegistryDocument* doc, const RegistryEntry** entry) {
  // Names are checked before the file is read, so a bad key gives kInvalid even on a handset
  // without registry.reg.
  if (!ValidRegistryKey(key) || !ValidRegistryName(name)) return Result::kInvalid;
  Result r = LoadRegistryFile(HandsetRoot(), doc);
  if (r != Result::kOk) return r;
  *entry = doc->Find(root, key, name);
  // *entry points into *doc, so it is valid only while the caller's document lives.
  return *entry != nullptr ? Result::kOk : Result::kNotFound;
}

Result Update(std::string_view key, std::string_view name,
              const std::function<bool(RegistryDocument&)>& change) {
  if (!ValidRegistryKey(key) || !ValidRegistryName(name)) return Result::kInvalid;
  return UpdateRegistryFile(HandsetRoot(), change);
}

}  // namespace

Result ReadRegistryText(RegistryRoot root, std::string_view key, std::string_view name,
                        char16_t* buffer, size_t byte_capacity, size_t* units_read) {
  const size_t capacity = byte_capacity / 2;
  // A byte_capacity of 0 or 1 leaves no unit. An odd count drops its last byte, so 7 bytes give 3
  // units.
  if (buffer == nullptr || capacity == 0) return Result::kInvalid;
  RegistryDocument doc;
  const RegistryEntry* e = nullptr;
  Result r = FindValue(root, key, name, &doc, &e);
  if (r != Result::kOk) return r;
  if (e->kind != RegistryEntry::Kind::kText) return Result::kInvalid;
  std::u16string units;
  r = StoredUnits(*e, &units);
  if (r != Result::kOk) return r;
  // The size compared is what is stored: a hex-form value's raw bytes, odd byte included, or the
  // text's units plus terminator times two.
  const size_t stored_bytes = e->utf16_bytes ? e->utf16_bytes->size() : units.size() * 2;
  if (stored_bytes > byte_capacity) return Result::kTooLong;
  // The terminator goes right after what was stored (its own terminator not counted); a stored
  // run without one that fills the whole buffer gives up its last unit to it.
  size_t length = units.size();
  if (length > 0 && units[length - 1] == u'\0') --length;
  // With a 6-byte buffer, "21" is stored as 6 bytes, drops its terminator to length 2 and copies
  // both units. A 6-byte hex value without a terminator gives length 3, clipped to 2 so the NUL
  // fits.
  length = std::min(length, capacity - 1);
  std::copy_n(units.begin(), length, buffer);
  buffer[length] = u'\0';
  if (units_read != nullptr) *units_read = length;
  return Result::kOk;
}

Result ReadRegistryText(RegistryRoot root, std::string_view key, std::string_view name,
                        std::u16string* text) {
  RegistryDocument doc;
  const RegistryEntry* e = nullptr;
  Result r = FindValue(root, key, name, &doc, &e);
  if (r != Result::kOk) return r;
  if (e->kind != RegistryEntry::Kind::kText) return Result::kInvalid;
  r = StoredUnits(*e, text);
  if (r != Result::kOk) return r;
  // Only one trailing NUL is removed; a hex-form value without one comes back whole.
  if (!text->empty() && text->back() == u'\0') text->pop_back();
  return Result::kOk;
}

Result ReadRegistryNumber(RegistryRoot root, std::string_view key, std::string_view name,
                          uint32_t* value) {
  RegistryDocument doc;
  const RegistryEntry* e = nullptr;
  Result r = FindValue(root, key, name, &doc, &e);
  if (r != Result::kOk) return r;
  if (e->kind != RegistryEntry::Kind::kNumber) return Result::kInvalid;
  *value = e->number;
  return Result::kOk;
}

Result ReadRegistryBytes(RegistryRoot root, std::string_view key, std::string_view name,
                         std::string* bytes) {
  RegistryDocument doc;
  const RegistryEntry* e = nullptr;
  Result r = FindValue(root, key, name, &doc, &e);
  if (r != Result::kOk) return r;
  if (e->kind == RegistryEntry::Kind::kNumber) {
    bytes->clear();
    for (int shift = 0; shift < 32; shift += 8) {
      // Little-endian: 0x12345678 gives the bytes 0x78 0x56 0x34 0x12.
      bytes->push_back(static_cast<char>((e->number >> shift) & 0xFF));
    }
    return Result::kOk;
  }
  if (e->kind != RegistryEntry::Kind::kText) return Result::kInvalid;
  // Hex-form bytes come back exactly as stored, odd length included.
  if (e->utf16_bytes) {
    *bytes = *e->utf16_bytes;
    return Result::kOk;
  }
  std::u16string units;
  r = StoredUnits(*e, &units);
  if (r != Result::kOk) return r;
  bytes->clear();
  // The units include the terminator, so "A" gives 0x41 0x00 0x00 0x00.
  for (char16_t unit : units) {
    bytes->push_back(static_cast<char>(unit & 0xFF));
    bytes->push_back(static_cast<char>(unit >> 8));
  }
  return Result::kOk;
}

Result WriteRegistryText(RegistryRoot root, std::string_view key, std::string_view name,
                         std::u16string_view text) {
  std::string utf8;
  // Conversion happens before Update, so text that cannot convert never reaches
  // UpdateRegistryFile. The lambda runs within the call, so capturing utf8 by reference holds.
  if (Utf16ToUtf8(text, &utf8) != Result::kOk) return Result::kInvalid;
  return Update(key, name,
                [&](RegistryDocument& doc) { return doc.SetText(root, key, name, utf8); });
}

Result WriteRegistryNumber(RegistryRoot root, std::string_view key, std::string_view name,
                           uint32_t value) {
  return Update(key, name,
                [&](RegistryDocument& doc) { return doc.SetNumber(root, key, name, value); });
}

Result DeleteRegistryValue(RegistryRoot root, std::string_view key, std::string_view name) {
  bool deleted = false;
  Result r = Update(key, name, [&](RegistryDocument& doc) {
    // deleted carries out of the callback whether the value existed. The same bool is also handed
    // back to UpdateRegistryFile.
    deleted = doc.Delete(root, key, name);
    return deleted;
  });
  if (r != Result::kOk) return r;
  return deleted ? Result::kOk : Result::kNotFound;
}

Result CheckRegistryFile(std::string* problem) {
  RegistryDocument doc;
  // Cleared first so it stays empty unless LoadRegistryFile fills it; problem must not be null.
  problem->clear();
  return LoadRegistryFile(HandsetRoot(), &doc, problem);
}

Result ListRegistrySubkeys(RegistryRoot root, std::string_view key,
                           std::vector<std::string>* names) {
  if (!ValidRegistryKey(key)) return Result::kInvalid;
  RegistryDocument doc;
  Result r = LoadRegistryFile(HandsetRoot(), &doc);
  if (r != Result::kOk) return r;
  // HasKey separates a missing key, which gives kNotFound, from an existing key without subkeys,
  // which gives an empty list.
  if (!doc.HasKey(root, key)) return Result::kNotFound;
  *names = doc.Subkeys(root, key);
  return Result::kOk;
}

}  // namespace platform
