/* Kavrel: the card and access point service library.
 * Plain C functions over fixed-layout records; every buffer is the caller's.
 *
 * Kavrel and Pellin import from each other; libpellin.so links against this library,
 * while this library links against no Pellin: it looks up Pellin's ScanTessalStationRunning
 * among the objects loaded in the process when it needs it, and without Pellin no station
 * scan is running. */
#ifndef KAVREL_H
#define KAVREL_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define KAVREL_EXTERN extern "C"
#else
#define KAVREL_EXTERN
#endif
#define KAVREL_API KAVREL_EXTERN __attribute__((visibility("default")))

#pragma pack(push, 1)

/* One network heard by the card's scan. */
typedef struct ScanSsidEntry {
    uint8_t driverData[16]; /* passed through unchanged */
    uint16_t ssidLength;
    char ssid[32];
} ScanSsidEntry;

/* One stored wireless profile. */
typedef struct AccessPointProfile {
    char configName[17];
    char keyText[15];
    int32_t createIbss;
    char desiredSsid[36];
    int32_t ownChannel;
    uint8_t reserved[36];
} AccessPointProfile;

#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(ScanSsidEntry) == 50, "ScanSsidEntry");
static_assert(offsetof(ScanSsidEntry, ssidLength) == 16, "ssidLength");
static_assert(offsetof(ScanSsidEntry, ssid) == 18, "ssid");
static_assert(sizeof(AccessPointProfile) == 112, "AccessPointProfile");
static_assert(offsetof(AccessPointProfile, keyText) == 17, "keyText");
static_assert(offsetof(AccessPointProfile, createIbss) == 32, "createIbss");
static_assert(offsetof(AccessPointProfile, desiredSsid) == 36, "desiredSsid");
static_assert(offsetof(AccessPointProfile, ownChannel) == 72, "ownChannel");
static_assert(offsetof(AccessPointProfile, reserved) == 76, "reserved");
#endif

/* ---- Card queries ---- */
KAVREL_API int32_t CommunicationQuality(int32_t* quality, int32_t* rate, int32_t* channel);
KAVREL_API int32_t GetEncryption(int32_t* flag);
KAVREL_API int32_t GetCurChannel(int32_t* channel);
KAVREL_API int32_t GetPortStatus(int32_t* status);
KAVREL_API int32_t GetCurrentBSSID(uint8_t* bssid);
KAVREL_API int32_t GetCurrentSSID(char* name);
KAVREL_API int32_t GetCurSSID(char* id);
KAVREL_API int32_t ScanSSID(ScanSsidEntry* entries);

/* ---- Stored profiles ----
 * Profile n (1..8 for the callers) is the registry subkey "Config" + two digits of n under
 * the card driver's class key. A call that returns -1 has changed no profile. */
#define KAVREL_PROFILE_COUNT 8
/* Fills 8 records (record i is profile i + 1); -1 leaves the list untouched. */
KAVREL_API int32_t GetAccessPointList(AccessPointProfile* list);
/* Copies profile n into the live configuration and pushes it to the card. */
KAVREL_API int32_t SelAccessPointList(int32_t n);
KAVREL_API int32_t AddAccessPointList(AccessPointProfile* profile, int32_t n);
KAVREL_API int32_t DelAccessPointLIst(int32_t n);
/* 0 and *n = the selected profile; -1 and *n = -1. */
KAVREL_API int32_t GetCurrentAP(int32_t* n);
/* Change the selected profile's key (and network name) and push it to the card. Only the
 * low 16 bits of the result are defined: 0 success, -1 failure. */
KAVREL_API int16_t SetCardEncryptionKey(char* key);
KAVREL_API int16_t SetCardWepAndEssid(int32_t setKey, char* key, char* networkName);
/* The card's station name follows the computer name. */
KAVREL_API int32_t UpdateOwnName(void);

/* ---- Adapters, addresses and environment checks ----
 * The card's adapter is the first adapter whose description begins as the card model's
 * does; its address is the last entry of its address list. Address and mask buffers hold
 * at least 16 bytes. */
KAVREL_API int32_t LocalIPAddress(char* address);
KAVREL_API int32_t LocalIPAddressWithNetmask(char* address, char* mask);
/* 0 releases the card adapter's DHCP lease, 1 renews it; other actions do nothing. */
KAVREL_API int32_t RenewIPAddress(int32_t action);
/* Answered once per process. */
KAVREL_API int32_t CheckRegistryAccess(void);
KAVREL_API int32_t CheckRegistryTVRAK290(void);
/* slots: 32 slots of 16 bytes, the first 15 characters of each adapter's description. */
KAVREL_API int32_t GetAdapterList(char* slots);
KAVREL_API int32_t CheckAdapterTVRAK290(void);
KAVREL_API int32_t CheckZeroConfig(void);

