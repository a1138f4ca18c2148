/*
 * Tests MapDataCipher against a separate implementation of the same cipher. That implementation is
 * run both with the key schedule the PC uses, where j restarts each step, and with the published
 * one. The tests also check that a second pass restores the input and that the key stream carries
 * on across calls.
 */
#include "agent/protocol/wire/map_data_cipher.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <utility>
#include <vector>

namespace wire {
namespace {

// A second, separate reading of the cipher: `carry_j` selects the published key schedule.
std::vector<uint8_t> ReferenceCipher(std::vector<uint8_t> data, bool carry_j) {
  uint8_t s[256];
  std::iota(s, s + 256, 0);
  for (int i = 0, j = 0; i < 256; ++i) {
    // With carry_j false, j is just s[i] plus the key byte, as in MapDataCipher's constructor;
    // with true, j accumulates as in the published schedule.
    j = ((carry_j ? j : 0) + s[i] + kMapDataKey[i % 16]) & 0xFF;
    std::swap(s[i], s[j]);
  }
  // The output phase is the same for both schedules: i and j start at 0 and each advances once per
  // byte.
  for (size_t n = 0, i = 0, j = 0; n < data.size(); ++n) {
    i = (i + 1) & 0xFF;
    j = (j + s[i]) & 0xFF;
    std::swap(s[i], s[j]);
    data[n] ^= s[(s[i] + s[j]) & 0xFF];
  }
  return data;
}

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(MapDataCipher, MatchesIndependentReadingWithFreshJSchedule) {
  // The inputs cover ordinary path text, a single zero byte, a 260-byte run as long as the
  // map-data path field, and bytes above 0x7F.
  for (const std::string& plain :
       {std::string("/Map/Seoul/tile_0001.map"), std::string(1, '\0'), std::string(260, 'x'),
        std::string("/\xB3\xBB \xC0\xBD\xBE\xC7/a.map")}) {
    std::vector<uint8_t> ours = Bytes(plain);
    MapDataCipher().Apply(ours);
    EXPECT_EQ(ours, ReferenceCipher(Bytes(plain), /*carry_j=*/false)) << plain.size();
    // The published schedule gives another stream: the variant is what the PC speaks.
    EXPECT_NE(ours, ReferenceCipher(Bytes(plain), /*carry_j=*/true)) << plain.size();
    // A fresh cipher restarts the key stream at its first byte, so applying it to the enciphered
    // bytes deciphers them.
    MapDataCipher().Apply(ours);
    EXPECT_EQ(ours, Bytes(plain)) << "deciphering restores the text";
  }
}

TEST(MapDataCipher, StreamContinuesAcrossCalls) {
  std::vector<uint8_t> whole(40, 0);
  MapDataCipher().Apply(whole);
  std::vector<uint8_t> pieces(40, 0);
  MapDataCipher cipher;
  // The split falls at 13 bytes; i_, j_ and the permuted state carry over between calls, so the
  // two pieces get the same 40 bytes as one call.
  cipher.Apply(std::span(pieces).first(13));
  cipher.Apply(std::span(pieces).subspan(13));
  EXPECT_EQ(pieces, whole);
}

}  // namespace
}  // namespace wire
