/*
 * QRVCM: the carrier connection library of the handset. A handset application links or loads
 * libqrvcm.so to bring the carrier's packet data connection up and down, to learn the subscriber
 * number, the base-station location, the signal level and the network time, and to get the
 * carrier's user-agent header.
 *
 * Conventions:
 * - Text is UTF-16 (char16_t), terminated by a NUL unit. Output buffers belong to the caller and
 *   hold 256 units unless a function says otherwise; the library never writes past them and never
 *   allocates anything the caller frees. No output pointer is checked: pass valid ones.
 * - Every function returns an int32_t: 0 for success (and "yes" for the tests QrvIsOnline,
 *   QrvCheckNoSVC, QrvIsPhoneActive), a negative QRV_ERR_* code for a failure; QrvGetCurState
 *   returns a CS_* state.
 * - The thread that loads the library (the main thread when linked) must run a message loop:
 *   the library's hidden window "_Connect_Class__" lives there, and the connection's progress is
 *   posted to the client window given to QrvConnect as WM_QRV_NOTIFY (wParam the QRV_EVT_* code,
 *   lParam its detail).
 * - The functions may be called from any thread.
 */
#ifndef QRVCM_QRVCM_H_
#define QRVCM_QRVCM_H_

#include <stdint.h>
#include <uchar.h>

#if defined(QRVCM_BUILDING_LIBRARY)
#define QRVCM_EXPORT __attribute__((visibility("default")))
#else
#define QRVCM_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The platform's window, opaque. */
struct HandsetWindow;

/* The message posted to the client window. */
#define WM_QRV_NOTIFY 0x1320

/* Events: the wParam of WM_QRV_NOTIFY. */
#define QRV_EVT_OTHER 0              /* unknown or unlisted connection status; lParam 0 */
#define QRV_EVT_RELAY 5              /* relayed message 0xCCCD; lParam its wParam */
#define QRV_EVT_CONNECTED 6          /* the connection is up */
#define QRV_EVT_DISCONNECTED 11      /* down, cancelled, timer, or QrvDisconnect finished */
#define QRV_EVT_CONNECT_FAILED 12    /* lParam 0, -4 or -6: where the request failed */
#define QRV_EVT_DIALING 15           /* the connection is about to be requested */
#define QRV_EVT_LINK_FAILED 33       /* connection, link or authentication failed */
#define QRV_EVT_TIMEOUT 34           /* no connection 30 s after the request (some models) */
#define QRV_EVT_STATUS 100           /* every raw connection status first; lParam the status */
#define QRV_EVT_PHONE_FLAG_SET 200   /* the phone status changed, bit 0x1000 set */
#define QRV_EVT_PHONE_FLAG_CLEAR 201 /* the phone status changed, bit 0x1000 clear */

/* Connection states (QrvGetCurState). */
#define CS_IDLE 0
#define CS_REQUESTED 1
#define CS_DIALING 2
#define CS_CONNECTED 4
#define CS_SUSPENDED 7
#define CS_UNKNOWN 8

/* Results. */
#define QRV_OK 0
#define QRV_ERR_ARGUMENT (-1)  /* QrvSetModemConfig: a manual setting is missing */
#define QRV_ERR_MODEM (-2)     /* QrvGetMinNo, QrvGetLocation: the modem exchange failed */
#define QRV_ERR_NO_VALUE (-3)  /* QrvGetAntennaLevel online, QrvGetCurrentTime */
#define QRV_ERR_NO (-4)        /* QrvCheckNoSVC: no service; QrvIsPhoneActive: not active */
#define QRV_ERR_BUSY (-7)      /* QrvConnect: already being set up, or no thread */
#define QRV_ERR_ONLINE (-8)    /* QrvConnect: already online */
#define QRV_ERR_OFFLINE (-10)  /* not online; QrvDisconnect: state does not allow it */
#define QRV_ERR_RESERVED (-11) /* never returned by this library */
#define QRV_ERR_BATTERY (-12)  /* QrvGetBatteryLevel: no valid reading */

/* Base-station location: SID, NID, RegZone, BaseID, PilotPn. */
typedef struct QrvLocation {
  uint32_t sid, nid, reg_zone, base_id, pilot_pn;
} QrvLocation;

/* Network time; day_of_week and milliseconds are always 0. */
typedef struct QrvSystemTime {
  uint16_t year, month, day_of_week, day, hour, minute, second, milliseconds;
} QrvSystemTime;

