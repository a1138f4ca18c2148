// Every kind of malformed request against the real DeviceAgent: each gets a refusal or a clean
// end of the session with exit code 0, and nothing on the handset (nor beside it) changes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "agent/content/upload_request.h"
#include "testsupport/agent_process.h"
#include "testsupport/temp_handset.h"
#include "tools/pcsync/content_requests.h"
#include "tools/pcsync/sync_client.h"
#include "tools/pcsync/upload_requests.h"

namespace agent {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The seeded 100-byte music file. Read-back preludes read it, and delete, move and info requests
// name it.
constexpr const char* kSeedFile = "My Documents/Tavio/seed.dcf";
// A canary sits beside the handset's files, and a second one in a host temp folder. Both must keep
// their text through every case.
constexpr const char* kCanaryName = "canary.txt";
constexpr const char* kCanaryText = "outside the handset";

// Every regular file under `root` with its content, and every folder.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  // Keys are paths relative to the root, and folders get a trailing "/" with empty content. That
  // way an added empty folder also counts as a change.
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string key = fs::relative(entry.path(), root).string();
    if (entry.is_directory()) {
      tree[key + "/"] = "";
    } else {
      std::ifstream in(entry.path(), std::ios::binary);
      tree[key] = std::string{std::istreambuf_iterator<char>(in), {}};
    }
  }
  return tree;
}

std::optional<std::string> ReadHost(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string{std::istreambuf_iterator<char>(in), {}};
}

Bytes Frame(uint16_t command, const Bytes& payload) {
  return pcsync::BuildRequest(command, payload);
}

Bytes Text(const std::string& text) { return pcsync::TextPayload(text); }

Bytes Filled(size_t size, uint8_t value) { return Bytes(size, value); }

// End comes first, then start, each as a little-endian 32-bit value: Le32Pair(100, -1) gives 64 00
// 00 00 FF FF FF FF.
Bytes Le32Pair(int32_t end, int32_t start) {
  Bytes b(8);
  for (int i = 0; i < 4; ++i) {
    b[static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(end) >> (8 * i));
    b[static_cast<size_t>(4 + i)] = static_cast<uint8_t>(static_cast<uint32_t>(start) >> (8 * i));
  }
  return b;
}

// A 0x1011/0x1013 begin request written field by field, so that fields can be left without
// their zero byte.
Bytes RawBegin(const std::string& name, const std::string& category, uint16_t storage,
               uint32_t size, std::optional<std::string> folder = std::nullopt) {
  // The buffer is zero-filled, so a string shorter than its field keeps a zero after it. A string
  // as long as the field or longer fills it with no zero. The folder field exists only when the
  // buffer is long enough to hold it.
  Bytes b(folder ? wire::kUploadFolderOffset + wire::kUploadFolderSize : wire::kUploadNewListOffset,
          0);
  std::memcpy(b.data(), name.data(), std::min(name.size(), wire::kUploadNameSize));
  std::memcpy(&b[wire::kUploadCategoryOffset], category.data(),
              std::min(category.size(), wire::kUploadCategorySize));
  // Storage is written as two little-endian bytes, and size just below as four.
  b[wire::kUploadStorageOffset] = static_cast<uint8_t>(storage);
  b[wire::kUploadStorageOffset + 1] = static_cast<uint8_t>(storage >> 8);
  for (int i = 0; i < 4; ++i)
    b[wire::kUploadSizeOffset + static_cast<size_t>(i)] = static_cast<uint8_t>(size >> (8 * i));
  if (folder) {
    b[wire::kUploadUseFolderOffset] = 1;
    std::memcpy(&b[wire::kUploadFolderOffset], folder->data(),
                std::min(folder->size(), wire::kUploadFolderSize));
  }
  return b;
}

// The 600-byte descriptor written field by field (storage u32, category 64, name 532).
Bytes RawDescriptor(uint32_t storage, const std::string& category, const std::string& name) {
  // Storage goes in bytes 0 to 3, category in 4 to 67 and name in 68 to 599. A category of 64 or a
  // name of 532 or more characters leaves that field with no zero.
  Bytes b(600, 0);
  for (int i = 0; i < 4; ++i) b[static_cast<size_t>(i)] = static_cast<uint8_t>(storage >> (8 * i));
  std::memcpy(&b[4], category.data(), std::min<size_t>(category.size(), 64));
  std::memcpy(&b[68], name.data(), std::min<size_t>(name.size(), 532));
  return b;
}

