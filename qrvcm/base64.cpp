/*
 * Converts bytes to and from standard Base64 text. Encode packs each three bytes into a 24-bit
 * group and writes its four 6-bit values as alphabet characters. Decode works the other way round:
 * it gathers six bits per valid character and gives out a byte each time eight are held.
 */
#include "qrvcm/base64.h"

#include <cstdint>

namespace base64 {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of an alphabet character, or -1.
int ValueOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string Encode(std::string_view bytes) {
  std::string text;
  // Four characters per started group of three bytes, e.g. 5 bytes reserve (7 / 3) * 4 = 8.
  text.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // Going through uint8_t keeps bytes above 0x7F from sign-extending into the upper bits.
    uint32_t group = static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << 16 |
                     static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8 |
                     static_cast<uint8_t>(bytes[i + 2]);
    text += kAlphabet[group >> 18 & 63];
    text += kAlphabet[group >> 12 & 63];
    text += kAlphabet[group >> 6 & 63];
    text += kAlphabet[group & 63];
  }
  size_t left = bytes.size() - i;
  if (left > 0) {
    // For "f" (0x66) the group is 0x660000, giving 'Z' (25) and 'g' (32), then "==".
    uint32_t group = static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << 16;
    if (left == 2) group |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8;
    text += kAlphabet[group >> 18 & 63];
    text += kAlphabet[group >> 12 & 63];
    text += left == 2 ? kAlphabet[group >> 6 & 63] : '=';
    text += '=';
  }
  return text;
}

std::string Decode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3 + 2);
  uint32_t bits = 0;
  int count = 0;  // bits held in `bits`, at most 12
  for (char c : text) {
    if (c == '=') break;
    int value = ValueOf(c);
    if (value < 0) continue;
    // Counts before adding are only 0, 2, 4 or 6, so at most 12 bits are pending and the mask
    // drops only spent ones.
    bits = (bits << 6 | static_cast<uint32_t>(value)) & 0xFFF;
    count += 6;
    if (count >= 8) {
      count -= 8;
      // The byte is the top eight held bits; the remaining `count` bits wait for the next
      // character.
      bytes += static_cast<char>(bits >> count & 0xFF);
    }
  }
  return bytes;
}

}  // namespace base64
