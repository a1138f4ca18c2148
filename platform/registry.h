// The handset registry, kept as text in HANDSET_ROOT/registry.reg ("Windows Registry Editor
// Version 5.00" format, UTF-8). Every call is one locked read-modify-write of that file: an
// advisory flock on run/registry.lock plus a mutex inside the process; a change is written beside
// the file, flushed and renamed over it. Keys are opened, used once and closed inside each call.
// Key paths are UTF-8 ("\HARDWARE" and "HARDWARE" name the same key); key and value names match
// without regard to case and keep the case they were written with. "" or "@" names the default
// value. Safe to call from any thread of any process of the handset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace platform {

enum class RegistryRoot { kLocalMachine, kCurrentUser, kClassesRoot };

// Reads a text value into `buffer`, which holds `byte_capacity` bytes (byte_capacity / 2 UTF-16
// units). A text value is stored with its terminator, so a value of n units needs (n + 1) * 2
// bytes: "21" fits a 6-byte buffer, "210" does not. A value whose stored bytes need more room
// than that counts as not read (kTooLong, nothing written). Stored bytes that exactly fill the
// buffer without a terminator of their own (a value written in hex(1) form) are cut by one unit
// so that the terminator fits. On success a NUL unit follows the units read; *units_read
// (optional) is the count without it. A number value read as text is kInvalid; a missing key or
// value, or a handset without registry.reg, is kNotFound; a buffer of less than 2 bytes kInvalid.
Result ReadRegistryText(RegistryRoot root, std::string_view key, std::string_view name,
                        char16_t* buffer, size_t byte_capacity, size_t* units_read = nullptr);

// Reads a text value of any length (tools).
Result ReadRegistryText(RegistryRoot root, std::string_view key, std::string_view name,
                        std::u16string* text);

// Reads a 32-bit number value (dword). A text value is kInvalid.
Result ReadRegistryNumber(RegistryRoot root, std::string_view key, std::string_view name,
                          uint32_t* value);

// The stored bytes of a value, whatever its type, for readers that do not check types (the
// handset libraries): a text value is its UTF-16LE units and the terminator stored with them (a
// value written in hex(1) form: exactly the bytes written); a number is its 4 bytes,
// little-endian. So a number read as text gives two units (low half first), and a text read as a
// number gives its first bytes. kNotFound for a missing key or value, kInvalid for a value of
// another type (binary and the like are kept but never read).
Result ReadRegistryBytes(RegistryRoot root, std::string_view key, std::string_view name,
                         std::string* bytes);

// Write a value, creating the key (and its parents) on the way, and registry.reg if it is
// missing. Writing what is already stored leaves the file untouched. Text holding line breaks or
// other control characters is stored in hex(1) form; unpaired surrogates are kInvalid.
Result WriteRegistryText(RegistryRoot root, std::string_view key, std::string_view name,
                         std::u16string_view text);
Result WriteRegistryNumber(RegistryRoot root, std::string_view key, std::string_view name,
                           uint32_t value);

// kNotFound when there was no such value. The key stays, empty.
Result DeleteRegistryValue(RegistryRoot root, std::string_view key, std::string_view name);

// The names of the direct subkeys of a key, as first written, in the order of the file;
// kNotFound for a key that does not exist.
Result ListRegistrySubkeys(RegistryRoot root, std::string_view key,
                           std::vector<std::string>* names);

// For tools that show a handset: reads registry.reg as every reader does and tells in *problem
// the first line the readers pass over ("line 7: ...", empty when there is none). kNotFound when
// the file is missing (every value then reads as missing).
Result CheckRegistryFile(std::string* problem);

// Parses "HKEY_LOCAL_MACHINE" (also HKLM, HKCU, HKCR and the long names) into a root.
bool ParseRegistryRoot(std::string_view text, RegistryRoot* root);

// Splits "HKEY_LOCAL_MACHINE\HARDWARE" (or "HKLM\HARDWARE") into its root and key path.
bool ParseRegistryPath(std::string_view path, RegistryRoot* root, std::string* key);

// A change notification on one number value: `on_change` runs on a watcher thread of this
// process within 200 ms of any process changing the file, whenever (old XOR new) & mask is
// non-zero (a value appearing or disappearing counts as a change from or to 0; so does a text
// value). Several changes within one poll may arrive as one. The callback may read or write the
// registry and may destroy its own watch. Destroying the watch stops it; no callback runs after
// the destructor returns (from another thread it waits for a running callback). Returns nullptr
// when HANDSET_ROOT is not set or the key or name cannot be stored.
class RegistryWatch {
 public:
  virtual ~RegistryWatch() = default;
};
std::unique_ptr<RegistryWatch> WatchRegistryNumber(RegistryRoot root, std::string_view key,
                                                   std::string_view name, uint32_t mask,
                                                   std::function<void(uint32_t value)> on_change);

}  // namespace platform