// The source descriptor comes first, then the destination, and the result is padded with zeros or
// cut so the payload is always 669 bytes.
Bytes Move(const Bytes& from, const Bytes& to) {
  Bytes b = from;
  b.insert(b.end(), to.begin(), to.end());
  b.resize(669, 0);
  return b;
}

// Dereferences the builder's answer unchecked, so the builder must accept every path passed in
// below.
Bytes MapDelete(const std::string& path) { return *pcsync::MapDataDeletePayload(path); }

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

enum class Outcome {
  kRefused,   // a reply whose status is not success, and the session goes on
  kEnded,     // the agent ends the session and exits with 0
  kAnswered,  // a reply of any status (a request the system reads in its own sound way)
};

struct BadRequest {
  std::string defect;
  Bytes prelude;  // a well-formed request sent first (its reply is read and ignored)
  Bytes bytes;    // what the PC sends
  Outcome outcome;
  std::optional<int16_t> status = std::nullopt;     // the exact status, where the system fixes it
  std::map<std::string, std::string> creates = {};  // files the system says the request makes
  bool stays_inside = false;  // may change the handset's files, never what lies outside
};

// canary_host_path is the absolute host path of the temp canary, and it is tried as one of the
// escapes.
std::vector<BadRequest> Cases(const std::string& canary_host_path) {
  const std::string music = wire::kMusicCategory.data();
  const std::string long_name = std::string(255, 'n') + ".dcf";  // 259 characters
  const std::string too_long = std::string(300, 'n') + ".dcf";
  // Eight levels up, enough to leave the handset root and reach the host's top folder.
  const std::string deep_up = "../../../../../../../../";
  const std::vector<std::string> escapes = {
      "../" + std::string(kCanaryName), "..\\..\\" + std::string(kCanaryName),
      deep_up + "tmp/" + std::string(kCanaryName), canary_host_path,
      "\\..\\..\\" + std::string(kCanaryName)};
  // A well-formed descriptor of the seed on storage 0, used as the move source when only the
  // destination is bad.
  const Bytes seed_descriptor = RawDescriptor(0, music, "seed.dcf");

  // Grouped by defect: framing, fields with no terminating zero, field length limits, invalid code
  // page bytes, read-back ranges, pieces with no upload, and unsupported storage numbers.
  std::vector<BadRequest> cases = {
      {"BadMagic", {}, Concat({0x17}, Frame(0x101, {})), Outcome::kRefused, -10},
      {"BadChecksum",
       {},
       [] {
         Bytes f = Frame(0x101, {});
         // Only the last byte is flipped, so the frame is intact except for its check, which the
         // agent refuses with -13.
         f.back() ^= 0x55;
         return f;
       }(),
       Outcome::kRefused,
       -13},
      {"OversizedDeclaredLength",
       {},
       {0x16, 0x01, 0x01, 0xF7, 0x9F, 0x00, 0x00, 0xFF, 1, 2, 3},
       Outcome::kEnded},
      {"LengthAtMaximumPlusOne",
       {},
       [] {
         Bytes f = Frame(0x101, {});
         // Bytes 3 and 4 hold the length little-endian: 0x9FF7 is 40951, which makes 40950 the
         // largest length the agent takes.
         f[3] = 0xF7, f[4] = 0x9F;  // 40951
         return f;
       }(),
       Outcome::kEnded},
      {"TruncatedFrameThenSilence",
       {},
       {0x16, 0x01, 0x01, 0x20, 0x00, 0x00, 0x00, 0xFF, 1, 2},
       Outcome::kEnded},
      {"ReadPathWithoutTerminator", {}, Frame(0x1200, Filled(400, 'a')), Outcome::kRefused},
      {"FolderSizeWithoutTerminator", {}, Frame(0x1201, Filled(400, 'a')), Outcome::kRefused},
      {"FileSizeWithoutTerminator", {}, Frame(0x1202, Filled(40950, 'a')), Outcome::kRefused},
      {"BeginNameWithoutTerminator",
       {},
       Frame(0x1011, RawBegin(std::string(260, 'a'), music, 0, 1)),
       Outcome::kRefused},
      {"BeginFieldsAllFilled", {}, Frame(0x1011, Filled(332, 'a')), Outcome::kRefused},
      {"FolderBeginAllFilled", {}, Frame(0x1013, Filled(600, 'a')), Outcome::kRefused},
      {"DescriptorAllFilled", {}, Frame(0x1003, Filled(600, 'a')), Outcome::kRefused},
      {"MoveAllFilled", {}, Frame(0x601, Filled(1200, 'a')), Outcome::kRefused},
      {"MapDeleteAllFilled", {}, Frame(0x1005, Filled(400, 'a')), Outcome::kRefused},
      {"CategoryOf64Bytes",
       {},
       Frame(0x1011, RawBegin("x.dcf", std::string(64, 'M'), 0, 1)),
       Outcome::kRefused},
      {"DescriptorCategoryOf64Bytes",
       {},
       Frame(0x1003, RawDescriptor(0, std::string(64, 'M'), "seed.dcf")),
       Outcome::kRefused},
      {"NameOf259Characters",
       {},
       Frame(0x1011, RawBegin(long_name, music, 0, 1)),
       Outcome::kRefused},
      {"NamePast259Characters",
       {},
       Frame(0x1011, RawBegin(too_long, music, 0, 1)),
       Outcome::kRefused},
      {"FolderOf259Characters",
       {},
       Frame(0x1013, RawBegin("x.dcf", "application/x-wipi-app", 0, 1, std::string(259, 'f'))),
       Outcome::kRefused},
      {"DeleteNamePast259",
       {},
       Frame(0x1003, RawDescriptor(0, music, too_long)),
       Outcome::kRefused},
      {"ReadPathPast259", {}, Frame(0x1200, Text(std::string(600, 'p'))), Outcome::kRefused},
      {"InvalidCodePageName",
       {},
       Frame(0x1011, RawBegin("\xC9\xFF\x81\x20.dcf", music, 0, 1)),
       Outcome::kRefused},
      {"InvalidCodePagePath", {}, Frame(0x1200, Text("\xFF\xFE\x81")), Outcome::kRefused},
      {"InvalidCodePageFolder",
       {},
       Frame(0x1201, Text("My Documents\\\xFF\x80")),
       Outcome::kRefused},
      {"ReadBackWithoutResult", {}, Frame(0x701, Le32Pair(100, 0)), Outcome::kRefused, -2},
      {"ReadBackNegativeStart", Frame(0x1200, Text("\\" + std::string(kSeedFile))),
       Frame(0x701, Le32Pair(100, -1)), Outcome::kRefused, -2},
      {"ReadBackPastTheResult", Frame(0x1200, Text("\\" + std::string(kSeedFile))),
       Frame(0x701, Le32Pair(40000, 0)), Outcome::kAnswered},
      {"ReadBackStartAfterEnd", Frame(0x1200, Text("\\" + std::string(kSeedFile))),
       Frame(0x701, Le32Pair(10, 90)), Outcome::kRefused},
      {"ReadBackFarOutside", Frame(0x1200, Text("\\" + std::string(kSeedFile))),
       Frame(0x701, Le32Pair(0x7FFFFFFF, 0x7FFFF000)), Outcome::kRefused},
      {"ReadBackShortPayload", Frame(0x1200, Text("\\" + std::string(kSeedFile))),
       Frame(0x701, {1, 2, 3}), Outcome::kRefused},
      {"PieceWithoutUpload", {}, Frame(0x1012, Filled(100, 1)), Outcome::kRefused, -23},
      {"FolderPieceWithoutUpload", {}, Frame(0x1014, Filled(100, 1)), Outcome::kRefused, -23},
      {"PlaylistPieceWithoutUpload",
       {},
       Frame(0x1004, Filled(100, 1)),
       Outcome::kRefused,
       -22,
       {{"Windows/playlist.lst", ""}}},
      {"CommitInstallWithoutUpload", {}, Frame(0x1015, {}), Outcome::kRefused},
      {"UploadToStorage2", {}, Frame(0x1011, RawBegin("s2.dcf", music, 2, 1)), Outcome::kRefused},
      {"UploadToStorage65535",
       {},
       Frame(0x1011, RawBegin("s.dcf", music, 65535, 1)),
       Outcome::kRefused},
      {"DeleteOnStorage2",
       {},
       Frame(0x1003, RawDescriptor(2, music, "seed.dcf")),
       Outcome::kRefused},
      {"DeleteOnStorage65535",
       {},
       Frame(0x1003, RawDescriptor(65535, music, "seed.dcf")),
       Outcome::kRefused},
      {"MoveToStorage65535",
       {},
       Frame(0x601, Move(seed_descriptor, RawDescriptor(65535, music, "x.dcf"))),
       Outcome::kRefused},
      {"InfoOnStorage2", {}, Frame(0x1002, RawDescriptor(2, music, "seed.dcf")), Outcome::kRefused},
  };
  // Each escape is tried against every command that takes a name or path: ten cases per escape,
  // five escapes.
  for (size_t i = 0; i < escapes.size(); ++i) {
    const std::string& e = escapes[i];
    const std::string n = std::to_string(i);
    // The size is 4, so an accepted name would create a small file. A refusal must come before
    // anything is written.
    cases.push_back({"UploadNameEscapes" + n,
                     {},
                     Frame(0x1011, RawBegin(e + ".dcf", music, 0, 4)),
                     Outcome::kRefused});
    // A folder named by a host path is a folder of the handset by that name.
    cases.push_back({"FolderUploadEscapes" + n,
                     {},
                     Frame(0x1013, RawBegin("x.dcf", "application/x-wipi-app", 0, 4, e)),
                     Outcome::kAnswered,
                     std::nullopt,
                     {},
                     true});
    // The escape is placed in the descriptor's name field, with the music category on storage 0.
    cases.push_back(
        {"DeleteEscapes" + n, {}, Frame(0x1003, RawDescriptor(0, music, e)), Outcome::kRefused});
    cases.push_back(
        {"MoveFromEscapes" + n,
         {},
         Frame(0x601, Move(RawDescriptor(0, music, e), RawDescriptor(0, music, "in.dcf"))),
         Outcome::kRefused});
    cases.push_back({"MoveToEscapes" + n,
                     {},
                     Frame(0x601, Move(seed_descriptor, RawDescriptor(0, music, e + ".dcf"))),
                     Outcome::kRefused});
    cases.push_back(
        {"InfoEscapes" + n, {}, Frame(0x1002, RawDescriptor(0, music, e)), Outcome::kRefused});
    cases.push_back({"MapDeleteEscapes" + n, {}, Frame(0x1005, MapDelete(e)), Outcome::kRefused});
    cases.push_back({"ReadEscapes" + n, {}, Frame(0x1200, Text(e)), Outcome::kRefused});
    cases.push_back({"FolderSizeEscapes" + n, {}, Frame(0x1201, Text(e)), Outcome::kRefused});
    cases.push_back({"FileSizeEscapes" + n, {}, Frame(0x1202, Text(e)), Outcome::kRefused});
  }
  // Climbs three levels from the handset's own folder.
  cases.push_back({"FolderSizeOfHostRoot", {}, Frame(0x1201, Text("../../..")), Outcome::kRefused});
  return cases;
}

