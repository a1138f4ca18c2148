// Named events shared by the processes of one handset: a program creates or opens one by name,
// another signals it, and a third waits for it. Events are manual reset: once signalled an event
// stays so, releasing every waiter, until someone resets it. An event lives as the file
// run/events/<name> (its name percent-encoded where a file name could not hold it) holding "1"
// when signalled and "0" when not; it outlasts the processes that used it, like the rest of run/.
// Any thread; no state is kept in the process.
#pragma once

#include <string>
#include <string_view>

#include "platform/result.h"

namespace platform {

// Creates the event, not signalled, unless it exists already (its state then stays). kInvalid
// for an empty name.
Result OpenNamedEvent(std::string_view name);

// Signals the event (creating it if needed) and releases every process waiting on it.
Result SignalNamedEvent(std::string_view name);

// Clears the event (creating it if needed).
Result ResetNamedEvent(std::string_view name);

// Waits up to timeout_ms (negative: for ever) until the event is signalled: kOk, or kTimedOut.
// An event that does not exist yet is waited for as a non-signalled one.
Result WaitNamedEvent(std::string_view name, int timeout_ms);

// Whether the event is signalled now.
bool NamedEventSignalled(std::string_view name);

// The file that holds the event (tests and tools).
std::string NamedEventFile(std::string_view name);

}  // namespace platform
