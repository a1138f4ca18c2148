/*
 * RUNOCM: the portal connection library of the handset, built on QRVCM (qrvcm.h). A portal
 * application links or loads librunocm.so to bring the data connection up and authorise the
 * handset at the portal, to read the user-agent header as text and as a record, to pick up the
 * stored portal login, to ask for the location, the subscriber number and the network time, and
 * to switch the WLAN radio.
 *
 * Conventions:
 * - Text is UTF-16 (char16_t), terminated by a NUL unit. Output buffers belong to the caller;
 *   each function names the size it writes into (in units, the NUL included), and the library
 *   never writes past it. Input text longer than the field it goes to is cut, the NUL kept.
 *   No output pointer is checked: pass valid ones.
 * - Every function returns an int32_t: 0 for success, or a negative code:
 *     -1  bad arguments, or QrvSetModemConfig refused the settings
 *     -2  the modem exchange failed (RUNOGetLocation, RUNOGetMinNo)
 *     -3  no value (RUNOGetAntenaLevel, RUNOGetCurrentTime)
 *     -7  RUNOCM_ERROR_CONNECTING: the connection was not started
 *     -8  already online with the same portal ID and no forced authorisation
 *     -10 not online, the value needs the connection, or QrvDisconnect failed
 *     -12 the query failed
 *   RUNOCheckNoSVC, RUNOIsPhoneActive and RUNOCheckWLanPower answer truth values instead.
 * - The thread that loads the library (the main thread when linked) must run a message loop: the
 *   library's hidden window "_Authorize_Class__" lives there and receives QRVCM's connection
 *   events; progress reaches the client window given to the connect calls as WM_RUNO_NOTIFY
 *   (wParam the event code, lParam its detail). QRVCM's own WM_QRV_NOTIFY events are passed on
 *   in the same message, so the client sees one code space.
 * - The functions may be called from any thread.
 */
#ifndef RUNOCM_RUNOCM_H_
#define RUNOCM_RUNOCM_H_

#include <stddef.h>
#include <stdint.h>
#include <uchar.h>

#include "qrvcm.h"

#if defined(RUNOCM_BUILDING_LIBRARY)
#define RUNOCM_EXPORT __attribute__((visibility("default")))
#else
#define RUNOCM_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The message posted to the client window. */
#define WM_RUNO_NOTIFY 0x1310

/* Events of the library itself (wParam of WM_RUNO_NOTIFY); the QRV_EVT_* codes come as well. */
#define RUNO_EVT_AUTHORIZING 7  /* an authorisation is about to start; lParam 0 */
#define RUNO_EVT_PORTAL_498 8   /* the portal answered 498; lParam 0 */
#define RUNO_EVT_AUTH_FAILED 9  /* lParam RUNOCM_ERROR_CONNECTING or RUNOCM_ERROR_UNKNOWN_STATUS */
#define RUNO_EVT_AUTHORIZED 10  /* the portal answered 200; lParam 0 */
#define RUNO_EVT_PORTAL_497 14  /* the portal answered 497; lParam 0 */

/* Authorisation states. */
#define ST_IDLE 0
#define ST_CONNECTING 1
#define ST_CONNECTED 4
#define ST_AUTHORIZED 6

/* The connection was not started; also the detail of RUNO_EVT_AUTH_FAILED when the server could
   not be reached. */
#define RUNOCM_ERROR_CONNECTING (-7)
/* Detail of RUNO_EVT_AUTH_FAILED: the portal answered a status other than 200, 497, 498. */
#define RUNOCM_ERROR_UNKNOWN_STATUS (-9)

/* The user-agent header decoded into numbers, little-endian, 32 bytes. */
typedef struct RunoUserAgentInfo {
  int32_t subscriber;         /* the subscriber number without the MIN's first three digits */
  int32_t service_type;       /* one digit */
  int32_t device_type;        /* one digit */
  int32_t browser_type;       /* two digits */
  uint8_t browser_version[2]; /* the two characters of the version */
  uint8_t terminator;         /* 0 */
  uint8_t padding;            /* not written */
  int32_t reserved;           /* not written: keeps what the caller put there */
  int32_t screen_size;        /* six digits */
  int32_t colour;             /* two digits */
} RunoUserAgentInfo;

#ifdef __cplusplus
#define RUNOCM_STATIC_ASSERT static_assert
#else
#define RUNOCM_STATIC_ASSERT _Static_assert
#endif
RUNOCM_STATIC_ASSERT(sizeof(RunoUserAgentInfo) == 32, "RunoUserAgentInfo is 32 bytes");
RUNOCM_STATIC_ASSERT(offsetof(RunoUserAgentInfo, subscriber) == 0, "subscriber at 0");
RUNOCM_STATIC_ASSERT(offsetof(RunoUserAgentInfo, service_type) == 4, "service_type at 4");
RUNOCM_STATIC_ASSERT(offsetof(RunoUserAgentInfo, device_type) == 8, "device_type at 8");
RUNOCM_STATIC_ASSERT(offsetof(RunoUserAgentInfo, browser_type) == 12, "browser_type at 12");
RUNOCM_STATIC_ASSERT(offsetof(RunoUserAgentInfo, browser_version) == 16, "browser_version at 16");
RUNOCM_STATIC_ASSERT(offsetof(RunoUserAgentInfo, terminator) == 18, "terminator at 18");
RUNOCM_STATIC_ASSERT(offsetof(RunoUserAgentInfo, padding) == 19, "padding at 19");
RUNOCM_STATIC_ASSERT(offsetof(RunoUserAgentInfo, reserved) == 20, "reserved at 20");
RUNOCM_STATIC_ASSERT(offsetof(RunoUserAgentInfo, screen_size) == 24, "screen_size at 24");
RUNOCM_STATIC_ASSERT(offsetof(RunoUserAgentInfo, colour) == 28, "colour at 28");
#undef RUNOCM_STATIC_ASSERT

