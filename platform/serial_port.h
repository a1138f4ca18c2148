// Serial ports of the handset. A port name such as "COM7:" names a device of the handset; the
// handset maps it to a host device with a symbolic link in its run/ports/ folder:
//
//   HANDSET_ROOT/run/ports/COM7  ->  /dev/pts/3
//
// The link is named after the port without its final ":" ("Hayes Compatible on COM1:" is
// run/ports/"Hayes Compatible on COM1"); a link of another case is found too. Whoever provides
// the device (`handsetctl modem COM7`, a test) makes the link and removes it.
//
// A SerialPort owns its descriptor and closes it when it goes. One thread uses a port at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace platform {

class SerialPort {
 public:
  SerialPort() = default;
  ~SerialPort();
  SerialPort(SerialPort&& other) noexcept;
  SerialPort& operator=(SerialPort&& other) noexcept;
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  bool valid() const { return descriptor_ >= 0; }
  int descriptor() const { return descriptor_; }

 private:
  friend Result OpenSerialPort(std::string_view port_name, SerialPort* port);
  friend void CloseSerialPort(SerialPort* port);
  int descriptor_ = -1;
};

// The line a port is configured for. The defaults are the handset modem's line.
struct SerialLine {
  uint32_t baud_rate = 115200;      // 8 data bits, no parity, one stop bit
  uint32_t write_ms_per_byte = 10;  // a write gives up after bytes * this + write_extra_ms
  uint32_t write_extra_ms = 1000;
  uint32_t settle_ms = 50;  // pause after raising DTR and RTS
};

// The file in run/ports/ that stands for `port_name`: kInvalid for an empty name or one that
// holds "/" or is "." or "..".
Result SerialPortLinkPath(std::string_view port_name, std::string* path);

// Opens the port for reading and writing, for this process alone (no other open succeeds until
// it is closed). kNotFound when the handset has no such port or its device is gone,
// kAccessDenied when another process holds it.
Result OpenSerialPort(std::string_view port_name, SerialPort* port);

// Sets the line: the baud rate, 8N1 without parity checking, raw bytes both ways (nothing added,
// dropped or translated), reads that return at once with what has arrived; other line settings
// stay as the port reports them. Then raises DTR, then RTS (a device without modem lines, such
// as a pseudo-terminal, is fine) and waits settle_ms.
Result ConfigureSerialPort(const SerialPort& port, const SerialLine& line = {});

// Writes all bytes or gives up when the line's write time has passed: kTimedOut, with *written
// (optional) the bytes that went.
Result WriteSerialPort(const SerialPort& port, std::span<const uint8_t> bytes,
                       size_t* written = nullptr, const SerialLine& line = {});

// Reads what has arrived, at most buffer.size() bytes, without waiting: *count is 0 when
// nothing has. kIoError when the device has gone.
Result ReadArrivedBytes(const SerialPort& port, std::span<uint8_t> buffer, size_t* count);

// Drops what has arrived and not been read yet (the tail of an earlier answer, a flood), so that
// the next read starts with what comes after this call.
Result DiscardArrivedBytes(const SerialPort& port);

// Gives up exclusive use (so that the next open succeeds) and closes. An invalid port is left
// alone.
void CloseSerialPort(SerialPort* port);

}  // namespace platform
