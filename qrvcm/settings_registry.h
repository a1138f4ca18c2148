// The library's four registry accesses and the names of its settings. Every registry access of
// the library goes through these; each opens the key, does one thing and closes it. No value is
// checked for its type when read: a number read as text gives its four bytes as two units, a text
// read as a number gives its first four bytes (a shorter text is zero-extended). Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/registry.h"

namespace qrvcm {

using platform::RegistryRoot;
inline constexpr RegistryRoot kLM = RegistryRoot::kLocalMachine;
inline constexpr RegistryRoot kCU = RegistryRoot::kCurrentUser;

// The library's own key, shared with the portal library.
inline constexpr std::string_view kQrvcmKey = "Software\\Norvel\\QRVCM";
inline constexpr std::string_view kDevicePriorityKey = "SOFTWARE\\Norvel\\QRVCM\\DevicePriority";
inline constexpr std::string_view kPhoneStateKey = "System\\State\\Phone";
inline constexpr std::string_view kPhoneSoftwareKey = "Software\\Orvanta\\Phone";

// Stores the text with its terminator. True when the key could be created or opened; whether the
// value itself was set is not reported.
bool WriteText(RegistryRoot root, std::string_view key, std::string_view name,
               std::u16string_view text);

// Stores a 32-bit number. As WriteText.
bool WriteNumber(RegistryRoot root, std::string_view key, std::string_view name, uint32_t value);

// Reads a value into `buffer` of `byte_capacity` bytes and puts a NUL unit right after the bytes
// read (at their count rounded down to even); a value that fills the whole buffer gives up its
// last unit to the NUL. A value larger than the buffer, or a missing one, is not read: false, and
// the buffer is untouched.
// REQUIRES: byte_capacity >= 2.
bool ReadText(RegistryRoot root, std::string_view key, std::string_view name, char16_t* buffer,
              size_t byte_capacity);

// Reads 4 bytes. False (and *value untouched) when missing or larger than 4 bytes.
bool ReadNumber(RegistryRoot root, std::string_view key, std::string_view name, uint32_t* value);

}  // namespace qrvcm
