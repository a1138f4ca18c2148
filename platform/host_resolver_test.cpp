/*
 * Checks ResolveHostIpv4 with a literal address, localhost, a name under .invalid and the three
 * kinds of input it refuses.
 */
#include "platform/host_resolver.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(HostResolver, NamesAndAddresses) {
  struct Case {
    std::string host;
    Result expected;
    const char* address;
  };
  const Case cases[] = {
      {"127.7.8.9", Result::kOk, "127.7.8.9"},
      {"localhost", Result::kOk, "127.0.0.1"},  // the default portal host of a new handset
      {"no-such-host.invalid", Result::kNotFound, ""},
      {"", Result::kInvalid, ""},
      {std::string("local\0host", 10), Result::kInvalid, ""},
      {std::string(254, 'a'), Result::kInvalid, ""},
  };
  for (const Case& c : cases) {
    // Starting from "stale" shows that every result, failures included, replaces the old text.
    std::string address = "stale";
    EXPECT_EQ(ResolveHostIpv4(c.host, &address), c.expected) << c.host;
    EXPECT_EQ(address, c.address) << c.host;
  }
}

}  // namespace
}  // namespace platform