/* 1 when the handset has service (QrvCheckNoSVC answered 0), else 0. */
RUNOCM_EXPORT int32_t RUNOCheckNoSVC(void);
/* Stores `number` (10 or 13 units) and authorises again. 0, -1. */
RUNOCM_EXPORT int32_t RUNOCheckUserNum(const char16_t* number);
/* 1 when the WLAN radio is on, 0 when off (or the WLAN library cannot answer), 2 when the state
   cannot be known. */
RUNOCM_EXPORT int32_t RUNOCheckWLanPower(void);
/* Brings the connection up if needed and authorises at the portal (`authorise` non-zero); events
   go to `client`. `id` and `password` (each up to 255 units) are stored as the login once the
   portal accepts them, when both are non-empty. `force` non-zero authorises again although the
   same ID is online. 0, -1, -7, -8. */
RUNOCM_EXPORT int32_t RUNOConnectServer(struct HandsetWindow* client, int32_t authorise,
                                        const char16_t* id, const char16_t* password,
                                        int32_t force);
/* RUNOConnectServer that goes on without a user-agent header online, and gives `proxy` to QRVCM
   when it dials. 0, -1, -7, -8. */
RUNOCM_EXPORT int32_t RUNOConnectServer2(struct HandsetWindow* client, int32_t authorise,
                                         const char16_t* id, const char16_t* password,
                                         int32_t force, int32_t proxy);
/* Stores `close_all` as "CloseAll" and takes the connection down. 0, -10. */
RUNOCM_EXPORT int32_t RUNODisconnectServer(int32_t close_all);
/* Signal level (QrvGetAntennaLevel). 0, -3, -12. */
RUNOCM_EXPORT int32_t RUNOGetAntenaLevel(uint32_t* level);
/* Battery percentage (QrvGetBatteryLevel). 0, -12. */
RUNOCM_EXPORT int32_t RUNOGetBatteryLevel(uint32_t* percent);
/* The portal's version text (1024 units). 0, -10, -12. */
RUNOCM_EXPORT int32_t RUNOGetBrowserVersion(char16_t* version);
/* The last cookie the portal set (256 units). 0, -10. */
RUNOCM_EXPORT int32_t RUNOGetCookie(char16_t* cookie);
/* The network time. 0, -3. */
RUNOCM_EXPORT int32_t RUNOGetCurrentTime(QrvSystemTime* time);
/* The base-station location, zero fields completed from the last one saved. 0, -2. */
RUNOCM_EXPORT int32_t RUNOGetLocation(QrvLocation* location);
/* The stored portal login (1024 units each). 0, -10. */
RUNOCM_EXPORT int32_t RUNOGetLoginInfo(char16_t* id, char16_t* password);
/* The subscriber number (256 units). 0, -2. */
RUNOCM_EXPORT int32_t RUNOGetMinNo(char16_t* number);
/* The modem settings, as QrvGetModemConfig gives them (each text 256 units). 0. */
RUNOCM_EXPORT int32_t RUNOGetModemConfig(int32_t* auto_find, char16_t* device_name,
                                         char16_t* modem_type, int32_t* reserved,
                                         uint32_t* baud_rate, char16_t* dial_number,
                                         char16_t* nai, char16_t* nai_password);
/* The data link's two counters (QrvGetStatistics). 0, -10. */
RUNOCM_EXPORT int32_t RUNOGetStatistics(uint32_t* first, uint32_t* second);
/* The user-agent text (1024 units; at most 255 units are written). 0, -10. */
RUNOCM_EXPORT int32_t RUNOGetUserAgentString(char16_t* text);
/* The user-agent header decoded into `info`. 0, -10. */
RUNOCM_EXPORT int32_t RUNOGetUserAgentStruct(RunoUserAgentInfo* info);
/* 0 when the connection is up, else -10. */
RUNOCM_EXPORT int32_t RUNOIsOnline(void);
/* 1 when the phone is active (QrvIsPhoneActive answered 0), else 0. */
RUNOCM_EXPORT int32_t RUNOIsPhoneActive(void);
/* Remembers the application's kind and version (up to 127 units). 0. */
RUNOCM_EXPORT int32_t RUNOSetAppKindNVersion(const char16_t* text);
/* Sets the modem settings by hand (QrvSetModemConfig with auto_find 0). 0, -1. */
RUNOCM_EXPORT int32_t RUNOSetModemConfig(const char16_t* device_name, const char16_t* modem_type,
                                         int32_t reserved, uint32_t baud_rate,
                                         const char16_t* dial_number, const char16_t* nai,
                                         const char16_t* nai_password);
/* Sets the modem settings (QrvSetModemConfig). 0, -1. */
RUNOCM_EXPORT int32_t RUNOSetModemConfig2(int32_t auto_find, const char16_t* device_name,
                                          const char16_t* modem_type, int32_t reserved,
                                          uint32_t baud_rate, const char16_t* dial_number,
                                          const char16_t* nai, const char16_t* nai_password);
/* Switches the WLAN radio; `state` goes to the WLAN library unchanged and its answer comes back
   (0 when the library cannot be used). */
RUNOCM_EXPORT int32_t RUNOSetWLanPowerOnOff(int32_t state);

#ifdef __cplusplus
}
#endif

#endif /* RUNOCM_RUNOCM_H_ */
