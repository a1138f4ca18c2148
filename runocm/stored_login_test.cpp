// The stored login: the substitution alphabets, the encoded form, and RUNOGetLoginInfo reading
// back what the authorisation stored.
#include "runocm/stored_login.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/code_page.h"
#include "qrvcm/base64.h"
#include "runocm/include/runocm.h"
#include "runocm/library_fixture.h"
#include "runocm/settings.h"

namespace runocm {
namespace {

// A set of 92 elements proves that no character repeats. Equal sets make the scrambled alphabet a
// permutation of the plain one, all within printable ASCII, the blank included.
TEST(SubstitutionAlphabets, TwoPermutationsOf92PrintableCharactersWithTheBlank) {
  std::set<char> plain(kPlainAlphabet.begin(), kPlainAlphabet.end());
  std::set<char> scrambled(kScrambledAlphabet.begin(), kScrambledAlphabet.end());
  EXPECT_EQ(plain.size(), 92u) << "no character twice";
  EXPECT_EQ(plain, scrambled);
  EXPECT_TRUE(plain.count(' '));
  for (char c : plain) EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << int{c};
}

// Each of the 256 byte values must survive scrambling and unscrambling. Bytes outside the alphabet
// must also pass unchanged in the scrambled form.
TEST(SubstitutionAlphabets, EveryPlainCharacterRoundTripsAndEveryOtherByteStays) {
  for (int value = 0; value < 256; ++value) {
    const std::string byte(1, static_cast<char>(value));
    std::string scrambled = Substitute(byte, kPlainAlphabet, kScrambledAlphabet);
    ASSERT_EQ(scrambled.size(), 1u);
    EXPECT_EQ(Substitute(scrambled, kScrambledAlphabet, kPlainAlphabet), byte) << value;
    if (kPlainAlphabet.find(byte[0]) == std::string_view::npos) {
      EXPECT_EQ(scrambled, byte) << value << " is not in the alphabet and passes unchanged";
    }
  }
  // The substitution is not the identity.
  EXPECT_NE(Substitute(kPlainAlphabet, kPlainAlphabet, kScrambledAlphabet), kPlainAlphabet);
}

// Six bytes give eight Base64 characters with no padding; four bytes ("abcd") give eight
// characters ending in "=". Decoding the encoded form must yield exactly the scrambled bytes.
TEST(LoginEncoding, Base64OfTheScrambledBytes) {
  // Six bytes: eight characters and no "=".
  std::u16string encoded = EncodeLogin(u"abc123");
  EXPECT_EQ(encoded.size(), 8u);
  EXPECT_EQ(encoded.find(u'='), std::u16string::npos);
  std::string bytes = base64::Decode(std::string(encoded.begin(), encoded.end()));
  EXPECT_EQ(bytes, Substitute("abc123", kPlainAlphabet, kScrambledAlphabet));
  EXPECT_EQ(DecodeLogin(encoded), u"abc123");
  EXPECT_EQ(EncodeLogin(u"abcd").back(), u'=');
}

class StoredLogin : public PortalTest {
 protected:
  void SetUp() override { LoadOnHandset(); }

