/*
 * Drives a real PtyModem through the platform serial-port calls, as a handset would. The fixture
 * points the handset root at a temporary tree, opens the modem on COM7 with a fixed network time,
 * serves it on its own thread and opens the port; each test then rewrites the live settings file
 * with Change and sends commands with Exchange, checking the bytes that come back, the recorded
 * events, and the link and log files.
 */
#include "handset/modem/pty_modem.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/handset_root.h"
#include "platform/serial_port.h"
#include "testsupport/temp_handset.h"

namespace handset {
namespace {
namespace fs = std::filesystem;
using platform::Result;

// A byte view over the same characters, for WriteSerialPort.
std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// A handset with a modem on COM7 served by a thread, and the port opened the way the carrier
// library opens it.
class PtyModemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetHandsetRoot(handset_.root());
    // A fixed time makes the PING answer predictable instead of following the clock.
    settings_.time = "20261213061715";
    std::string error;
    ASSERT_TRUE(modem_.Open("COM7:", settings_, &error)) << error;
    ASSERT_TRUE(modem_.StartThread(&error)) << error;
    OpenPort();
  }

  void OpenPort() {
    ASSERT_EQ(platform::OpenSerialPort("COM7:", &port_), Result::kOk);
    ASSERT_EQ(platform::ConfigureSerialPort(port_), Result::kOk);
  }

  // Edits the fixture's copy and saves it as the live file, which the modem rereads before its
  // next answer, so the change applies from the next command.
  void Change(void (*edit)(ModemSettings*)) {
    edit(&settings_);
    std::string error;
    ASSERT_TRUE(SaveModemSettings(modem_.settings_file(), settings_, &error)) << error;
  }

  // Sends a command and collects what arrives until `expected` bytes came or 2 s passed.
  std::string Exchange(std::string_view command, size_t expected) {
    EXPECT_EQ(platform::WriteSerialPort(port_, Bytes(command)), Result::kOk);
    return Collect(expected, 2000);
  }

