// Runs the real `handsetctl modem` and talks to it through the handset's serial port.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/handset_root.h"
#include "platform/serial_port.h"
#include "testsupport/agent_process.h"
#include "testsupport/temp_handset.h"

namespace handsetctl {
namespace {
namespace fs = std::filesystem;
using platform::Result;

// Views the string's own bytes without copying them, so the text must outlive the span.
std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

class ModemCommandTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetHandsetRoot(handset_.root()); }

  // Starts handsetctl pointed at this test's handset; a failed start is reported here and comes
  // back as nullptr.
  std::unique_ptr<testsupport::AgentProcess> Handsetctl(const std::vector<std::string>& args) {
    testsupport::ProcessOptions options;
    options.program = HANDSET_HANDSETCTL_PATH;
    options.args = args;
    options.env["HANDSET_ROOT"] = handset_.root();
    std::string error;
    auto process = testsupport::AgentProcess::Start(options, &error);
    EXPECT_NE(process, nullptr) << error;
    return process;
  }

  // Returns -1 both when the process cannot start and when it does not exit within 10 seconds.
  int RunToEnd(const std::vector<std::string>& args) {
    auto process = Handsetctl(args);
    if (process == nullptr) return -1;
    return process->WaitForExit(std::chrono::seconds(10)).value_or(-1);
  }

  // Polls for up to 5 seconds (500 × 10 ms) until the run/ports/COM7 link is present or absent, as
  // asked.
  bool WaitForLink(bool present) {
    for (int i = 0; i < 500; ++i) {
      if (fs::is_symlink(link_) == present) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // Opens COM7: afresh for each command. It reads until the expected number of bytes has arrived
  // or about 2 seconds (200 × 10 ms) have passed, and returns whatever it got, so a short reply
  // fails the comparison.
  std::string Exchange(std::string_view command, size_t expected) {
    platform::SerialPort port;
    EXPECT_EQ(platform::OpenSerialPort("COM7:", &port), Result::kOk);
    EXPECT_EQ(platform::ConfigureSerialPort(port), Result::kOk);
    EXPECT_EQ(platform::WriteSerialPort(port, Bytes(command)), Result::kOk);
    std::string got;
    for (int i = 0; i < 200 && got.size() < expected; ++i) {
      uint8_t buffer[1023];
      size_t count = 0;
      if (!platform::Ok(platform::ReadArrivedBytes(port, buffer, &count))) break;
      got.append(reinterpret_cast<char*>(buffer), count);
      if (got.size() < expected) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return got;
  }

  testsupport::TempHandset handset_;
  // handset_ is declared just above, so it is built before this path reads its root.
  std::string link_ = handset_.root() + "/run/ports/COM7";
};

TEST_F(ModemCommandTest, AnswersFromDeviceIniAndOptionsUntilStopped) {
  // device.ini supplies the subscriber and a level of -90; the command-line --level -104 must win
  // over the file, as the LEVEL reply shows.
  std::ofstream(handset_.root() + "/device.ini", std::ios::app)
      << "\n[modem]\nsubscriber = 0165551234\nlevel = -90\n";
  auto modem = Handsetctl({"modem", "COM7:", "--level", "-104", "--set", "sid=9"});
  ASSERT_NE(modem, nullptr);
  ASSERT_TRUE(WaitForLink(true));

  std::string dial = "\r\n*QRV*DIAL: 0165551234\r\n\r\nOK\r\n";
  EXPECT_EQ(Exchange("AT*QRV*DIAL\r", dial.size()), dial);
  std::string level = "\r\n*QRV*LEVEL: 1,-104,-6\r\n\r\nOK\r\n";
  EXPECT_EQ(Exchange("AT*QRV*LEVEL=0\r", level.size()), level);
  // The first field of the reply is the 9 from "--set sid=9".
  std::string location = "\r\n*QRV*LOCATION: 9,34,5,1234,300\r\n\r\nOK\r\n";
  EXPECT_EQ(Exchange("AT*QRV*LOCATION\r", location.size()), location);

  // Changed while it runs.
  EXPECT_EQ(RunToEnd({"modem", "COM7:", "--change", "--lower-case", "--subscriber", "123"}), 0);
  std::string lower = "\r\n*qrv*dial: 123\r\n\r\nok\r\n";
  EXPECT_EQ(Exchange("AT*QRV*DIAL\r", lower.size()), lower);

  // Each exchange above opened and closed the port; the log saw every close.
  std::string log_file = handset_.root() + "/run/modem/COM7.log";
  size_t closes = 0;
  // Four exchanges were made (three before the change and one after), so the test waits for four
  // "closed" lines, re-reading the whole log each round.
  for (int i = 0; i < 200 && closes < 4; ++i) {
    std::ifstream log(log_file);
    std::string line;
    closes = 0;
    while (std::getline(log, line)) closes += line == "closed";
    if (closes < 4) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(closes, 4u);

  ASSERT_EQ(kill(modem->pid(), SIGTERM), 0);
  EXPECT_EQ(modem->WaitForExit(std::chrono::seconds(10)), 0);
  EXPECT_FALSE(fs::is_symlink(link_));
  // On SIGTERM the modem exits 0 and removes both its port link and its run/modem ini.
  EXPECT_FALSE(fs::exists(handset_.root() + "/run/modem/COM7.ini"));
}

TEST_F(ModemCommandTest, RefusesWhatItCannotDo) {
  // --change with no modem running exits 1. The next two cases, an unknown --set key and an
  // unreadable --time, exit 2 as usage errors.
  EXPECT_EQ(RunToEnd({"modem", "COM7:", "--change", "--silent"}), 1) << "no modem runs";
  EXPECT_EQ(RunToEnd({"modem", "COM7:", "--set", "volume=3"}), 2);
  EXPECT_EQ(RunToEnd({"modem", "COM7:", "--time", "yesterday"}), 2);
  EXPECT_EQ(RunToEnd({"modem", "a/b"}), 1);

  auto first = Handsetctl({"modem", "COM7:"});
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(WaitForLink(true));
  // A second server on a port that is already served exits 1; SIGINT then ends the first with 0,
  // just as SIGTERM does.
  EXPECT_EQ(RunToEnd({"modem", "COM7:"}), 1) << "the port is served already";
  ASSERT_EQ(kill(first->pid(), SIGINT), 0);
  EXPECT_EQ(first->WaitForExit(std::chrono::seconds(10)), 0);
  EXPECT_FALSE(fs::is_symlink(link_));
}

}  // namespace
}  // namespace handsetctl