  // Reads the raw stored value. "(missing)" cannot match any expected value, so a missing value
  // makes every comparison fail.
  std::u16string Stored(std::string_view name) {
    char16_t buffer[1024] = {};
    if (!ReadText(kLM, kSharedKey, name, buffer, sizeof buffer)) return u"(missing)";
    return buffer;
  }
};

// The test goes online first, since RUNOGetLoginInfo answers -10 while offline. The cases include
// code-page bytes above 127 and characters outside both alphabets; both pass the substitution
// unchanged and must still round-trip.
TEST_F(StoredLogin, RoundTripsThroughTheRegistry) {
  GoOnline();
  std::u16string hangul_and_high;  // code page 949: two bytes above 127 each
  ASSERT_EQ(platform::MultiByteToUtf16("pw\xB0\xA1\xB3\xAA", &hangul_and_high),
            platform::Result::kOk);
  struct Case {
    std::u16string id, password;
  } cases[] = {
      {u"portaluser01", u"Secret2026"},
      {u"abc", u"xyz123"},  // lengths multiple of 3: no "="
      {u"user", hangul_and_high},
      {u"name with blank", u"!#$%&'()*+,-./:;<=>?@[]^_{|}~"},
      {u"quote\"back\\slash`tick", u"tab\there"},  // characters outside the alphabets
  };
  for (const Case& c : cases) {
    std::string name(c.id.begin(), c.id.end());
    Authorize().m_strID.Set(c.id);
    Authorize().m_strPassword.Set(c.password);
    SetRegLoginInfo(Authorize());
    // The stored ID must differ from the plain text, which shows the encoding was applied.
    EXPECT_NE(Stored("RUNOID"), c.id) << name << ": not stored as plain text";
    // The buffers are filled first, so the comparisons below pass only if the call wrote them.
    char16_t id[1024] = u"x", password[1024] = u"x";
    ASSERT_EQ(RUNOGetLoginInfo(id, password), 0) << name;
    EXPECT_EQ(std::u16string(id), c.id) << name;
    EXPECT_EQ(std::u16string(password), c.password) << name;
  }
  // abc and xyz123: three and six bytes, four and eight characters, no padding.
  Authorize().m_strID.Set(u"abc");
  Authorize().m_strPassword.Set(u"xyz123");
  SetRegLoginInfo(Authorize());
  EXPECT_EQ(Stored("RUNOID").size(), 4u);
  EXPECT_EQ(Stored("RUNOPWD").size(), 8u);
  EXPECT_EQ(Stored("RUNOPWD").find(u'='), std::u16string::npos);
}

// Being offline wins even when both values are stored. Once online, a missing RUNOPWD, an empty
// RUNOPWD or a missing RUNOID each still give -10. The "untouched" buffers show that no failing
// call writes them.
TEST_F(StoredLogin, MissingOrEmptyValuesAndOfflineAnswerMinus10) {
  Authorize().m_strID.Set(u"user");
  Authorize().m_strPassword.Set(u"pass");
  SetRegLoginInfo(Authorize());
  char16_t id[1024] = u"untouched", password[1024] = u"untouched";
  EXPECT_EQ(RUNOGetLoginInfo(id, password), -10) << "offline, though both are stored";

  GoOnline();
  platform::DeleteRegistryValue(kLM, kSharedKey, "RUNOPWD");
  EXPECT_EQ(RUNOGetLoginInfo(id, password), -10) << "only RUNOID";
  WriteText(kLM, kSharedKey, "RUNOPWD", u"");
  EXPECT_EQ(RUNOGetLoginInfo(id, password), -10) << "RUNOPWD empty";
  platform::DeleteRegistryValue(kLM, kSharedKey, "RUNOID");
  WriteText(kLM, kSharedKey, "RUNOPWD", EncodeLogin(u"pass"));
  EXPECT_EQ(RUNOGetLoginInfo(id, password), -10) << "only RUNOPWD";
  EXPECT_EQ(std::u16string(id), u"untouched");
  EXPECT_EQ(std::u16string(password), u"untouched");
}

// The 255-unit cut does not come from the encoding: 600 one-byte characters give 800 Base64
// characters, under its 1023 limit. The cut therefore happens where the ID and password are set.
TEST_F(StoredLogin, ALongLoginIsCutToItsFieldNeverPastTheCallersBuffer) {
  GoOnline();
  Authorize().m_strID.Set(std::u16string(600, u'i'));
  Authorize().m_strPassword.Set(std::u16string(600, u'p'));
  SetRegLoginInfo(Authorize());
  char16_t id[1024], password[1024];
  ASSERT_EQ(RUNOGetLoginInfo(id, password), 0);
  EXPECT_EQ(std::u16string(id), std::u16string(255, u'i'));
  EXPECT_EQ(std::u16string(password), std::u16string(255, u'p'));
}

}  // namespace
}  // namespace runocm