/* ---- Modem control and logging ----
 * The access point's modem is dialled and hung up by management datagrams; one logging
 * worker at a time, modem or PPPoE, follows the access point of the last GetModemConfigure
 * through its syslog messages. */
#pragma pack(push, 1)
/* The modem connection record kept by the modem logger. */
typedef struct ModemLogStatus {
    int32_t connected;      /* 1 while the modem connection is up */
    int32_t eventCode;      /* last modem event code */
    char dialledNumber[32]; /* from the modem trace after "ATD" */
    int32_t connectSpeed;   /* from the modem trace after "CONNECT" */
    int32_t connectTime;    /* start of the connection, seconds since 1970 */
    uint32_t octetsIn;      /* ifInOctets of the modem interface, last poll */
    uint32_t octetsOut;     /* ifOutOctets of the modem interface, last poll */
    char peerAddress[16];   /* dotted address that reported the connection */
} ModemLogStatus;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(ModemLogStatus) == 72, "ModemLogStatus");
static_assert(offsetof(ModemLogStatus, eventCode) == 4, "eventCode");
static_assert(offsetof(ModemLogStatus, dialledNumber) == 8, "dialledNumber");
static_assert(offsetof(ModemLogStatus, connectSpeed) == 40, "connectSpeed");
static_assert(offsetof(ModemLogStatus, connectTime) == 44, "connectTime");
static_assert(offsetof(ModemLogStatus, octetsIn) == 48, "octetsIn");
static_assert(offsetof(ModemLogStatus, octetsOut) == 52, "octetsOut");
static_assert(offsetof(ModemLogStatus, peerAddress) == 56, "peerAddress");
#endif

/* PppoeState, as PPPoELoggingStatus gives it: -1 nothing new, 1 disconnected,
 * 2 connecting, 3 negotiating, 4 connected, 6 authentication failed. */
typedef int32_t PppoeState;

/* connect non-zero dials, 0 hangs up (and clears the record, keeping its counters). */
KAVREL_API int32_t ForcedModemConnect(const char* apAddress, int32_t connect);
/* Dials with the phone numbers and the account; password and phone2 may be null. -1 when
 * the four texts together exceed 243 characters. */
KAVREL_API int32_t ForcedModemConnectWithParams(const char* apAddress, const char* userName,
                                                const char* password, const char* phone1,
                                                const char* phone2);
KAVREL_API int32_t GetModemConfigure(const char* apAddress, int32_t* modemOn);
KAVREL_API int32_t ModemLoggingThread(const char* apAddress);
KAVREL_API int32_t ModemLoggingThreadStop(void);
/* 0 and the record; -1 when no logger runs; the logger's error when it failed. */
KAVREL_API int32_t ModemLoggingStatus(ModemLogStatus* record);
KAVREL_API int32_t PPPoELoggingThread(void);
KAVREL_API int32_t PPPoELoggingThreadStop(void);
/* peerAddress: at least 16 bytes, filled for state 4 only. */
KAVREL_API PppoeState PPPoELoggingStatus(char* peerAddress);

/* ---- Access point versions, MAC address and the shared SNMP session ----
 * The version and MAC queries open SNMP sessions of their own. The one cached session of
 * snmp_open2 is lent to the modem work of this library and to Pellin's station scan. */
#pragma pack(push, 1)
/* Which fields GetSystemVersion filled follows from its result: 0 all; 3 the first six;
 * 2 the first four; 1 the first two; -1 none. */
typedef struct SystemVersionInfo {
    int32_t driverMajor;   /* card driver (RecDriverIdentity) */
    int32_t driverMinor;
    int32_t firmwareMajor; /* card firmware (RecFirmwareIdentity) */
    int32_t firmwareMinor;
    int32_t apMajor;       /* access point firmware, from sysDescr */
    int32_t apMinor;
    char apMacText[20];    /* "%02X-%02X-%02X-%02X-%02X-%02X" and a NUL */
} SystemVersionInfo;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(SystemVersionInfo) == 44, "SystemVersionInfo");
static_assert(offsetof(SystemVersionInfo, driverMinor) == 4, "driverMinor");
static_assert(offsetof(SystemVersionInfo, firmwareMajor) == 8, "firmwareMajor");
static_assert(offsetof(SystemVersionInfo, firmwareMinor) == 12, "firmwareMinor");
static_assert(offsetof(SystemVersionInfo, apMajor) == 16, "apMajor");
static_assert(offsetof(SystemVersionInfo, apMinor) == 20, "apMinor");
static_assert(offsetof(SystemVersionInfo, apMacText) == 24, "apMacText");
#endif

