/*
 * Tests the serial port functions against a pseudo-terminal: the fixture makes a handset root,
 * opens a pty master and links run/ports/COM7 to its slave, so OpenSerialPort opens the slave as a
 * handset port. Each test plays the device by reading and writing the master directly. The cases
 * cover raw line settings, reads of what has arrived, discarding across a reopen, exclusive use
 * and its release, name mapping, device loss and write time-outs.
 */
#include "platform/serial_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/handset_root.h"
#include "platform/unique_fd.h"
#include "testsupport/temp_handset.h"

namespace platform {
namespace {
namespace fs = std::filesystem;

// Views the characters of text as bytes without copying; the span is valid only while the text is.
std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// A handset whose port COM7 is the far end of a pseudo-terminal this test holds.
class SerialPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetHandsetRoot(handset_.root());
    // The master is non-blocking, so the device-side reads in MasterReads never hang.
    master_.Reset(posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK));
    ASSERT_TRUE(master_.valid());
    // The slave named by ptsname can be opened only after grantpt and unlockpt succeed.
    ASSERT_EQ(grantpt(master_.get()), 0);
    ASSERT_EQ(unlockpt(master_.get()), 0);
    device_ = ptsname(master_.get());
    fs::create_directories(handset_.root() + "/run/ports");
    // The link name has no colon, matching what SerialPortLinkPath builds from "COM7:".
    fs::create_symlink(device_, handset_.root() + "/run/ports/COM7");
  }

  // What the device side received within a bounded wait for `expected` bytes.
  std::string MasterReads(size_t expected) {
    std::string got;
    // Bounded at 100 polls of 20 ms, about two seconds, so missing bytes fail the comparison
    // instead of hanging the test.
    for (int i = 0; i < 100 && got.size() < expected; ++i) {
      pollfd p = {master_.get(), POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      char buffer[256];
      ssize_t n = read(master_.get(), buffer, sizeof buffer);
      if (n > 0) got.append(buffer, static_cast<size_t>(n));
    }
    return got;
  }

  testsupport::TempHandset handset_;
  UniqueFd master_;
  std::string device_;
};

TEST_F(SerialPortTest, ConfiguresARawLineThatReadsWhatArrived) {
  SerialPort port;
  ASSERT_EQ(OpenSerialPort("COM7:", &port), Result::kOk);
  ASSERT_EQ(ConfigureSerialPort(port), Result::kOk);  // no modem lines on a pty: still fine

  termios t;
  ASSERT_EQ(tcgetattr(port.descriptor(), &t), 0);
  EXPECT_EQ(cfgetospeed(&t), B115200);
  EXPECT_EQ(cfgetispeed(&t), B115200);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), 0u);
  EXPECT_EQ(t.c_iflag & (INPCK | ICRNL | IGNCR | INLCR | ISTRIP | IXON), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(t.c_cc[VMIN], 0);
  EXPECT_EQ(t.c_cc[VTIME], 0);

  uint8_t buffer[1023];
  // Starts at 99 so the check proves ReadArrivedBytes really sets *count to 0.
  size_t count = 99;
  EXPECT_EQ(ReadArrivedBytes(port, buffer, &count), Result::kOk);
  EXPECT_EQ(count, 0u) << "nothing has arrived yet";

  size_t written = 0;
  ASSERT_EQ(WriteSerialPort(port, Bytes("AT*QRV*PING\r\n"), &written), Result::kOk);
  // 13 is the length of "AT*QRV*PING\r\n", carriage return and line feed included.
  EXPECT_EQ(written, 13u);
  EXPECT_EQ(MasterReads(13), "AT*QRV*PING\r\n");

  // Carriage returns, line feeds and NUL bytes arrive as sent.
  const std::string reply("\r\n*QRV*PONG: 0,20261213061715\r\n\0\r\nOK\r\n", 39);
  ASSERT_EQ(write(master_.get(), reply.data(), reply.size()), static_cast<ssize_t>(reply.size()));
  std::string got;
  // The reply may come over several reads, so they are collected for up to 100 rounds of 10 ms.
  for (int i = 0; i < 100 && got.size() < reply.size(); ++i) {
    ASSERT_EQ(ReadArrivedBytes(port, buffer, &count), Result::kOk);
    got.append(reinterpret_cast<char*>(buffer), count);
    if (got.size() < reply.size()) usleep(10000);
  }
  EXPECT_EQ(got, reply);
}

TEST_F(SerialPortTest, DiscardDropsWhatArrivedEvenAcrossAReopen) {
  SerialPort port;
  ASSERT_EQ(OpenSerialPort("COM7:", &port), Result::kOk);
  ASSERT_EQ(ConfigureSerialPort(port), Result::kOk);
  // More than one read takes: what is not read stays on the line, also after the port is closed
  // and opened again.
  const std::string flood(5000, 'x');
  // 5000 bytes exceed the 1023-byte buffer, so one read cannot drain them.
  ASSERT_EQ(write(master_.get(), flood.data(), flood.size()), static_cast<ssize_t>(flood.size()));
  // Gives the pty time to pass the flood to the slave side before the read.
  usleep(50000);
  uint8_t buffer[1023];
  size_t count = 0;
  ASSERT_EQ(ReadArrivedBytes(port, buffer, &count), Result::kOk);
  EXPECT_EQ(count, sizeof buffer);
  CloseSerialPort(&port);
  ASSERT_EQ(OpenSerialPort("COM7:", &port), Result::kOk);
  ASSERT_EQ(ConfigureSerialPort(port), Result::kOk);
  // A one-byte span checks that a read takes no more than buffer.size().
  ASSERT_EQ(ReadArrivedBytes(port, std::span<uint8_t>(buffer, 1), &count), Result::kOk);
  EXPECT_EQ(count, 1u) << "the rest is still there";

  ASSERT_EQ(DiscardArrivedBytes(port), Result::kOk);
  ASSERT_EQ(ReadArrivedBytes(port, buffer, &count), Result::kOk);
  EXPECT_EQ(count, 0u);
  ASSERT_EQ(write(master_.get(), "fresh", 5), 5);
  std::string got;
  for (int i = 0; i < 100 && got.size() < 5; ++i) {
    ASSERT_EQ(ReadArrivedBytes(port, buffer, &count), Result::kOk);
    got.append(reinterpret_cast<char*>(buffer), count);
    if (got.size() < 5) usleep(10000);
  }
  EXPECT_EQ(got, "fresh");
  CloseSerialPort(&port);
  // After the close the port is invalid, so kInvalid comes back before any tcflush.
  EXPECT_EQ(DiscardArrivedBytes(port), Result::kInvalid);
}

