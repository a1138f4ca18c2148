// The handset's identity as the PC reads it: the subscriber number and its type, the model name
// and the user-agent text, each produced as multibyte text in the handset's code page. Producing
// "CLID" stores the subscriber number as read (for the user-agent text); producing "MODEL_NAME"
// sets the process-wide handset model index that selects the card folders. Both are kept here
// for the life of the process. Called on the receive thread only.
#pragma once

#include <span>
#include <string_view>

namespace agent {

// Writes the field "CLID_TYPE", "CLID", "MODEL_NAME" or "UASTRING" (exact names) into `out` as
// text with a terminating NUL, cut to fit. 0 when produced; -1 when `out` is empty or the name
// is not one of the four.
int GetDeviceField(std::string_view name, std::span<char> out);

// Finds the handset model in the UTF-16 OEM text held in `text` (NUL-terminated), rewriting it
// with the canonical model name where the model table says so. Returns the model index (0..11;
// 0 for a handset outside the table).
int GetHandsetModel(std::span<char16_t> text);

// Shortens an 11-character number held in `text` (NUL-terminated) to 10 characters and returns
// 1; any other text becomes "0000000000" (cut to fit) and 0 is returned.
int NormaliseClid(std::span<char> text);

// The subscriber number as last read for "CLID", before normalisation (at most 11 bytes).
std::string_view StoredSubscriberNumber();

}  // namespace agent
