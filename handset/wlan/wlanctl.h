/* The emulated handset's WLAN management library, installed as "\windows\wlanctl.dll". Programs
 * load it by path and look its two entry points up by name. C linkage; nothing is thrown out of
 * it; any thread. */
#ifndef HANDSET_WLAN_WLANCTL_H_
#define HANDSET_WLAN_WLANCTL_H_

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Stores in *on non-zero when the radio is on, 0 when it is off, and answers non-zero. Answers 0
 * (and leaves *on alone) when the state cannot be known or `on` is null. */
int32_t WNICStatus(uint32_t* on);

/* Switches the radio: 1 on, 0 off. Answers 1 when the radio is now in that state, 0 when the
 * request is refused (any other value) or cannot be stored. */
int32_t WNICOnOff(int32_t state);

typedef int32_t (*WNICStatusEntry)(uint32_t* on);
typedef int32_t (*WNICOnOffEntry)(int32_t state);

#ifdef __cplusplus
}
#endif

#endif /* HANDSET_WLAN_WLANCTL_H_ */