// One case in its own session: the agent, a canary beside the handset, a seeded music file.
void RunCase(const BadRequest& c) {
  SCOPED_TRACE(c.defect);
  testsupport::TempHandset handset;
  // handset.root() holds the handset's file tree, so a canary there lies outside the handset's
  // files but is reachable by a "../" name.
  const fs::path canary = fs::path(handset.root()) / kCanaryName;
  std::ofstream(canary) << kCanaryText;
  {
    fs::create_directories((fs::path(handset.fs()) / kSeedFile).parent_path());
    // 100 bytes, so a read-back asking up to 40000 runs past the result, and (10, 90) starts after
    // its end.
    std::ofstream(fs::path(handset.fs()) / kSeedFile, std::ios::binary) << std::string(100, 's');
  }
  // The snapshots are taken before the agent starts, so the comparison covers everything the
  // session does.
  const auto fs_before = Snapshot(handset.fs());
  const std::optional<std::string> registry_before =
      ReadHost(fs::path(handset.root()) / "registry.reg");

  std::string error;
  std::unique_ptr<testsupport::AgentProcess> agent = testsupport::StartDeviceAgent(handset, &error);
  ASSERT_TRUE(agent) << error;
  pcsync::SyncClient client;
  // The greeting comes before any bad bytes, so a refusal cannot be mistaken for a failed
  // greeting.
  ASSERT_TRUE(client.Connect(handset.address()) && client.Greet()) << client.error();

  if (!c.prelude.empty()) {
    ASSERT_TRUE(client.SendRaw(c.prelude)) << client.error();
    // The prelude's reply is read and dropped, so that the next frame read belongs to the bad
    // request.
    ASSERT_TRUE(client.ReadFrame()) << client.error();
  }
  ASSERT_TRUE(client.SendRaw(c.bytes)) << client.error();
  // Refused and answered requests both need a reply followed by a working session; only kEnded
  // expects the connection to close.
  if (c.outcome != Outcome::kEnded) {
    std::optional<pcsync::Reply> reply = client.ReadFrame();
    ASSERT_TRUE(reply) << "no reply: " << client.error();
    if (c.outcome == Outcome::kRefused) {
      EXPECT_NE(reply->status, wire::kStatusSuccess);
    }
    if (c.status) {
      EXPECT_EQ(reply->status, *c.status);
    }
    // A successful 0x101 shows the agent still reads frames correctly after the bad one.
    std::optional<pcsync::Reply> ping = client.Call(0x101);
    ASSERT_TRUE(ping) << "the session did not go on: " << client.error();
    EXPECT_EQ(ping->status, wire::kStatusSuccess);
    // Goodbye lets the agent end on its own, so its exit code below reflects its own path.
    EXPECT_TRUE(client.Goodbye());
  } else {
    // A refusal may come first; then the connection ends (after the idle time-out at most).
    client.set_reply_timeout_ms(8000);
    // A refusal may arrive before the close; 8000 ms leaves room for the agent's idle time-out.
    EXPECT_TRUE(client.WaitForClose(8000)) << "the agent kept the session";
  }
  std::optional<int> exit_code = agent->WaitForExit(std::chrono::seconds(8));
  ASSERT_TRUE(exit_code) << "the agent did not end";
  EXPECT_EQ(*exit_code, 0);

  // Expected files are the old tree plus the case's creates. For example,
  // PlaylistPieceWithoutUpload leaves an empty Windows/playlist.lst.
  auto fs_expected = fs_before;
  for (const auto& [path, content] : c.creates) fs_expected[path] = content;
  // Folder uploads named by an escape may create folders inside the handset, so for them only the
  // registry and the canaries are checked.
  if (!c.stays_inside) {
    EXPECT_TRUE(Snapshot(handset.fs()) == fs_expected) << "the handset's files changed";
  }
  EXPECT_TRUE(ReadHost(fs::path(handset.root()) / "registry.reg") == registry_before)
      << "the registry changed";
  // Checked in every case, stays_inside or not.
  EXPECT_EQ(ReadHost(canary), kCanaryText);
}

TEST(BadRequests, EachIsRefusedOrEndsTheSessionAndChangesNothing) {
  // A canary at a host path a request can name outright.
  const fs::path host_dir =
      fs::temp_directory_path() / ("bad-requests-" + std::to_string(::getpid()));
  fs::create_directories(host_dir);
  const fs::path host_canary = host_dir / kCanaryName;
  std::ofstream(host_canary) << kCanaryText;
  // Each case runs with its own handset and agent, while the host canary is shared by all of them
  // and checked once more at the end.
  for (const BadRequest& c : Cases(host_canary.string())) RunCase(c);
  EXPECT_EQ(ReadHost(host_canary), kCanaryText);
  fs::remove_all(host_dir);
}

}  // namespace
}  // namespace agent
