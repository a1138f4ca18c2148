/*
 * Opens handset serial ports by resolving a port name to a link under RunDir()/ports, then drives
 * the host terminal behind it with termios, ioctl, read, write and poll. The expected order is
 * OpenSerialPort, then ConfigureSerialPort, then WriteSerialPort, ReadArrivedBytes and
 * DiscardArrivedBytes as needed, then CloseSerialPort or the destructor. The descriptor is opened
 * non-blocking and marked exclusive, so I/O here waits only through a bounded poll or not at all.
 * SerialPort holds just the descriptor, -1 when closed, and a move leaves the source at -1 so only
 * one owner closes it.
 */
#include "platform/serial_port.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <utility>

#include "platform/errno_result.h"
#include "platform/handset_root.h"

namespace platform {
namespace {

std::string PortsDir() { return RunDir() + "/ports"; }

// Only A to Z are folded to lower case; every other byte must match exactly.
bool SameAsciiIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The link of another case, when the exact one is missing (port names ignore case).
std::string FindLinkIgnoringCase(const std::string& exact) {
  // With ".../ports/com7" the directory is ".../ports" and the wanted entry is "com7".
  size_t slash = exact.rfind('/');
  std::string dir = exact.substr(0, slash);
  std::string_view wanted = std::string_view(exact).substr(slash + 1);
  // An unopenable directory returns the exact path unchanged, so the open that follows fails on it
  // as it would have.
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return exact;
  std::string found = exact;
  // Takes the first entry that matches ignoring case, which may be the exact name itself; with no
  // match the exact path comes back.
  while (dirent* entry = readdir(d)) {
    if (SameAsciiIgnoringCase(entry->d_name, wanted)) {
      found = dir + "/" + entry->d_name;
      break;
    }
  }
  closedir(d);
  return found;
}

// Only the eight listed rates are accepted: 4800 or 250000 returns false, and ConfigureSerialPort
// then answers kInvalid.
bool BaudConstant(uint32_t rate, speed_t* speed) {
  struct Pair {
    uint32_t rate;
    speed_t speed;
  };
  static constexpr Pair kRates[] = {{9600, B9600},     {19200, B19200},   {38400, B38400},
                                    {57600, B57600},   {115200, B115200}, {230400, B230400},
                                    {460800, B460800}, {921600, B921600}};
  for (const Pair& p : kRates) {
    if (p.rate == rate) {
      *speed = p.speed;
      return true;
    }
  }
  return false;
}

// Raises one modem line. Devices without modem lines (a pseudo-terminal) refuse the request.
Result RaiseLine(int descriptor, int line) {
  // TIOCMBIS sets only the bits given in line, such as TIOCM_DTR or TIOCM_RTS, and leaves the
  // other modem lines as they are.
  if (ioctl(descriptor, TIOCMBIS, &line) == 0 || errno == ENOTTY || errno == EINVAL) {
    return Result::kOk;
  }
  return ResultFromErrno(errno);
}

}  // namespace

// Going through CloseSerialPort also clears the exclusive mark, so a destroyed port does not keep
// the device locked.
SerialPort::~SerialPort() { CloseSerialPort(this); }

SerialPort::SerialPort(SerialPort&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)) {}

// The self-check keeps a self-move from closing the descriptor it would then keep.
SerialPort& SerialPort::operator=(SerialPort&& other) noexcept {
  if (this != &other) {
    CloseSerialPort(this);
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}

// Only one trailing colon is stripped: "COM7::" becomes "COM7:", and ":" becomes empty and is
// refused. The checks run after stripping, so "..:" is refused as "..".
Result SerialPortLinkPath(std::string_view port_name, std::string* path) {
  std::string_view name = port_name;
  if (name.ends_with(':')) name.remove_suffix(1);
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos) {
    return Result::kInvalid;
  }
  *path = PortsDir() + "/" + std::string(name);
  return Result::kOk;
}

Result OpenSerialPort(std::string_view port_name, SerialPort* port) {
  // Any earlier descriptor is closed first, so a failed open leaves the port invalid rather than
  // still holding the old device.
  CloseSerialPort(port);
  std::string link;
  Result r = SerialPortLinkPath(port_name, &link);
  if (!Ok(r)) return r;
  link = FindLinkIgnoringCase(link);
  // Non-blocking: the open must not wait for a carrier, and reads and writes never block.
  int fd = open(link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    int error = errno;
    if (error == EBUSY) return Result::kAccessDenied;
    if (error == ENXIO || error == EIO) return Result::kNotFound;  // the device side is gone
    return ResultFromErrno(error);
  }
  // A link to a regular file opens fine, so this check is what refuses it, before any terminal
  // ioctl is tried.
  if (!isatty(fd)) {
    close(fd);
    return Result::kInvalid;
  }
  // If the exclusive mark cannot be set, the descriptor is closed here because the port does not
  // own it yet.
  if (ioctl(fd, TIOCEXCL) != 0) {
    int error = errno;
    close(fd);
    return ResultFromErrno(error);
  }
  port->descriptor_ = fd;
  return Result::kOk;
}

