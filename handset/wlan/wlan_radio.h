// The emulated handset's WLAN radio: one word in HANDSET_ROOT/run/wlan-radio ("on" or "off";
// no file: off, as after power-up). Every question reads the file again, so a switch made by one
// process of the handset (a portal application, handsetctl) is what the next question in any
// other process sees. A switch replaces the file in one step (written beside, renamed), so a
// reader never sees half a word. Any thread; never throws.
#pragma once

namespace handset_wlan {

enum class RadioRead { kOff, kOn, kUnknown };

// kUnknown when the handset has no folder or the file holds anything but "on" or "off".
RadioRead ReadRadio();

// False when the state cannot be stored.
bool WriteRadio(bool on);

}  // namespace handset_wlan
