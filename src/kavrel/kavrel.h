/* Kavrel: the card and access point service library.
 * Plain C functions over fixed-layout records; every buffer is the caller's. */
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

/* ---- Stored profiles ---- */
KAVREL_API int32_t GetAccessPointList(AccessPointProfile* list);
KAVREL_API int32_t SelAccessPointList(int32_t n);
KAVREL_API int32_t AddAccessPointList(AccessPointProfile* profile, int32_t n);
KAVREL_API int32_t DelAccessPointLIst(int32_t n);
KAVREL_API int32_t GetCurrentAP(int32_t* n);

#endif