Result ConfigureSerialPort(const SerialPort& port, const SerialLine& line) {
  if (!port.valid()) return Result::kInvalid;
  speed_t speed;
  // The rate is checked before any terminal state is read or changed, so an unsupported rate
  // leaves the port untouched.
  if (!BaudConstant(line.baud_rate, &speed)) return Result::kInvalid;
  termios t;
  // Starting from the current attributes keeps every setting not cleared or set below.
  if (tcgetattr(port.descriptor(), &t) != 0) return ResultFromErrno(errno);
  // Raw bytes: no translation of carriage returns or line feeds, no echo, no signals, no software
  // flow control, nothing stripped; hardware flow control stays as the port has it.
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                      IXON | IXOFF | IXANY | INPCK | IGNPAR);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  // CSIZE is cleared before CS8 is set because the size bits form one field; CLOCAL ignores modem
  // status lines and CREAD enables the receiver.
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB);
  t.c_cflag |= CS8 | CREAD | CLOCAL;
  // A read returns at once with what has arrived.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  if (cfsetispeed(&t, speed) != 0 || cfsetospeed(&t, speed) != 0) return ResultFromErrno(errno);
  if (tcsetattr(port.descriptor(), TCSANOW, &t) != 0) return ResultFromErrno(errno);
  // If raising DTR fails, RTS is not tried and the error returns before the settle pause.
  Result r = RaiseLine(port.descriptor(), TIOCM_DTR);
  if (Ok(r)) r = RaiseLine(port.descriptor(), TIOCM_RTS);
  if (!Ok(r)) return r;
  std::this_thread::sleep_for(std::chrono::milliseconds(line.settle_ms));
  return Result::kOk;
}

Result WriteSerialPort(const SerialPort& port, std::span<const uint8_t> bytes, size_t* written,
                       const SerialLine& line) {
  size_t done = 0;
  if (written != nullptr) *written = 0;
  if (!port.valid()) return Result::kInvalid;
  using Clock = std::chrono::steady_clock;
  // One deadline covers the whole write: with the defaults, 13 bytes allow 13 * 10 + 1000 = 1130
  // ms. The product is taken in 64 bits so a large span does not wrap.
  const auto deadline =
      Clock::now() + std::chrono::milliseconds(uint64_t{line.write_ms_per_byte} * bytes.size() +
                                               line.write_extra_ms);
  Result result = Result::kOk;
  while (done < bytes.size()) {
    // On the non-blocking descriptor a full output buffer shows as EAGAIN or a zero count, which
    // falls through to the deadline check and poll.
    ssize_t n = write(port.descriptor(), bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      result = ResultFromErrno(errno);
      break;
    }
    // Recomputed each round, so time spent in earlier partial writes counts against the same
    // budget.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      result = Result::kTimedOut;
      break;
    }
    pollfd p = {port.descriptor(), POLLOUT, 0};
    // A poll that times out or is interrupted just loops back; the next round either writes or
    // finds the deadline passed.
    if (poll(&p, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) {
      result = ResultFromErrno(errno);
      break;
    }
  }
  // Reached on every exit after the validity check, so errors and time-outs still report the bytes
  // already accepted.
  if (written != nullptr) *written = done;
  return result;
}

Result ReadArrivedBytes(const SerialPort& port, std::span<uint8_t> buffer, size_t* count) {
  *count = 0;
  if (!port.valid()) return Result::kInvalid;
  // An empty buffer returns without touching the descriptor, so it cannot report a hang-up.
  if (buffer.empty()) return Result::kOk;
  for (;;) {
    ssize_t n = read(port.descriptor(), buffer.data(), buffer.size());
    if (n > 0) {
      *count = static_cast<size_t>(n);
      return Result::kOk;
    }
    if (n == 0) {
      // Nothing arrived, or the device hung up (its reads then end at once, for ever).
      pollfd p = {port.descriptor(), POLLIN, 0};
      // A zero-time poll tells a quiet line from a hung-up one; only POLLHUP or POLLERR turns the
      // empty read into kIoError.
      if (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR))) return Result::kIoError;
      return Result::kOk;
    }
    if (errno == EINTR) continue;
    // *count was already set to 0 above, so nothing more is needed.
    if (errno == EAGAIN) return Result::kOk;
    return ResultFromErrno(errno);
  }
}

Result DiscardArrivedBytes(const SerialPort& port) {
  if (!port.valid()) return Result::kInvalid;
  // TCIFLUSH drops only received, unread bytes; output still queued is kept.
  if (tcflush(port.descriptor(), TCIFLUSH) != 0) return ResultFromErrno(errno);
  return Result::kOk;
}

void CloseSerialPort(SerialPort* port) {
  if (!port->valid()) return;
  // The exclusive mark belongs to the device, not to this descriptor: left set, it would refuse
  // the next open for as long as the device lives.
  ioctl(port->descriptor_, TIOCNXCL);
  close(std::exchange(port->descriptor_, -1));
}

}  // namespace platform