#ifdef __cplusplus
static_assert(sizeof(QrvLocation) == 20, "QrvLocation is five 32-bit numbers");
static_assert(sizeof(QrvSystemTime) == 16, "QrvSystemTime is eight 16-bit numbers");
#else
_Static_assert(sizeof(QrvLocation) == 20, "QrvLocation is five 32-bit numbers");
_Static_assert(sizeof(QrvSystemTime) == 16, "QrvSystemTime is eight 16-bit numbers");
#endif

/* 0, or QRV_ERR_NO when the handset has no service. */
QRVCM_EXPORT int32_t QrvCheckNoSVC(void);
/* Starts bringing the connection up; events go to `client`. 0, QRV_ERR_BUSY, QRV_ERR_ONLINE. */
QRVCM_EXPORT int32_t QrvConnect(struct HandsetWindow* client);
/* Takes the connection down. 0, QRV_ERR_OFFLINE. */
QRVCM_EXPORT int32_t QrvDisconnect(void);
/* Signal level 0 to 7 (7 when it cannot be learned offline). 0, QRV_ERR_NO_VALUE. */
QRVCM_EXPORT int32_t QrvGetAntennaLevel(uint32_t* level);
/* Battery percentage, 100 while charging. 0, QRV_ERR_BATTERY. */
QRVCM_EXPORT int32_t QrvGetBatteryLevel(uint32_t* percent);
/* The connection state, a CS_* value. */
QRVCM_EXPORT int32_t QrvGetCurState(void);
/* The network time. 0, QRV_ERR_NO_VALUE. */
QRVCM_EXPORT int32_t QrvGetCurrentTime(QrvSystemTime* time);
/* The base-station location. 0, QRV_ERR_MODEM. */
QRVCM_EXPORT int32_t QrvGetLocation(QrvLocation* location);
/* The subscriber number (256 units), also stored Base64-encoded as "DeviceMinNo". On the handset
   models whose telephony library reports it, `number` is left as it is: read "DeviceMinNo".
   0, QRV_ERR_MODEM. */
QRVCM_EXPORT int32_t QrvGetMinNo(char16_t* number);
/* The modem settings; each text 256 units; *reserved is always 1. 0. */
QRVCM_EXPORT int32_t QrvGetModemConfig(int32_t* auto_find, char16_t* device_name,
                                       char16_t* modem_type, int32_t* reserved, uint32_t* baud_rate,
                                       char16_t* dial_number, char16_t* nai,
                                       char16_t* nai_password);
/* Does nothing. 0. */
QRVCM_EXPORT int32_t QrvGetProxyInfo(void);
/* The data link's two counters. 0, QRV_ERR_OFFLINE. */
QRVCM_EXPORT int32_t QrvGetStatistics(uint32_t* first, uint32_t* second);
/* The carrier's user-agent header (256 units). 0, QRV_ERR_OFFLINE. */
QRVCM_EXPORT int32_t QrvGetUserAgentHeader(char16_t* header);
/* 0 when this library's connection is up, else QRV_ERR_OFFLINE. */
QRVCM_EXPORT int32_t QrvIsOnline(void);
/* 0 when the phone is active, else QRV_ERR_NO. */
QRVCM_EXPORT int32_t QrvIsPhoneActive(void);
/* Always 0. */
QRVCM_EXPORT int32_t QrvIsWlanConnection(void);
/* Remembers the internet setting's name and connection (defaults for empty texts). 0. */
QRVCM_EXPORT int32_t QrvSetInternetSettingInfo(const char16_t* name, const char16_t* connection);
/* Sets the modem settings; auto_find non-zero searches the command channel. 0,
   QRV_ERR_ARGUMENT. */
QRVCM_EXPORT int32_t QrvSetModemConfig(int32_t auto_find, const char16_t* device_name,
                                       const char16_t* modem_type, int32_t reserved,
                                       uint32_t baud_rate, const char16_t* dial_number,
                                       const char16_t* nai, const char16_t* nai_password);
/* Remembers the proxy: with `proxy` 0 the carrier's gateway, else `host` and `port`. 0. */
QRVCM_EXPORT int32_t QrvSetProxyInfo(int32_t proxy, const char16_t* host, const char16_t* port);

#ifdef __cplusplus
}
#endif

#endif /* QRVCM_QRVCM_H_ */
