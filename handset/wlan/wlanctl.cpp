/*
 * Exports the library's C entry points, which turn the radio reads and writes into 1/0 answers.
 */
#include "handset/wlan/wlanctl.h"

#include "handset/wlan/wlan_radio.h"

#define WLANCTL_EXPORT __attribute__((visibility("default")))

extern "C" WLANCTL_EXPORT int32_t WNICStatus(uint32_t* on) {
  // A null pointer answers 0.
  if (on == nullptr) return 0;
  switch (handset_wlan::ReadRadio()) {
    case handset_wlan::RadioRead::kOn:
      *on = 1;
      return 1;
    case handset_wlan::RadioRead::kOff:
      *on = 0;
      return 1;
    // An unknown state leaves *on untouched.
    case handset_wlan::RadioRead::kUnknown:
      break;
  }
  return 0;
}

extern "C" WLANCTL_EXPORT int32_t WNICOnOff(int32_t state) {
  // Any value but 0 or 1, such as 2 or 0x10001, is refused before the file is touched.
  if (state != 0 && state != 1) return 0;
  return handset_wlan::WriteRadio(state == 1) ? 1 : 0;
}
