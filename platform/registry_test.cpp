/*
 * Exercises the registry calls against a temporary handset folder, which is set as the handset
 * root before each test. Forked children, started with StartChild and reaped with WaitChild, check
 * that concurrent writers lose nothing, that a writer killed mid-write leaves a parseable
 * registry, and that watches see other processes' writes. Other tests cover buffer limits, type
 * checks and raw bytes. FileText reads registry.reg directly so results can be checked on disk.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/handset_root.h"
#include "platform/registry_text.h"
#include "testsupport/temp_handset.h"

namespace platform {
namespace {

constexpr RegistryRoot kLM = RegistryRoot::kLocalMachine;
constexpr RegistryRoot kCR = RegistryRoot::kClassesRoot;
constexpr const char* kBatteryKey = "System\\State\\Hardware\\MITs";

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { SetHandsetRoot(handset_.root()); }

  std::string FileText() const {
    std::ifstream in(handset_.root() + "/registry.reg", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  testsupport::TempHandset handset_;
};

// Runs `body` in a child process and answers its exit status.
template <typename Body>
pid_t StartChild(Body body) {
  // Answers the child's pid; its status comes from WaitChild. _exit skips the test framework's
  // exit handlers in the child.
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  return pid;
}

int WaitChild(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  // A killed child reports 128 plus the signal number, e.g. 137 for SIGKILL, so any abnormal end
  // differs from a body's 0.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(RegistryTest, TextRoundTripsThroughTheFile) {
  // The cases cover escaped backslash and quote, non-ASCII text, a line break (stored as hex(1)
  // bytes) and the empty string, each read back through a key and name of different case.
  const std::u16string texts[] = {u"plain", u"back\\slash \"quoted\"", u"내 음악 Ärger",
                                  u"two\r\nlines", u""};
  for (const std::u16string& text : texts) {
    ASSERT_EQ(WriteRegistryText(kLM, "\\Software\\Test", "Value", text), Result::kOk);
    std::u16string back;
    ASSERT_EQ(ReadRegistryText(kLM, "software\\test", "VALUE", &back), Result::kOk);
    EXPECT_EQ(back, text);
    RegistryDocument doc;
    std::string problem;
    EXPECT_TRUE(doc.Parse(FileText(), &problem)) << problem;
  }
  // The value must follow its [key] line directly, with no blank line between.
  EXPECT_NE(FileText().find("[HKEY_LOCAL_MACHINE\\Software\\Test]\n\"Value\"="), std::string::npos);
}

TEST_F(RegistryTest, ValuesTheHandsetWasCreatedWithReadBack) {
  char16_t min[512];
  size_t units = 0;
  // sizeof min is 1024 bytes, room for 512 units; the seeded MIN has 11.
  ASSERT_EQ(ReadRegistryText(kLM, "\\HARDWARE", "MIN", min, sizeof min, &units), Result::kOk);
  EXPECT_EQ(std::u16string(min), u"01012345678");
  EXPECT_EQ(units, 11u);
  uint32_t battery = 99;
  ASSERT_EQ(ReadRegistryNumber(kLM, kBatteryKey, "BatteryStatus", &battery), Result::kOk);
  EXPECT_EQ(battery, 0u);
  // Reading a value as the wrong type answers kInvalid; a missing name, key or root answers
  // kNotFound.
  EXPECT_EQ(ReadRegistryNumber(kLM, "\\HARDWARE", "MIN", &battery), Result::kInvalid);
  EXPECT_EQ(ReadRegistryText(kLM, kBatteryKey, "BatteryStatus", min, sizeof min), Result::kInvalid);
  EXPECT_EQ(ReadRegistryNumber(kLM, "\\HARDWARE", "Missing", &battery), Result::kNotFound);
  EXPECT_EQ(ReadRegistryNumber(kLM, "\\NoSuchKey", "MIN", &battery), Result::kNotFound);
  EXPECT_EQ(ReadRegistryText(kCR, "\\HARDWARE", "MIN", min, sizeof min), Result::kNotFound);
}

TEST_F(RegistryTest, BufferRules) {
  ASSERT_EQ(WriteRegistryText(kLM, "Buf", "Two", u"21"), Result::kOk);
  ASSERT_EQ(WriteRegistryText(kLM, "Buf", "Three", u"210"), Result::kOk);
  // Two units stored without a terminator, as another tool may write them.
  std::ofstream(handset_.root() + "/registry.reg", std::ios::app)
      << "\"Bare\"=hex(1):41,00,42,00\n";
  struct Case {
    const char* name;
    size_t bytes;
    Result result;
    std::u16string text;
  };
  // Capacities are in bytes and a unit takes two. Two in 6 bytes needs units 2+1, an exact fit.
  // Bare in 4 bytes holds only two units, so one is dropped to fit the terminator.
  const Case cases[] = {
      {"Two", 8, Result::kOk, u"21"},         // room to spare
      {"Two", 6, Result::kOk, u"21"},         // text and terminator fill it exactly
      {"Two", 7, Result::kOk, u"21"},         // an odd byte is no room for a unit
      {"Two", 4, Result::kTooLong, u"####"},  // one unit short: not read, buffer untouched
      {"Three", 6, Result::kTooLong, u"####"}, {"Bare", 6, Result::kOk, u"AB"},
      {"Bare", 4, Result::kOk, u"A"},  // fills it exactly: cut so that the terminator fits
      {"Bare", 2, Result::kTooLong, u"####"},
  };
  for (const Case& c : cases) {
    char16_t buffer[8] = {u'#', u'#', u'#', u'#', u'#', u'#', u'#', u'#'};
    size_t units = 99;
    Result r = ReadRegistryText(kLM, "Buf", c.name, buffer, c.bytes, &units);
    std::string context = std::string(c.name) + " in " + std::to_string(c.bytes) + " bytes";
    EXPECT_EQ(r, c.result) << context;
    EXPECT_EQ(std::u16string(buffer, c.text.size()), c.text) << context;
    if (r == Result::kOk) {
      EXPECT_EQ(buffer[c.text.size()], u'\0') << context;
      EXPECT_EQ(units, c.text.size()) << context;
    }
    // buffer[c.bytes / 2] is the first unit past the capacity, e.g. index 3 for 7 bytes.
    EXPECT_EQ(buffer[c.bytes / 2], u'#') << context << ": nothing is written past the capacity";
  }
}

TEST_F(RegistryTest, DeleteAndSubkeys) {
  // A key of the test's own: a new handset's Drivers\Active lists its modem already.
  ASSERT_EQ(WriteRegistryNumber(kLM, "Test\\Listed\\02", "Index", 2), Result::kOk);
  ASSERT_EQ(WriteRegistryNumber(kLM, "Test\\Listed\\01", "Index", 1), Result::kOk);
  std::vector<std::string> names;
  ASSERT_EQ(ListRegistrySubkeys(kLM, "\\test\\listed", &names), Result::kOk);
  // Subkeys come in file order, not sorted: 02 was written first.
  EXPECT_EQ(names, (std::vector<std::string>{"02", "01"}));
  EXPECT_EQ(ListRegistrySubkeys(kLM, "Test\\Gone", &names), Result::kNotFound);
  EXPECT_EQ(DeleteRegistryValue(kLM, "Test\\Listed\\02", "INDEX"), Result::kOk);
  EXPECT_EQ(DeleteRegistryValue(kLM, "Test\\Listed\\02", "Index"), Result::kNotFound);
  uint32_t v = 0;
  EXPECT_EQ(ReadRegistryNumber(kLM, "Test\\Listed\\02", "Index", &v), Result::kNotFound);
  // A doubled backslash makes an empty key segment, and a lone surrogate has no UTF-8 form; both
  // are refused.
  EXPECT_EQ(WriteRegistryNumber(kLM, "A\\\\B", "x", 1), Result::kInvalid);
  EXPECT_EQ(WriteRegistryText(kLM, "A", "x", std::u16string(1, char16_t{0xD800})),
            Result::kInvalid);
}

TEST_F(RegistryTest, MissingRegistryFile) {
  std::filesystem::remove(handset_.root() + "/registry.reg");
  uint32_t v = 0;
  EXPECT_EQ(ReadRegistryNumber(kLM, kBatteryKey, "BatteryStatus", &v), Result::kNotFound);
  ASSERT_EQ(WriteRegistryNumber(kLM, kBatteryKey, "BatteryStatus", 4), Result::kOk);
  ASSERT_EQ(ReadRegistryNumber(kLM, kBatteryKey, "BatteryStatus", &v), Result::kOk);
  EXPECT_EQ(v, 4u);
  // A write to a missing file starts from an empty document, whose serialised form begins with the
  // header.
  EXPECT_TRUE(FileText().starts_with("Windows Registry Editor Version 5.00\n"));
}

// Each write takes the exclusive lock around its whole read, change and replace, so neither child
// can overwrite the other's values.
TEST_F(RegistryTest, TwoProcessesWritingLoseNothing) {
  constexpr int kValues = 60;
  auto writer = [](const char* prefix) {
    return [prefix] {
      for (int i = 0; i < kValues; ++i) {
        std::string name = prefix + std::to_string(i);
        if (WriteRegistryNumber(kLM, "Shared", name, static_cast<uint32_t>(i)) != Result::kOk) {
          return 1;
        }
      }
      return 0;
    };
  };
  pid_t a = StartChild(writer("a"));
  pid_t b = StartChild(writer("b"));
  EXPECT_EQ(WaitChild(a), 0);
  EXPECT_EQ(WaitChild(b), 0);
  for (const char* prefix : {"a", "b"}) {
    for (int i = 0; i < kValues; ++i) {
      uint32_t v = 0;
      std::string name = prefix + std::to_string(i);
      ASSERT_EQ(ReadRegistryNumber(kLM, "shared", name, &v), Result::kOk) << name;
      EXPECT_EQ(v, static_cast<uint32_t>(i)) << name;
    }
  }
}

// REGISTRY_KILL_LOOPS sets how many writers are killed (20 by default).
TEST_F(RegistryTest, WriterKilledMidWriteLeavesAWholeRegistry) {
  const char* env = std::getenv("REGISTRY_KILL_LOOPS");
  // An unparsable value makes atoi answer 0, which runs no kill loops.
  const int loops = env != nullptr ? std::atoi(env) : 20;
  // A registry of some size, so that a write takes long enough to be interrupted.
  for (int i = 0; i < 200; ++i) {
    WriteRegistryText(kLM, "Bulk", "Value" + std::to_string(i), std::u16string(100, u'x'));
  }
  for (int loop = 0; loop < loops; ++loop) {
    pid_t pid = StartChild([] {
      for (uint32_t i = 0;; ++i) WriteRegistryNumber(kLM, "Bulk", "Counter", i);
      return 0;
    });
    // The delay varies from loop to loop within 2000 to 9999 microseconds, e.g. loop 1 waits 3237,
    // so kills land at different points of a write.
    usleep(static_cast<useconds_t>(2000 + (loop * 1237) % 8000));
    kill(pid, SIGKILL);
    WaitChild(pid);
    RegistryDocument doc;
    std::string problem;
    // Whatever moment the kill hit, registry.reg must be the old or the new whole file.
    ASSERT_TRUE(doc.Parse(FileText(), &problem)) << "loop " << loop << ": " << problem;
    ASSERT_NE(doc.Find(kLM, "Bulk", "Value199"), nullptr) << "loop " << loop;
  }
  // This write removes the temporaries the killed writers left behind.
  ASSERT_EQ(WriteRegistryNumber(kLM, "Bulk", "Counter", 0xFFFFFFFF), Result::kOk);
  for (const auto& entry : std::filesystem::directory_iterator(handset_.root())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("registry.reg.tmp"))
        << entry.path() << " left behind";
  }
}

// Collects notifications and waits for them. The waits are bounded only to end a failing test.
class Notifications {
 public:
  // The callback captures this, so the Notifications must outlive every watch using it.
  std::function<void(uint32_t)> Callback() {
    return [this](uint32_t value) {
      std::lock_guard lock(mutex_);
      values_.push_back(value);
      arrived_.notify_all();
    };
  }
  std::vector<uint32_t> WaitFor(size_t count) {
    std::unique_lock lock(mutex_);
    // Answers whatever has arrived once count is reached or 5 seconds pass, so a shortfall shows
    // as a mismatch rather than a hang.
    arrived_.wait_for(lock, std::chrono::seconds(5), [&] { return values_.size() >= count; });
    return values_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<uint32_t> values_;
};

TEST_F(RegistryTest, WatchFiresOnMaskedChangesOnly) {
  Notifications seen;
  auto watch = WatchRegistryNumber(kLM, kBatteryKey, "BatteryStatus", 0x0F, seen.Callback());
  ASSERT_NE(watch, nullptr);
  // The seeded value is 0; 0x10 leaves the watched low four bits at 0, so no callback. 0x12 turns
  // them to 2 and reports the full value 0x12.
  ASSERT_EQ(WriteRegistryNumber(kLM, kBatteryKey, "BatteryStatus", 0x10), Result::kOk);
  ASSERT_EQ(WriteRegistryNumber(kLM, "Elsewhere", "Noise", 1), Result::kOk);
  ASSERT_EQ(WriteRegistryNumber(kLM, kBatteryKey, "BatteryStatus", 0x12), Result::kOk);
  EXPECT_EQ(seen.WaitFor(1), std::vector<uint32_t>{0x12});
  ASSERT_EQ(DeleteRegistryValue(kLM, kBatteryKey, "batterystatus"), Result::kOk);
  // Deleting counts as a change to 0: the low bits go from 2 to 0.
  EXPECT_EQ(seen.WaitFor(2), (std::vector<uint32_t>{0x12, 0}));
  watch.reset();
  ASSERT_EQ(WriteRegistryNumber(kLM, kBatteryKey, "BatteryStatus", 4), Result::kOk);
  // With the watch destroyed, the later write adds nothing to the two already seen.
  EXPECT_EQ(seen.WaitFor(2).size(), 2u);
}

TEST_F(RegistryTest, WatchSeesChangesOfOtherProcesses) {
  Notifications seen;
  // The key is given with a leading backslash and in lower case and still matches the key written
  // by the child.
  auto watch = WatchRegistryNumber(kLM, "\\system\\state\\hardware\\mits", "BatteryStatus",
                                   0xFFFFFFFF, seen.Callback());
  ASSERT_NE(watch, nullptr);
  pid_t pid = StartChild([] {
    return WriteRegistryNumber(kLM, kBatteryKey, "BatteryStatus", 2) == Result::kOk ? 0 : 1;
  });
  EXPECT_EQ(WaitChild(pid), 0);
  EXPECT_EQ(seen.WaitFor(1), std::vector<uint32_t>{2});
  // An editor saving the file in place is seen too.
  std::string text = FileText();
  // Both strings are 14 characters, so the file keeps its size; only its times change.
  text.replace(text.find("dword:00000002"), 14, "dword:00000004");
  std::ofstream(handset_.root() + "/registry.reg", std::ios::binary) << text;
  EXPECT_EQ(seen.WaitFor(2), (std::vector<uint32_t>{2, 4}));
}

TEST_F(RegistryTest, CallbackMayDestroyItsOwnWatch) {
  Notifications seen;
  std::unique_ptr<RegistryWatch> watch;
  std::mutex watch_mutex;
  auto forward = seen.Callback();
  // Held until the watch is assigned, so a callback cannot reset watch before it is stored.
  std::unique_lock hold(watch_mutex);
  watch = WatchRegistryNumber(kLM, kBatteryKey, "BatteryStatus", 0xFFFFFFFF, [&](uint32_t v) {
    std::lock_guard lock(watch_mutex);
    watch.reset();
    forward(v);
  });
  hold.unlock();
  ASSERT_EQ(WriteRegistryNumber(kLM, kBatteryKey, "BatteryStatus", 2), Result::kOk);
  EXPECT_EQ(seen.WaitFor(1), std::vector<uint32_t>{2});
  std::lock_guard lock(watch_mutex);
  EXPECT_EQ(watch, nullptr);
}

// Values of every readable type are read back as their stored bytes; the appended section repeats
// Software\Bytes and is searched with the first.
TEST_F(RegistryTest, BytesOfAValueWhateverItsType) {
  ASSERT_EQ(WriteRegistryNumber(kLM, "Software\\Bytes", "Number", 0x12345678), Result::kOk);
  ASSERT_EQ(WriteRegistryText(kLM, "Software\\Bytes", "Text", u"Aé"), Result::kOk);
  {
    std::ofstream out(handset_.root() + "/registry.reg", std::ios::binary | std::ios::app);
    out << "\n[HKEY_LOCAL_MACHINE\\Software\\Bytes]\n\"Raw\"=hex(1):61,00,62\n"
        << "\"Binary\"=hex:01,02\n";
  }
  struct Case {
    const char* name;
    Result result;
    std::string bytes;
  } cases[] = {
      {"Number", Result::kOk, std::string("\x78\x56\x34\x12", 4)},
      {"Text", Result::kOk, std::string("A\0\xe9\0\0\0", 6)},
      {"Raw", Result::kOk, std::string("a\0b", 3)},
      {"Binary", Result::kInvalid, ""},
      {"Missing", Result::kNotFound, ""},
  };
  for (const Case& c : cases) {
    std::string bytes;
    EXPECT_EQ(ReadRegistryBytes(kLM, "SOFTWARE\\bytes", c.name, &bytes), c.result) << c.name;
    if (c.result == Result::kOk) {
      EXPECT_EQ(bytes, c.bytes) << c.name;
    }
  }
  // The typed reads still refuse the other type.
  uint32_t number = 0;
  EXPECT_EQ(ReadRegistryNumber(kLM, "Software\\Bytes", "Text", &number), Result::kInvalid);
  std::u16string text;
  EXPECT_EQ(ReadRegistryText(kLM, "Software\\Bytes", "Number", &text), Result::kInvalid);
}

}  // namespace
}  // namespace platform
