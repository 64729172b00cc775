/* Dorvex: the access point configuration library. It downloads and uploads the access
 * point's configuration image over SNMP, converts between the image and the per-mode
 * configuration record that the wizards edit, writes the defaults of each connection mode
 * and answers system-name and interface-description queries.
 * Plain C functions over fixed-layout records; every buffer is the caller's. */
#ifndef DORVEX_H
#define DORVEX_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define DORVEX_EXTERN extern "C"
#else
#define DORVEX_EXTERN
#endif
#define DORVEX_API DORVEX_EXTERN __attribute__((visibility("default")))

/* Connection modes. The calls that read a mode variable take CountryPrefixFlag in its
 * low byte: set when the wizard's texts are not Japanese. */
enum {
    ModePhone = 1,
    ModeCableRouter = 2,
    ModeLanBridge = 3,
    ModeLocalOnly = 4,
    ModePppoe = 5,
    CountryPrefixFlag = 128
};

/* The address written where a WAN or interface address has no value yet; the status
 * panel shows the same address when it knows no WAN address. */
#define DORVEX_PLACEHOLDER_WAN_ADDRESS "192.0.2.1"

/* The result of the mode and record calls on failure (only the low 16 bits count). */
#define DORVEX_RECORD_REFUSED 0xFFFFu

#pragma pack(push, 1)

typedef struct PhoneConfig {
    char lanIp[16];
    char lanMask[16];
    uint16_t poolSize;
    uint8_t reserved0[2];
    uint32_t leaseTime; /* seconds */
    char accountId[40];
    char password[32];
    char dialString1[32];
    char dialString2[32];
    char dns1[16];
    char dns2[16];
    uint16_t dialingMode; /* 0 pulse, 1 tone */
    uint16_t hangupSeconds;
    uint16_t autoConnect;
    uint8_t reserved1[2];
    uint16_t dialToneDetect;
} PhoneConfig;

typedef struct CableRouterConfig {
    uint16_t staticWanIp;
    uint8_t reserved0[2];
    char wanIp[16];
    char wanMask[16];
    char wanGateway[16];
    char dns1[16];
    char dns2[16];
    char lanIp[16];
    char lanMask[16];
    uint16_t poolSize;
    uint8_t reserved1[2];
    uint32_t leaseTime;
} CableRouterConfig;

typedef struct LanBridgeConfig {
    uint16_t staticIp;
    uint8_t reserved0[2];
    char ipAddress[16];
    char subnetMask[16];
    char gateway[16];
} LanBridgeConfig;

typedef struct LocalOnlyConfig {
    char ipAddress[16];
    char subnetMask[16];
    uint16_t poolSize;
    uint8_t reserved0[2];
    uint32_t leaseTime;
} LocalOnlyConfig;

typedef struct PppoeConfig {
    char lanIp[16];
    char lanMask[16];
    uint16_t poolSize;
    uint8_t reserved0[2];
    uint32_t leaseTime;
    char accountId[40];
    char password[32];
    char serviceName[32];
    char dns1[16];
    char dns2[16];
    uint16_t hangupSeconds;
    uint16_t connectMode; /* 0 always connected, 1 automatic, 2 none */
    uint16_t ethernetBridge;
} PppoeConfig;

/* The 640-byte configuration record: a common part, then the layout of one mode. */
typedef struct AccessPointConfig {
    uint16_t channel;
    uint16_t closedSystem;
    char channelList[64]; /* read only */
    char encryptionKey[32];
    char administrator[64];
    char location[128];
    char community[32];
    char ssid[32]; /* may fill its field without a NUL */
    char dhcpClientId[64];
    union {
        PhoneConfig phone;
        CableRouterConfig cableRouter;
        LanBridgeConfig lanBridge;
        LocalOnlyConfig localOnly;
        PppoeConfig pppoe;
        uint8_t raw[220];
    } mode;
} AccessPointConfig;

#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(AccessPointConfig) == 640, "AccessPointConfig");
static_assert(offsetof(AccessPointConfig, channel) == 0, "channel");
static_assert(offsetof(AccessPointConfig, closedSystem) == 2, "closedSystem");
static_assert(offsetof(AccessPointConfig, channelList) == 4, "channelList");
static_assert(offsetof(AccessPointConfig, encryptionKey) == 68, "encryptionKey");
static_assert(offsetof(AccessPointConfig, administrator) == 100, "administrator");
static_assert(offsetof(AccessPointConfig, location) == 164, "location");
static_assert(offsetof(AccessPointConfig, community) == 292, "community");
static_assert(offsetof(AccessPointConfig, ssid) == 324, "ssid");
static_assert(offsetof(AccessPointConfig, dhcpClientId) == 356, "dhcpClientId");
static_assert(offsetof(AccessPointConfig, mode) == 420, "mode part");

