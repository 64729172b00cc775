#include "wizard/core/config_store.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "wizard/core/helpers.h"

namespace ulvo::wizard {
namespace {

template <size_t N>
std::string textOf(const char (&field)[N]) {
    return TrimAtNull(std::string_view(field, N));
}

// Cut to the field's width, the rest filled with blanks (the library drops them).
template <size_t N>
void put(char (&field)[N], const std::string& value) {
    std::memset(field, ' ', N);
    std::memcpy(field, value.data(), std::min(N, value.size()));
}

template <size_t N>
IpOctets octetsOf(const char (&field)[N]) {
    return IpStringToArray(std::string_view(field, N));
}

template <size_t N>
void putOctets(char (&field)[N], const IpOctets& octets) {
    put(field, IpArrayToString(octets));
}

std::string withoutTrailingBlanks(const std::string& text) {
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

AccessPointConfig& recordOf(AP_data& data, uint16_t mode) { return data.ModeRecords[mode - 1]; }

void unpack(AP_data& data, const AccessPointConfig& r, uint16_t mode) {
    data.Channel = static_cast<int16_t>(r.channel);
    data.ClosedSystem = r.closedSystem != 0;
    SplitChannelList(std::string_view(r.channelList, sizeof r.channelList), data.ChannelList);
    data.WepKey = textOf(r.encryptionKey);
    data.SystemAdministrator = textOf(r.administrator);
    data.SystemLocation = textOf(r.location);
    data.SetupPassword = withoutTrailingBlanks(data.CurrentSetupPassword);
    data.NetworkName = textOf(r.ssid);
    if (mode != ModePppoe) data.DhcpClientId = textOf(r.dhcpClientId);
    auto lan = [&](const auto& m) {
        data.LocalIpAddress = octetsOf(m.lanIp);
        data.LocalSubnetMask = octetsOf(m.lanMask);
        data.DhcpPoolSize = static_cast<int16_t>(m.poolSize);
        data.DhcpLeaseSeconds = static_cast<int32_t>(m.leaseTime);
    };
    switch (mode) {
    case ModePhone: {
        const PhoneConfig& m = r.mode.phone;
        lan(m);
        data.DialAccountId = textOf(m.accountId);
        data.DialPassword = textOf(m.password);
        data.DialPasswordConfirm = data.DialPassword;
        data.PhoneNumber1 = textOf(m.dialString1);
        data.PhoneNumber2 = textOf(m.dialString2);
        data.Dns1 = octetsOf(m.dns1);
        data.Dns2 = octetsOf(m.dns2);
        data.DialingMode = static_cast<int16_t>(m.dialingMode);
        data.DialHangupSeconds = static_cast<int16_t>(m.hangupSeconds);
        data.AutoConnect = m.autoConnect != 0;
        data.DialToneDetect = static_cast<int16_t>(m.dialToneDetect);
        break;
    }
    case ModeCableRouter: {
        const CableRouterConfig& m = r.mode.cableRouter;
        data.StaticWanIp = m.staticWanIp != 0;
        data.WanIpAddress = octetsOf(m.wanIp);
        data.WanSubnetMask = octetsOf(m.wanMask);
        data.DefaultRouter = octetsOf(m.wanGateway);
        data.Dns1 = octetsOf(m.dns1);
        data.Dns2 = octetsOf(m.dns2);
        lan(m);
        break;
    }
    case ModeLanBridge: {
        const LanBridgeConfig& m = r.mode.lanBridge;
        data.StaticLanIp = m.staticIp != 0;
        data.LocalIpAddress = octetsOf(m.ipAddress);
        data.LocalSubnetMask = octetsOf(m.subnetMask);
        data.DefaultRouter = octetsOf(m.gateway);
        break;
    }
    case ModeLocalOnly: {
        const LocalOnlyConfig& m = r.mode.localOnly;
        data.LocalIpAddress = octetsOf(m.ipAddress);
        data.LocalSubnetMask = octetsOf(m.subnetMask);
        data.DhcpPoolSize = static_cast<int16_t>(m.poolSize);
        data.DhcpLeaseSeconds = static_cast<int32_t>(m.leaseTime);
        break;
    }
    case ModePppoe: {
        const PppoeConfig& m = r.mode.pppoe;
        lan(m);
        data.PppoeAccountId = textOf(m.accountId);
        data.PppoePassword = textOf(m.password);
        data.PppoePasswordConfirm = data.PppoePassword;
        data.PppoeServiceName = textOf(m.serviceName);
        data.Dns1 = octetsOf(m.dns1);
        data.Dns2 = octetsOf(m.dns2);
        data.PppoeHangupSeconds = static_cast<int16_t>(m.hangupSeconds);
        data.PppoeConnectMode = static_cast<int16_t>(m.connectMode);
        data.EthernetDhcpServer = m.ethernetBridge != 0;
        break;
    }
    default: break;
    }
    // The modes without an account field keep the phone mode's account as last read.
    if (mode == ModeCableRouter || mode == ModeLanBridge || mode == ModeLocalOnly) {
        data.DialAccountId = textOf(recordOf(data, ModePhone).mode.phone.accountId);
    }
}

// False when the mode's own address check refuses the values.
bool pack(const AP_data& data, AccessPointConfig& r, uint16_t mode) {
    r.channel = static_cast<uint16_t>(data.Channel);
    r.closedSystem = data.ClosedSystem ? 1 : 0;
    put(r.encryptionKey, data.WepKey);
    put(r.administrator, data.SystemAdministrator);
    put(r.location, data.SystemLocation);
    put(r.community, data.SetupPassword);
    put(r.ssid, data.NetworkName);
    put(r.dhcpClientId, data.DhcpClientId);
    auto lan = [&](auto& m) {
        putOctets(m.lanIp, data.LocalIpAddress);
        putOctets(m.lanMask, data.LocalSubnetMask);
        m.poolSize = static_cast<uint16_t>(data.DhcpPoolSize);
        m.leaseTime = static_cast<uint32_t>(data.DhcpLeaseSeconds);
    };
    switch (mode) {
    case ModePhone: {
        PhoneConfig& m = r.mode.phone;
        lan(m);
        put(m.accountId, data.DialAccountId);
        put(m.password, data.DialPassword);
        put(m.dialString1, data.PhoneNumber1);
        put(m.dialString2, data.PhoneNumber2);
        putOctets(m.dns1, data.Dns1);
        putOctets(m.dns2, data.Dns2);
        m.dialingMode = static_cast<uint16_t>(data.DialingMode);
        m.hangupSeconds = static_cast<uint16_t>(data.DialHangupSeconds);
        m.autoConnect = data.AutoConnect ? 1 : 0;
        m.dialToneDetect = static_cast<uint16_t>(data.DialToneDetect);
        return true;
    }
    case ModeCableRouter: {
        CableRouterConfig& m = r.mode.cableRouter;
        m.staticWanIp = data.StaticWanIp ? 1 : 0;
        putOctets(m.wanIp, data.WanIpAddress);
        putOctets(m.wanMask, data.WanSubnetMask);
        if (AddressPlanRefused(data.WanIpAddress, data.WanSubnetMask)) return false;
        putOctets(m.wanGateway, data.DefaultRouter);
        putOctets(m.dns1, data.Dns1);
        putOctets(m.dns2, data.Dns2);
        lan(m);
        return true;
    }
    case ModeLanBridge: {
        LanBridgeConfig& m = r.mode.lanBridge;
        m.staticIp = data.StaticLanIp ? 1 : 0;
        putOctets(m.ipAddress, data.LocalIpAddress);
        putOctets(m.subnetMask, data.LocalSubnetMask);
        putOctets(m.gateway, data.DefaultRouter);
        return true;
    }
    case ModeLocalOnly: {
        LocalOnlyConfig& m = r.mode.localOnly;
        putOctets(m.ipAddress, data.LocalIpAddress);
        putOctets(m.subnetMask, data.LocalSubnetMask);
        m.poolSize = static_cast<uint16_t>(data.DhcpPoolSize);
        m.leaseTime = static_cast<uint32_t>(data.DhcpLeaseSeconds);
        return true;
    }
    case ModePppoe: {
        PppoeConfig& m = r.mode.pppoe;
        lan(m);
        put(m.accountId, data.PppoeAccountId);
        put(m.password, data.PppoePassword);
        put(m.serviceName, data.PppoeServiceName);
        putOctets(m.dns1, data.Dns1);
        putOctets(m.dns2, data.Dns2);
        m.hangupSeconds = static_cast<uint16_t>(data.PppoeHangupSeconds);
        m.connectMode = static_cast<uint16_t>(data.PppoeConnectMode);
        m.ethernetBridge = data.EthernetDhcpServer ? 1 : 0;
        return true;
    }
    default: return true;
    }
}

bool validMode(uint16_t mode) { return mode >= ModePhone && mode <= ModePppoe; }

// Steps shared by the download and the mode switch: read the record of the library's
// mode and unpack it.
bool readRecord(AP_data& data, ApLibraries& libraries) {
    if (!validMode(data.ApConfigMode)) return true;
    AccessPointConfig& record = recordOf(data, data.ApConfigMode);
    if (libraries.GetAccessPointConfig(&data.ApConfigMode, &record) != 0) return false;
    if (!validMode(data.ApConfigMode)) return true;
    unpack(data, record, data.ApConfigMode);
    return true;
}

}  // namespace

bool AddressPlanRefused(const IpOctets& address, const IpOctets& mask) {
    const uint32_t a = static_cast<uint32_t>(IpArrayToLong(address));
    const uint32_t m = static_cast<uint32_t>(IpArrayToLong(mask));
    return (a & ~m) == 0 || (a | m) == 0xFFFFFFFFu;
}

bool DownloadApConfig(AP_data& data, ApLibraries& libraries, int16_t switchMode) {
    if (switchMode == 0) {
        const std::string address = IpArrayToString(data.LocalIpAddress);
        const std::string community = withoutTrailingBlanks(data.CurrentSetupPassword);
        if (libraries.LoadAccessPointConfigComm(address.c_str(), community.c_str()) != 0) return false;
        if (libraries.GetConfigMode(&data.ApConfigMode) != 0) return false;
        data.ConnectionMode = static_cast<int16_t>(data.ApConfigMode - 1);
        data.LoadedConnectionMode = data.ConnectionMode;
        if (!readRecord(data, libraries)) return false;
        data.DownloadedWepKey = data.WepKey;
        data.DownloadedNetworkName = data.NetworkName;
        data.WepKeyEdited = false;
        return true;
    }
    if (data.ApConfigMode - 1 == data.ConnectionMode) return true;
    data.ApConfigMode = static_cast<uint16_t>(data.ConnectionMode + 1);
    libraries.SetConfigMode(&data.ApConfigMode);
    if (data.ConnectionMode == data.LoadedConnectionMode) return true;
    data.LoadedConnectionMode = data.ConnectionMode;
    return readRecord(data, libraries);
}

int16_t StoreApConfig(AP_data& data, ApLibraries& libraries) {
    uint16_t modeWord = data.ApConfigMode;
    if (data.LanguageBase != kJapaneseBase) modeWord = static_cast<uint16_t>(modeWord + CountryPrefixFlag);
    if (AddressPlanRefused(data.LocalIpAddress, data.LocalSubnetMask)) return -1;
    if (!validMode(data.ApConfigMode)) return 0;
    // A refused WAN plan leaves the record as it was.
    AccessPointConfig staged = recordOf(data, data.ApConfigMode);
    if (!pack(data, staged, data.ApConfigMode)) return -1;
    AccessPointConfig& record = recordOf(data, data.ApConfigMode);
    record = staged;
    const uint16_t result = libraries.SetAccessPointConfig(&modeWord, &record);
    if (result != 0) return static_cast<int16_t>(result);
    data.UploadedSetupPassword = data.SetupPassword.substr(0, capacity::UploadedText);
    data.UploadedWepKey = textOf(record.encryptionKey).substr(0, capacity::UploadedText);
    return 0;
}

}  // namespace ulvo::wizard