/* apAddress: dotted text. 0, 1, 2, 3 or -1 as above. */
KAVREL_API int32_t GetSystemVersion(char* apAddress, SystemVersionInfo* info);
/* macText: at least 18 bytes. 0, or -1 on any failure. */
KAVREL_API int32_t GetMacAddress(char* apAddress, char* macText);

/* The shared session. A user holds its exclusion from snmp_open2 to its last response:
 *     LockSharedSnmpSession();
 *     session = snmp_open2(&sessionTemplate);   (SNMPv1 template, peername dotted)
 *     ... snmp_synch_response(session, ...) under the process's SNMP lock ...
 *     UnlockSharedSnmpSession();
 * Lock blocks while another user holds the session (holds nest on one thread). snmp_open2
 * gives the cached session, first closing it when its peer differs from the template's
 * peername and opening it anew (to the SNMP port of the settings); null when it cannot be
 * opened or when the calling thread does not hold the exclusion. */
struct snmp_session;
KAVREL_API void LockSharedSnmpSession(void);
KAVREL_API void UnlockSharedSnmpSession(void);
KAVREL_API struct snmp_session* snmp_open2(struct snmp_session* sessionTemplate);
/* SnmpBusyFlag: 1 while this library's modem work holds the shared session, else 0. */
KAVREL_API int32_t GetModemTrafficValuesRunning(void);

/* ---- Card-level link test ---- */
#pragma pack(push, 1)
/* The frame sent through the driver (CmdSendFrame, 66 bytes); its length field is
 * big-endian, its pass number little-endian. */
typedef struct LinkTestFrame {
    uint8_t destination[6]; /* the group address 01:5A:3C:00:01:00, or the current BSSID */
    uint8_t source[6];      /* the card's own MAC address */
    uint8_t frameLength[2]; /* 00 42 */
    uint8_t llcSnap[8];     /* AA AA 03, OUI 00 5A 3C, protocol 00 01 */
    uint8_t reserved[2];
    uint8_t passNumber[2];  /* 0, 1, 2 */
    uint8_t pattern[40];    /* 0, 1, ... 39 */
} LinkTestFrame;

/* One station's answer: the first 126 bytes of a RecLinkTestResult record. */
typedef struct LinkTestReply {
    uint8_t driverData[52];
    uint8_t senderMac[6];
    uint8_t driverData2[11];
    uint8_t replyMarker;    /* 1 marks an answer to the test frame */
    uint8_t driverData3[2];
    char stationName[54];   /* NUL-terminated within the record */
} LinkTestReply;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(LinkTestFrame) == 66, "LinkTestFrame");
static_assert(offsetof(LinkTestFrame, source) == 6, "source");
static_assert(offsetof(LinkTestFrame, frameLength) == 12, "frameLength");
static_assert(offsetof(LinkTestFrame, llcSnap) == 14, "llcSnap");
static_assert(offsetof(LinkTestFrame, reserved) == 22, "reserved");
static_assert(offsetof(LinkTestFrame, passNumber) == 24, "passNumber");
static_assert(offsetof(LinkTestFrame, pattern) == 26, "pattern");
static_assert(sizeof(LinkTestReply) == 126, "LinkTestReply");
static_assert(offsetof(LinkTestReply, senderMac) == 52, "senderMac");
static_assert(offsetof(LinkTestReply, driverData2) == 58, "driverData2");
static_assert(offsetof(LinkTestReply, replyMarker) == 69, "replyMarker");
static_assert(offsetof(LinkTestReply, driverData3) == 70, "driverData3");
static_assert(offsetof(LinkTestReply, stationName) == 72, "stationName");
#endif

/* replies: room for 64. toGroup non-zero sends to the group address, 0 to the current
 * BSSID; all 0 returns after the first poll that ends with an answer. The number of
 * distinct answers (0 to 64), or -1 (the records then hold the answers so far). */
KAVREL_API int32_t WmpLinkTest(LinkTestReply* replies, int32_t toGroup, int32_t all);

#endif