  // Polls every 10 ms until `expected` bytes arrived, a read failed or limit_ms passed; with
  // limit_ms 0 it reads just once, showing only what has arrived so far.
  std::string Collect(size_t expected, int limit_ms) {
    std::string got;
    for (int waited = 0; got.size() < expected; waited += 10) {
      uint8_t buffer[1023];
      size_t count = 0;
      if (!platform::Ok(platform::ReadArrivedBytes(port_, buffer, &count))) break;
      got.append(reinterpret_cast<char*>(buffer), count);
      if (got.size() >= expected || waited >= limit_ms) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return got;
  }

  testsupport::TempHandset handset_;
  ModemSettings settings_;
  PtyModem modem_;
  platform::SerialPort port_;
};

TEST_F(PtyModemTest, AnswersTheFourCommandsFromItsSettings) {
  struct Case {
    const char* command;
    std::string reply;
  } const cases[] = {
      {"AT*QRV*DIAL\r", "\r\n*QRV*DIAL: 1012345678\r\n\r\nOK\r\n"},
      {"AT*QRV*LOCATION\r", "\r\n*QRV*LOCATION: 2177,34,5,1234,300\r\n\r\nOK\r\n"},
      {"AT*QRV*LEVEL=0\r", "\r\n*QRV*LEVEL: 1,-80,-6\r\n\r\nOK\r\n"},
      {"AT*QRV*PING\r\n", "\r\n*QRV*PONG: 0,20261213061715\r\n\r\nOK\r\n"},
      {"at*qrv*dial\r", "\r\n*QRV*DIAL: 1012345678\r\n\r\nOK\r\n"},
      {"AT\r", "\r\nOK\r\n"},
      {"AT*QRV*NOPE\r", "\r\nERROR\r\n"},
  };
  // Lower-case commands are recognised and answered in upper case; PING ends with CR LF, whose LF
  // the modem drops from the start of the next line.
  for (const Case& c : cases) {
    EXPECT_EQ(Exchange(c.command, c.reply.size()), c.reply) << c.command;
  }
  // Every case gives one command event, and the first event is the port's opening in SetUp.
  EXPECT_EQ(modem_.CountEvents("command"), std::size(cases));
  EXPECT_EQ(modem_.Events().front(), "opened");
  EXPECT_EQ(modem_.Events()[1], "command AT*QRV*DIAL");
}

TEST_F(PtyModemTest, LiveSettingsChangeTheNextAnswer) {
  Change([](ModemSettings* s) {
    s->subscriber = "01098765432";
    s->sid = 1;
    s->nid = 2;
    s->reg_zone = 3;
    s->base_id = 4;
    s->pilot_pn = 511;
    s->level = -105;
  });
  std::string dial = "\r\n*QRV*DIAL: 01098765432\r\n\r\nOK\r\n";
  EXPECT_EQ(Exchange("AT*QRV*DIAL\r", dial.size()), dial);
  std::string location = "\r\n*QRV*LOCATION: 1,2,3,4,511\r\n\r\nOK\r\n";
  EXPECT_EQ(Exchange("AT*QRV*LOCATION\r", location.size()), location);
  std::string level = "\r\n*QRV*LEVEL: 1,-105,-6\r\n\r\nOK\r\n";
  EXPECT_EQ(Exchange("AT*QRV*LEVEL=0\r", level.size()), level);

  // A malformed file keeps the last good answers and says why.
  std::ofstream(modem_.settings_file()) << "[modem]\nlevel = loud\n";
  // The bad level leaves the previous answer in place, and the settings event names the failing
  // key.
  EXPECT_EQ(Exchange("AT*QRV*LEVEL=0\r", level.size()), level);
  ASSERT_EQ(modem_.CountEvents("settings"), 1u);
  for (const std::string& e : modem_.Events()) {
    if (e.starts_with("settings")) {
      EXPECT_NE(e.find("level"), std::string::npos) << e;
    }
  }
}

TEST_F(PtyModemTest, MisbehavesAsTold) {
  struct Case {
    const char* name;
    void (*edit)(ModemSettings*);
    const char* command;
    std::string reply;
  } const cases[] = {
      {"lower case", [](ModemSettings* s) { s->lower_case = true; }, "AT*QRV*LEVEL=0\r",
       "\r\n*qrv*level: 1,-80,-6\r\n\r\nok\r\n"},
      {"no CR after PilotPn", [](ModemSettings* s) { s->no_cr_after_pilot_pn = true; },
       "AT*QRV*LOCATION\r", "\r\n*QRV*LOCATION: 2177,34,5,1234,300\n\r\nOK\r\n"},
      {"no comma after the time tag", [](ModemSettings* s) { s->no_comma_after_time_tag = true; },
       "AT*QRV*PING\r\n", "\r\n*QRV*PONG: 0 20261213061715\r\n\r\nOK\r\n"},
  };
  for (const Case& c : cases) {
    // Reset before each case so only one misbehaviour is on at a time.
    settings_ = ModemSettings();
    settings_.time = "20261213061715";
    Change(c.edit);
    EXPECT_EQ(Exchange(c.command, c.reply.size()), c.reply) << c.name;
  }
}

TEST_F(PtyModemTest, SilentAndGarbageAnswersCarryNoOk) {
  Change([](ModemSettings* s) { s->silent = true; });
  ASSERT_EQ(platform::WriteSerialPort(port_, Bytes("AT*QRV*DIAL\r")), Result::kOk);
  // Waiting for the command event shows the line was handled before 300 ms of silence are taken as
  // no answer.
  ASSERT_TRUE(modem_.WaitForEvent("command", 1, 2000));
  EXPECT_EQ(Collect(1, 300), "");

  Change([](ModemSettings* s) {
    s->silent = false;
    s->garbage = true;
  });
  for (int i = 0; i < 5; ++i) {
    // Garbage answers are 48 bytes, so that many are awaited before checking no OK is among them.
    std::string noise = Exchange("AT*QRV*DIAL\r", 48);
    EXPECT_EQ(noise.size(), 48u);
    EXPECT_EQ(noise.find("OK"), std::string::npos);
    EXPECT_EQ(noise.find("ok"), std::string::npos);
  }
}

TEST_F(PtyModemTest, LateAnswersMissTheQuarterSecondRead) {
  // The carrier library reads once, 250 ms after its command.
  // Far later than the read, so a busy machine that wakes the reader late still reads first.
  Change([](ModemSettings* s) { s->delay_ms = 1500; });
  ASSERT_EQ(platform::WriteSerialPort(port_, Bytes("AT*QRV*DIAL\r")), Result::kOk);
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  // A single read at 250 ms, as the carrier library does; the 1500 ms delay has not yet passed.
  EXPECT_EQ(Collect(1, 0), "");
  std::string dial = "\r\n*QRV*DIAL: 1012345678\r\n\r\nOK\r\n";
  EXPECT_EQ(Collect(dial.size(), 4000), dial);

  Change([](ModemSettings* s) {
    s->delay_ms = 0;
    s->late_ok_ms = 700;
  });
  EXPECT_EQ(Exchange("AT*QRV*DIAL\r", dial.size()), dial);
  // The value and the OK went in two writes, the OK late_ok_ms after the value.
  ASSERT_TRUE(modem_.WaitForEvent("answer", 3, 2000));
  std::vector<std::string> events = modem_.Events();
  ASSERT_GE(events.size(), 2u);
  // The value and the OK are recorded as separate answer events, the OK last.
  EXPECT_EQ(events[events.size() - 2], "answer \\r\\n*QRV*DIAL: 1012345678\\r\\n");
  EXPECT_EQ(events.back(), "answer \\r\\nOK\\r\\n");
}

TEST_F(PtyModemTest, FloodsSendsInPiecesAndHangsUpAsTold) {
  const std::string dial = "\r\n*QRV*DIAL: 1012345678\r\n\r\nOK\r\n";
  Change([](ModemSettings* s) { s->flood_bytes = 5000; });
  // 5000 bytes of noise come ahead of the regular 31-byte answer.
  std::string flooded = Exchange("AT*QRV*DIAL\r", 5000 + dial.size());
  ASSERT_EQ(flooded.size(), 5000 + dial.size());
  EXPECT_EQ(flooded.substr(0, 5000).find_first_of("Oo"), std::string::npos) << "no OK in the noise";
  EXPECT_EQ(flooded.substr(5000), dial);

  // Four bytes every 100 ms: a quarter second after the command only the first pieces are there.
  Change([](ModemSettings* s) {
    s->flood_bytes = 0;
    s->piece_bytes = 4;
    s->piece_pause_ms = 100;
  });
  ASSERT_EQ(platform::WriteSerialPort(port_, Bytes("AT*QRV*DIAL\r")), Result::kOk);
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  std::string early = Collect(1, 0);
  // The first piece goes at once, so at least 4 bytes are there; 8 pieces 100 ms apart cannot all
  // have arrived by 250 ms.
  EXPECT_GE(early.size(), 4u);
  EXPECT_LT(early.size(), dial.size());
  EXPECT_EQ(early + Collect(dial.size() - early.size(), 6000), dial);

  // Ten bytes, then the line is gone: the port's device with it.
  Change([](ModemSettings* s) {
    s->piece_bytes = 0;
    s->hang_up_after_bytes = 10;
  });
  ASSERT_EQ(platform::WriteSerialPort(port_, Bytes("AT*QRV*DIAL\r")), Result::kOk);
  ASSERT_TRUE(modem_.WaitForEvent("hung up", 1, 2000));
  uint8_t buffer[64];
  size_t count = 0;
  Result read = platform::ReadArrivedBytes(port_, buffer, &count);
  // After the hang-up the read either fails or returns no more than the 10 bytes sent.
  EXPECT_TRUE(read == Result::kIoError || count <= 10) << platform::ResultName(read);
  platform::CloseSerialPort(&port_);
  // The device went with the hang-up, so the port can no longer be opened.
  EXPECT_EQ(platform::OpenSerialPort("COM7:", &port_), Result::kNotFound);
  EXPECT_EQ(modem_.Events().back(), "hung up");
}

TEST_F(PtyModemTest, RecordsEachCloseOfThePort) {
  std::string dial = "\r\n*QRV*DIAL: 1012345678\r\n\r\nOK\r\n";
  for (size_t round = 1; round <= 3; ++round) {
    EXPECT_EQ(Exchange("AT*QRV*DIAL\r", dial.size()), dial) << round;
    // No close is recorded while the port stays open; each CloseSerialPort then adds exactly one.
    EXPECT_EQ(modem_.CountEvents("closed"), round - 1) << "the port is still open";
    platform::CloseSerialPort(&port_);
    EXPECT_TRUE(modem_.WaitForEvent("closed", round, 2000)) << round;
    OpenPort();
  }
  // Four opens: the one in SetUp and one per round.
  EXPECT_TRUE(modem_.WaitForEvent("opened", 4, 2000));
  // The log on disk says the same.
  std::ifstream log(modem_.log_file());
  std::string line;
  size_t closes = 0;
  while (std::getline(log, line)) closes += line == "closed";
  // The log file holds the same three closes, one line each.
  EXPECT_EQ(closes, 3u);
}

TEST_F(PtyModemTest, LinkLivesAsLongAsTheModem) {
  const std::string link = handset_.root() + "/run/ports/COM7";
  EXPECT_EQ(fs::read_symlink(link).string(), modem_.device());
  EXPECT_TRUE(fs::exists(modem_.settings_file()));

  PtyModem second;
  std::string error;
  // A second modem on the same port is refused while the first lives, and the live link is left
  // alone.
  EXPECT_FALSE(second.Open("COM7:", settings_, &error));
  EXPECT_NE(error.find("already served"), std::string::npos) << error;
  EXPECT_EQ(fs::read_symlink(link).string(), modem_.device()) << "the live link stays";

  platform::CloseSerialPort(&port_);
  modem_.Close();
  // Close removed both the link and the live settings file.
  EXPECT_FALSE(fs::is_symlink(link));
  EXPECT_FALSE(fs::exists(modem_.settings_file()));
  EXPECT_EQ(platform::OpenSerialPort("COM7:", &port_), Result::kNotFound);

  // A stale link (its modem was killed) is replaced.
  fs::create_symlink("/dev/pts/no-such-terminal", link);
  // A different case of the same name finds the dangling COM7 link, removes it and links com7, and
  // the port still opens as COM7:.
  ASSERT_TRUE(second.Open("com7:", settings_, &error)) << error;
  EXPECT_FALSE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(handset_.root() + "/run/ports/com7").string(), second.device());
  EXPECT_EQ(platform::OpenSerialPort("COM7:", &port_), Result::kOk);
}

}  // namespace
}  // namespace handset
