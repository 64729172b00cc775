/* The access point's management datagrams (UDP, the management port): the command bytes,
 * the discovery packet and the PPP status exchange. Pellin and Kavrel speak them, the lab
 * answers them and the upgrade utility reads discovery answers, so the layout lives here
 * once; no library's public header carries it. */
#ifndef ULVO_COMMON_MGMT_DATAGRAMS_H
#define ULVO_COMMON_MGMT_DATAGRAMS_H

#include <stddef.h>
#include <stdint.h>

/* The first byte of every datagram of the port. */
enum {
    MGMT_CMD_DISCOVERY = 1,    /* DiscoveryPacket */
    MGMT_CMD_MODEM_HANGUP = 6, /* ModemHangup */
    MGMT_CMD_MODEM_CONNECT = 7,/* ModemConnect */
    MGMT_CMD_PPP_STATUS = 8    /* PppStatusRequest / PppStatusReply */
};

/* DiscoveryPacket.operation */
enum {
    MGMT_DISCOVER_REQUEST = 0,
    MGMT_DISCOVER_REPLY = 1,
    MGMT_SET_IP_REQUEST = 2,
    MGMT_SET_IP_ACK = 3
};

/* DiscoveryPacket.flags (after conversion from network order) */
#define MGMT_FLAG_ADDRESS_SETTABLE 0x0001u

#define MGMT_PACKET_SIZE 116
#define MGMT_TEXT_FIELD 32

#pragma pack(push, 1)
/* Zero-filled before the fields are set; multi-byte numbers in network byte order. A
 * received text field may fill its 32 bytes without a NUL. */
typedef struct DiscoveryPacket {
    uint8_t command;                      /* MGMT_CMD_DISCOVERY */
    uint8_t operation;                    /* MGMT_DISCOVER_REQUEST ... */
    uint16_t flags;                       /* big-endian */
    char community[MGMT_TEXT_FIELD];    /* SetIpRequest: the setup password */
    uint8_t mac[6];                       /* the access point's MAC address */
    uint8_t unused1[2];
    uint32_t address;                     /* reply: configured address; SetIpRequest: new */
    char systemName[MGMT_TEXT_FIELD];   /* contains the station ID */
    uint8_t unused2[4];
    char versionText[MGMT_TEXT_FIELD];  /* firmware version text ("BaseBoot" in reset mode) */
} DiscoveryPacket;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(DiscoveryPacket) == MGMT_PACKET_SIZE, "DiscoveryPacket");
static_assert(offsetof(DiscoveryPacket, operation) == 1, "operation");
static_assert(offsetof(DiscoveryPacket, flags) == 2, "flags");
static_assert(offsetof(DiscoveryPacket, community) == 4, "community");
static_assert(offsetof(DiscoveryPacket, mac) == 36, "mac");
static_assert(offsetof(DiscoveryPacket, address) == 44, "address");
static_assert(offsetof(DiscoveryPacket, systemName) == 48, "systemName");
static_assert(offsetof(DiscoveryPacket, versionText) == 84, "versionText");
#endif

/* PppStatusRequest: these four bytes. PppStatusReply: 08 02, then items of a big-endian
 * u16 length L (the bytes after it), a big-endian u16 type and the value; the next item
 * starts L + 2 bytes after this one. */
#define MGMT_PPP_REQUEST_BYTES {0x08, 0x01, 0x03, 0x10}
#define MGMT_PPP_REPLY_OP 0x02
#define MGMT_PPP_STATE_ITEM 0x0311     /* PppStateItem: PppoeState values */
#define MGMT_PPP_LINK_KIND_ITEM 0x0314 /* PppLinkKindItem: 2 for PPPoE */
#define MGMT_PPP_REPLY_ROOM 1026

#endif