#define DORVEX_AT(layout, field, at) \
    static_assert(420 + offsetof(layout, field) == (at), #layout "." #field)
DORVEX_AT(PhoneConfig, lanIp, 420);
DORVEX_AT(PhoneConfig, lanMask, 436);
DORVEX_AT(PhoneConfig, poolSize, 452);
DORVEX_AT(PhoneConfig, leaseTime, 456);
DORVEX_AT(PhoneConfig, accountId, 460);
DORVEX_AT(PhoneConfig, password, 500);
DORVEX_AT(PhoneConfig, dialString1, 532);
DORVEX_AT(PhoneConfig, dialString2, 564);
DORVEX_AT(PhoneConfig, dns1, 596);
DORVEX_AT(PhoneConfig, dns2, 612);
DORVEX_AT(PhoneConfig, dialingMode, 628);
DORVEX_AT(PhoneConfig, hangupSeconds, 630);
DORVEX_AT(PhoneConfig, autoConnect, 632);
DORVEX_AT(PhoneConfig, dialToneDetect, 636);
static_assert(420 + sizeof(PhoneConfig) == 638, "PhoneConfig within its 640 bytes");

DORVEX_AT(CableRouterConfig, staticWanIp, 420);
DORVEX_AT(CableRouterConfig, wanIp, 424);
DORVEX_AT(CableRouterConfig, wanMask, 440);
DORVEX_AT(CableRouterConfig, wanGateway, 456);
DORVEX_AT(CableRouterConfig, dns1, 472);
DORVEX_AT(CableRouterConfig, dns2, 488);
DORVEX_AT(CableRouterConfig, lanIp, 504);
DORVEX_AT(CableRouterConfig, lanMask, 520);
DORVEX_AT(CableRouterConfig, poolSize, 536);
DORVEX_AT(CableRouterConfig, leaseTime, 540);
static_assert(420 + sizeof(CableRouterConfig) == 544, "CableRouterConfig");

DORVEX_AT(LanBridgeConfig, staticIp, 420);
DORVEX_AT(LanBridgeConfig, ipAddress, 424);
DORVEX_AT(LanBridgeConfig, subnetMask, 440);
DORVEX_AT(LanBridgeConfig, gateway, 456);
static_assert(420 + sizeof(LanBridgeConfig) == 472, "LanBridgeConfig");

DORVEX_AT(LocalOnlyConfig, ipAddress, 420);
DORVEX_AT(LocalOnlyConfig, subnetMask, 436);
DORVEX_AT(LocalOnlyConfig, poolSize, 452);
DORVEX_AT(LocalOnlyConfig, leaseTime, 456);
static_assert(420 + sizeof(LocalOnlyConfig) == 460, "LocalOnlyConfig");

DORVEX_AT(PppoeConfig, lanIp, 420);
DORVEX_AT(PppoeConfig, lanMask, 436);
DORVEX_AT(PppoeConfig, poolSize, 452);
DORVEX_AT(PppoeConfig, leaseTime, 456);
DORVEX_AT(PppoeConfig, accountId, 460);
DORVEX_AT(PppoeConfig, password, 500);
DORVEX_AT(PppoeConfig, serviceName, 532);
DORVEX_AT(PppoeConfig, dns1, 564);
DORVEX_AT(PppoeConfig, dns2, 580);
DORVEX_AT(PppoeConfig, hangupSeconds, 596);
DORVEX_AT(PppoeConfig, connectMode, 598);
DORVEX_AT(PppoeConfig, ethernetBridge, 600);
static_assert(420 + sizeof(PppoeConfig) == 602, "PppoeConfig within its 604 bytes");
#undef DORVEX_AT
#endif

/* ---- Image transfer ---- */
/* 0 when the library's image copy now holds the access point's image, -1 otherwise. */
DORVEX_API int32_t LoadAccessPointConfigComm(const char* address, const char* community);
DORVEX_API int32_t LoadAccessPointConfig(const char* address);
/* Start the upload worker and return 1; GetSaveAPConfigStatus then reports 1 while it
 * runs, 0 on success and -1 on failure. */
DORVEX_API int32_t SaveAccessPointConfigComm(const char* address, const char* community);
DORVEX_API int32_t SaveAccessPointConfig(const char* address);
DORVEX_API int32_t GetSaveAPConfigStatus(void);

/* ---- Mode and record (16-bit results) ---- */
DORVEX_API uint16_t GetConfigMode(uint16_t* mode);
DORVEX_API uint16_t SetConfigMode(uint16_t* mode);
DORVEX_API uint16_t GetAccessPointConfig(uint16_t* mode, AccessPointConfig* config);
DORVEX_API uint16_t SetAccessPointConfig(uint16_t* mode, AccessPointConfig* config);

/* ---- Queries ---- */
/* name and descr hold 256 bytes each. */
DORVEX_API int32_t GetSystemNameAndDescr(const char* address, char* name, char* descr);
/* index 0 to 9; descr holds 64 bytes. */
DORVEX_API int32_t GetInterfaceDescr(const char* address, int32_t index, char* descr);

#endif