TEST_F(SerialPortTest, ExclusiveUseEndsWithTheClose) {
  SerialPort port;
  ASSERT_EQ(OpenSerialPort("COM7:", &port), Result::kOk);
  int exclusive = 0;
  // TIOCGEXCL reads the device's exclusive flag, which OpenSerialPort set.
  ASSERT_EQ(ioctl(port.descriptor(), TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 1);
  if (geteuid() != 0) {  // the superuser passes an exclusive mark
    SerialPort second;
    EXPECT_EQ(OpenSerialPort("COM7:", &second), Result::kAccessDenied);
  }
  CloseSerialPort(&port);
  EXPECT_FALSE(port.valid());

  // The pseudo-terminal outlives the close: the mark must be gone from it.
  UniqueFd plain(open(device_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK));
  ASSERT_TRUE(plain.valid());
  ASSERT_EQ(ioctl(plain.get(), TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0);
  // Closes this plain descriptor so it does not stay open on the slave during the reopens below.
  plain.Reset();
  // Each round closes by move-assignment from an empty port; had that close left the mark, the
  // next open would fail with kAccessDenied for a non-root user.
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(OpenSerialPort("COM7:", &port), Result::kOk) << "open " << i;
    ASSERT_EQ(ConfigureSerialPort(port), Result::kOk);
    port = SerialPort();  // the destructor closes the same way
  }
}

TEST_F(SerialPortTest, PortNamesMapToLinksInRunPorts) {
  struct Case {
    const char* name;
    Result expected;
  } const cases[] = {
      {"COM7:", Result::kOk},
      {"COM7", Result::kOk},
      {"com7:", Result::kOk},
      {"COM9:", Result::kNotFound},
      {"", Result::kInvalid},
      {":", Result::kInvalid},
      {"../ports/COM7", Result::kInvalid},
      {"..:", Result::kInvalid},
      {"Hayes Compatible on COM1:", Result::kNotFound},
  };
  for (const Case& c : cases) {
    SerialPort port;
    // "com7:" succeeds only through the case-insensitive lookup; "COM9:" and the Hayes name are
    // valid names without links; "", ":" and "..:" are empty or ".." once the colon goes;
    // "../ports/COM7" holds a slash.
    EXPECT_EQ(OpenSerialPort(c.name, &port), c.expected) << '"' << c.name << '"';
    // A failure must leave the port invalid and a success valid.
    EXPECT_EQ(port.valid(), c.expected == Result::kOk) << c.name;
  }
  std::string path;
  ASSERT_EQ(SerialPortLinkPath("Hayes Compatible on COM1:", &path), Result::kOk);
  // The spaces stay in the file name; only the trailing colon is dropped.
  EXPECT_EQ(path, handset_.root() + "/run/ports/Hayes Compatible on COM1");

  // A link to something that is not a terminal is not a port.
  std::string file = handset_.root() + "/run/plain";
  std::ofstream(file) << "x";
  fs::create_symlink(file, handset_.root() + "/run/ports/COM5");
  SerialPort port;
  // The regular file itself opens, so this kInvalid comes from the terminal check.
  EXPECT_EQ(OpenSerialPort("COM5:", &port), Result::kInvalid);
}

TEST_F(SerialPortTest, DeviceGoneFailsOpenAndRead) {
  SerialPort port;
  ASSERT_EQ(OpenSerialPort("COM7:", &port), Result::kOk);
  // Closing the only master descriptor ends the pty and leaves the opened slave hung up.
  master_.Reset();  // the device side goes away
  uint8_t buffer[16];
  size_t count = 0;
  EXPECT_EQ(ReadArrivedBytes(port, buffer, &count), Result::kIoError);
  CloseSerialPort(&port);
  EXPECT_EQ(OpenSerialPort("COM7:", &port), Result::kNotFound) << "link left dangling";
}

TEST_F(SerialPortTest, WriteGivesUpWhenNobodyReads) {
  SerialPort port;
  ASSERT_EQ(OpenSerialPort("COM7:", &port), Result::kOk);
  ASSERT_EQ(ConfigureSerialPort(port), Result::kOk);
  SerialLine short_wait;
  // Zero per byte plus 50 ms gives a 50 ms deadline whatever the size.
  short_wait.write_ms_per_byte = 0;
  short_wait.write_extra_ms = 50;
  std::vector<uint8_t> lots(1 << 20, 'A');  // far more than the terminal buffers
  size_t written = 0;
  // Nobody reads the master, so once the pty buffers fill, every write gets EAGAIN until the
  // deadline passes.
  EXPECT_EQ(WriteSerialPort(port, lots, &written, short_wait), Result::kTimedOut);
  EXPECT_GT(written, 0u);
  EXPECT_LT(written, lots.size());
}

}  // namespace
}  // namespace platform
