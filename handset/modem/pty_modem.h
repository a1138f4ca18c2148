// The handset's modem on a pseudo-terminal. Open() makes the terminal, links the port name to
// its device in run/ports/ (see platform/serial_port.h) and writes the live settings file
// run/modem/<PORT>.ini; Serve() then answers the AT dialogue of modem_reply.h on the caller's
// thread, reading the live file again before every answer, until a stop descriptor becomes
// readable. Close() (and the destructor) removes the link.
//
// What the modem sees is recorded, in memory and one line each in run/modem/<PORT>.log:
//   opened             a process opened the port's device
//   closed             a process closed it
//   command <line>     a command line, with \r, \n and other control bytes escaped
//   answer <bytes>     what went back (each part of a late answer on its own line)
//   hung up            the modem hung up mid-answer (hang_up_after_bytes) and serves no more
//   settings <problem> the live file could not be read; the last good settings stay
//
// One modem per object. Open, Close and Serve belong to one thread; Events and WaitForEvent may
// be called from any thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "handset/modem/modem_settings.h"

namespace handset {

class PtyModem {
 public:
  PtyModem() = default;
  ~PtyModem();
  PtyModem(const PtyModem&) = delete;
  PtyModem& operator=(const PtyModem&) = delete;

  // Makes the terminal for `port_name` ("COM7:") of this process's handset. Refuses a port
  // whose link leads to a live device (another modem serves it); replaces a stale link.
  bool Open(std::string_view port_name, const ModemSettings& settings, std::string* error);

  // Answers until stop_fd is readable or the modem is closed.
  void Serve(int stop_fd);

  // Serve on a thread of this object's own, until Stop() (tests and embedders).
  bool StartThread(std::string* error);
  void Stop();

  // Stops, removes the link (when it is still ours) and the live settings file, closes the
  // terminal. The log stays.
  void Close();

  const std::string& device() const { return device_; }
  const std::string& link() const { return link_; }
  const std::string& settings_file() const { return settings_file_; }
  const std::string& log_file() const { return log_file_; }

  std::vector<std::string> Events() const;
  // How many recorded events equal `event` ("closed") or start with it and a blank ("command").
  size_t CountEvents(std::string_view event) const;
  // Waits up to timeout_ms until CountEvents(event) reaches `count`.
  bool WaitForEvent(std::string_view event, size_t count, int timeout_ms) const;

 private:
  void Record(std::string event);
  // False when told to stop while waiting.
  bool Pause(int stop_fd, uint32_t ms);
  void HandleLine(std::string_view line, int stop_fd);
  void Send(std::string_view bytes);
  // Sends in pieces of the settings' piece_bytes, piece_pause_ms apart; false when told to stop.
  bool SendInPieces(std::string_view bytes, int stop_fd);
  // Closes the terminal from the modem's side.
  void HangUp();
  // Reads once from the terminal and answers each whole line; false when nothing was read.
  bool ReadCommands(int stop_fd);

  int master_ = -1;
  std::string device_;
  std::string link_;
  std::string settings_file_;
  std::string log_file_;
  ModemSettings settings_;
  unsigned answered_ = 0;

  int watch_ = -1;       // inotify on the terminal's device
  int openers_ = 0;      // descriptors of the far side now open
  std::string pending_;  // the start of a command line

  int stop_pipe_[2] = {-1, -1};
  std::thread thread_;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> events_;
  std::ofstream log_;
};

// The live settings file and the log of the modem on `port_name` under this process's handset.
std::string ModemSettingsFile(std::string_view port_name);
std::string ModemLogFile(std::string_view port_name);

}  // namespace handset
