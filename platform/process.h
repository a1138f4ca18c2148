// Programs of the handset started as processes. The program at handset path P is the Linux
// executable fs/P (it needs its run bit); the command line is its one argument, UTF-8; the new
// process gets HANDSET_ROOT of this handset. A StartedProcess is owned by the caller; letting it
// go without waiting detaches the process (it is still reaped when it ends). One thread per
// StartedProcess.
#pragma once

#include <memory>
#include <string_view>

#include "platform/result.h"

namespace platform {

class StartedProcess {
 public:
  virtual ~StartedProcess() = default;
  // Waits at most `timeout_ms` for the process to end: kOk with *exit_code (128 + signal for a
  // process a signal ended), or kTimedOut.
  virtual Result WaitForExit(int timeout_ms, int* exit_code = nullptr) = 0;
  virtual int pid() const = 0;
};

// kNotFound for a missing program, kAccessDenied for one that cannot run, kInvalid for a path
// or command line that is not valid text. `process` may be null when the caller keeps nothing.
Result StartHandsetProgram(std::u16string_view program, std::u16string_view command_line,
                           std::unique_ptr<StartedProcess>* process);

}  // namespace platform
