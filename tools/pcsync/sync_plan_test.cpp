/*
 * Checks BuildSyncPlan through a one-line rendering of each step, so each table case states the
 * whole expected plan and its up-to-date count. Further tests check the plan's totals and the
 * handset's naming of companion and lyric files.
 */
#include "tools/pcsync/sync_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/protocol/wire/names.h"

namespace pcsync {
namespace {

// The handset name equals the given name; lyric files get the lyr/ prefix only in relative and
// path, which is what display_name shows.
LocalFile Local(ContentKind kind, const std::string& name, uint64_t size) {
  LocalFile file;
  file.kind = kind;
  file.relative = kind == ContentKind::kLyric ? "lyr/" + name : name;
  file.path = "/music/" + file.relative;
  file.size = size;
  file.handset_name = name;
  return file;
}

constexpr ContentKind kMusic = ContentKind::kMusic;
constexpr ContentKind kCompanion = ContentKind::kCompanion;
constexpr ContentKind kLyric = ContentKind::kLyric;

// The plan written as one line per step: "upload a.dcf 100", "resume b.dcf 40+60", ...
std::vector<std::string> Describe(const SyncPlan& plan) {
  // Resume steps print kept+sent, e.g. 40+60 for 100 bytes over a 40-byte copy. Deletions print no
  // size, since they send nothing.
  std::vector<std::string> lines;
  for (const SyncStep& step : plan.steps) {
    std::string line = std::string(SyncActionName(step.action)) + " " + ContentKindName(step.kind) +
                       " " + step.display_name;
    if (step.action == SyncAction::kResume) {
      line += " " + std::to_string(step.handset_size) + "+" + std::to_string(step.bytes_to_send());
    } else if (step.action != SyncAction::kDelete) {
      line += " " + std::to_string(step.bytes_to_send());
    }
    lines.push_back(line);
  }
  return lines;
}

TEST(SyncPlan, ComparesFolderWithHandset) {
  struct Case {
    const char* what;
    std::vector<LocalFile> local;
    std::vector<HandsetFile> handset;
    bool delete_missing;
    std::vector<std::string> steps;
    size_t up_to_date;
  };
  // A.DCF at 40 of 100 bytes is replaced because CanResumeUpload looks for ".dcf"
  // case-sensitively. In the orphan case, b.mlf has no music file on the handset to remove it
  // first, so it gets its own delete. In the companion case, old.mlf is erased along with old.dcf
  // and is then uploaded as new.
  const Case cases[] = {
      {"empty handset: everything goes",
       {Local(kMusic, "a.dcf", 100), Local(kCompanion, "a.mlf", 10), Local(kLyric, "alr.dcf", 5)},
       {},
       false,
       {"upload music a.dcf 100", "upload companion a.mlf 10", "upload lyric lyr/alr.dcf 5"},
       0},
      {"same sizes: nothing to do",
       {Local(kMusic, "a.dcf", 100), Local(kCompanion, "a.mlf", 10)},
       {{kMusic, "a.dcf", 100}, {kCompanion, "a.mlf", 10}},
       false,
       {},
       2},
      {"names compare without regard to case",
       {Local(kMusic, "Song.dcf", 100)},
       {{kMusic, "SONG.dcf", 100}},
       true,
       {},
       1},
      {"a partial music copy is continued",
       {Local(kMusic, "a.dcf", 100)},
       {{kMusic, "a.dcf", 40}},
       false,
       {"resume music a.dcf 40+60"},
       0},
      {"a lyric copy cannot be continued",
       {Local(kLyric, "alr.dcf", 100)},
       {{kLyric, "alr.dcf", 40}},
       false,
       {"replace lyric lyr/alr.dcf 100"},
       0},
      {"an upper-case extension cannot be continued",
       {Local(kMusic, "A.DCF", 100)},
       {{kMusic, "A.DCF", 40}},
       false,
       {"replace music A.DCF 100"},
       0},
      {"a larger or empty handset copy is replaced",
       {Local(kMusic, "a.dcf", 100), Local(kMusic, "b.dcf", 100)},
       {{kMusic, "a.dcf", 140}, {kMusic, "b.dcf", 0}},
       false,
       {"replace music a.dcf 100", "replace music b.dcf 100"},
       0},
      {"same name in another kind is another file",
       {Local(kLyric, "a.dcf", 100)},
       {{kMusic, "a.dcf", 100}},
       false,
       {"upload lyric lyr/a.dcf 100"},
       0},
      {"without --delete handset extras stay", {}, {{kMusic, "old.dcf", 100}}, false, {}, 0},
      {"deleting music takes its companions, which need no request",
       {},
       {{kMusic, "old.dcf", 100}, {kCompanion, "old.mlf", 5}, {kLyric, "olr.dcf", 5}},
       true,
       {"delete music old.dcf"},
       0},
      {"a companion the folder still has is sent again after its music goes",
       {Local(kCompanion, "old.mlf", 5)},
       {{kMusic, "old.dcf", 100}, {kCompanion, "old.mlf", 5}},
       true,
       {"delete music old.dcf", "upload companion old.mlf 5"},
       0},
      {"an orphan companion is deleted on its own",
       {Local(kMusic, "a.dcf", 100)},
       {{kMusic, "a.dcf", 100}, {kCompanion, "b.mlf", 5}},
       true,
       {"delete companion b.mlf"},
       1},
  };
  // No case has skipped files, so only the steps and up-to-date counts are compared.
  for (const Case& c : cases) {
    LocalMusic local;
    local.files = c.local;
    SyncPlan plan = BuildSyncPlan(local, c.handset, c.delete_missing);
    EXPECT_EQ(Describe(plan), c.steps) << c.what;
    EXPECT_EQ(plan.up_to_date.size(), c.up_to_date) << c.what;
  }
}

// a.dcf is uploaded whole (100), b.dcf resumes over 20 of its 50 bytes (30), c.dcf is up to date
// and gone.dcf is deleted. That gives 100 + 30 = 130 bytes, two sends and one delete, while the
// skipped entry passes through unchanged.
TEST(SyncPlan, CountsWhatItSends) {
  LocalMusic local;
  local.files = {Local(kMusic, "a.dcf", 100), Local(kMusic, "b.dcf", 50),
                 Local(kMusic, "c.dcf", 7)};
  local.skipped = {{"bad\xFF.dcf", "the name is not valid UTF-8"}};
  SyncPlan plan = BuildSyncPlan(
      local, {{kMusic, "b.dcf", 20}, {kMusic, "c.dcf", 7}, {kMusic, "gone.dcf", 9}}, true);
  EXPECT_EQ(plan.files_to_send, 2);
  EXPECT_EQ(plan.bytes_to_send, 130u);
  EXPECT_EQ(plan.files_to_delete, 1);
  ASSERT_EQ(plan.skipped.size(), 1u);
  EXPECT_EQ(plan.skipped[0].relative, "bad\xFF.dcf");
}

TEST(SyncPlan, CompanionNamesFollowTheHandset) {
  // CompanionFileName swaps only the last extension, or appends one when there is none.
  // LyricFileName replaces the second and third characters and leaves "ab" unchanged.
  EXPECT_EQ(wire::CompanionFileName("A12345.dcf"), "A12345.mlf");
  EXPECT_EQ(wire::CompanionFileName("a.b.dcf"), "a.b.mlf");
  EXPECT_EQ(wire::CompanionFileName("noext"), "noext.mlf");
  EXPECT_EQ(wire::LyricFileName("A12345.dcf"), "Alr345.dcf");
  EXPECT_EQ(wire::LyricFileName("ab"), "ab");
  // A music delete lists itself, its companion and its lyric file. A companion delete lists two
  // entries, since an mlf extension adds no lyric file.
  auto removed = FilesRemovedByDelete(kMusic, "A12345.dcf");
  ASSERT_EQ(removed.size(), 3u);
  EXPECT_EQ(removed[1].name, "A12345.mlf");
  EXPECT_EQ(removed[2].name, "Alr345.dcf");
  EXPECT_EQ(FilesRemovedByDelete(kCompanion, "x.mlf").size(), 2u);
}

}  // namespace
}  // namespace pcsync
