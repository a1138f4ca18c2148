/*
 * OrbLib: the emulated handset's telephony library. Its answers come from the handset's phone
 * settings (HANDSET_ROOT/phone.ini, changed by `handsetctl phone`), read afresh on every call.
 * A handset with no settings answers as if there were nothing to report: service available,
 * network status 0, and the profile and WIPI requests fail.
 *
 * Every entry point returns 0 on success and a non-zero value on failure, and may be called from
 * any thread. Buffers belong to the caller and have the sizes below; a null one is a failure.
 */
#ifndef HANDSET_ORBLIB_ORBLIB_H_
#define HANDSET_ORBLIB_ORBLIB_H_

#include <stdint.h>

#if defined(ORBLIB_BUILDING_LIBRARY)
#define ORBLIB_EXPORT __attribute__((visibility("default")))
#else
#define ORBLIB_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define ORB_NET_STATUS_BYTES 256
#define ORB_PROFILE_URI_BYTES 260
#define ORB_WIPI_RECORD_BYTES 80

/* The WIPI request record: three texts, each after its length byte. */
#define ORB_WIPI_MIN_LENGTH 0
#define ORB_WIPI_MIN 1
#define ORB_WIPI_MIN_FIELD 26
#define ORB_WIPI_SIGNAL_LENGTH 27
#define ORB_WIPI_SIGNAL 28
#define ORB_WIPI_SIGNAL_FIELD 30
#define ORB_WIPI_TIME_LENGTH 58
#define ORB_WIPI_TIME 59
#define ORB_WIPI_TIME_FIELD 21

/* Sets *no_service to 1 when the handset has no service (it is left alone otherwise). */
ORBLIB_EXPORT int32_t OrbCheckNoSVC(uint32_t* no_service);
/* Writes the network status byte into status[0] (ORB_NET_STATUS_BYTES bytes); 2: another
   application holds a data call. */
ORBLIB_EXPORT int32_t OrbDOMESTICGetNetStatus(uint8_t* status);
/* Writes the profile text, NUL-terminated, into `profile` (ORB_PROFILE_URI_BYTES bytes); fails
   when the handset has none. */
ORBLIB_EXPORT int32_t OrbDOMESTICGetPROFILEURI(char* profile);
/* Fills the WIPI request record (ORB_WIPI_RECORD_BYTES bytes); fails when the handset has no
   record or is set to fail. */
ORBLIB_EXPORT int32_t OrbDOMESTICGetWIPIRequest(uint8_t* record);

#ifdef __cplusplus
}
#endif

#endif /* HANDSET_ORBLIB_ORBLIB_H_ */
