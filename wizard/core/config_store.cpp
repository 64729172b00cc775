#include "wizard/core/config_store.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "ui/code_page.h"
#include "wizard/core/helpers.h"

namespace ulvo::wizard {
namespace {

template <size_t N>
std::string textOf(const char (&field)[N]) {
    return TrimAtNull(std::string_view(field, N));
}

// Cut to the field's width, the rest filled with blanks (the library drops them). The cut
// never splits a character of two bytes: half of one would reach the access point.
template <size_t N>
void put(char (&field)[N], const std::string& value, ui::CodePage page = ui::CodePage::kWindows1252) {
    const std::string_view cut = ui::ansiPrefix(value, N, page);
    std::memset(field, ' ', N);
    std::memcpy(field, cut.data(), cut.size());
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

// The two directions of the field map. A number or flag goes by value, as the record's
// fields are packed: `field = io.number(field, value)`; the download writes the field's own
// value back.
struct Download {
    static constexpr bool kStore = false;
    template <size_t N>
    void text(const char (&field)[N], std::string& value) const { value = textOf(field); }
    template <size_t N>
    void address(const char (&field)[N], IpOctets& value) const { value = octetsOf(field); }
    template <typename F, typename V>
    F number(F field, V& value) const {
        value = static_cast<V>(field);
        return field;
    }
    template <typename F>
    F flag(F field, bool& value) const {
        value = field != 0;
        return field;
    }
};

struct Store {
    static constexpr bool kStore = true;
    ui::CodePage page;
    template <size_t N>
    void text(char (&field)[N], const std::string& value) const { put(field, value, page); }
    template <size_t N>
    void address(char (&field)[N], const IpOctets& value) const { putOctets(field, value); }
    template <typename F, typename V>
    F number(F, V& value) const { return static_cast<F>(value); }
    template <typename F>
    F flag(F, bool& value) const { return value ? 1 : 0; }
};

// The local network of the modes with a DHCP server: address, mask, pool and lease.
template <typename Io, typename M>
void dhcpServer(const Io& io, M& m, char (&address)[16], char (&mask)[16], AP_data& d) {
    io.address(address, d.LocalIpAddress);
    io.address(mask, d.LocalSubnetMask);
    m.poolSize = io.number(m.poolSize, d.DhcpPoolSize);
    m.leaseTime = io.number(m.leaseTime, d.DhcpLeaseSeconds);
}

// A fixed address of the cable modem's WAN side or the bridge's LAN side, with the router.
template <typename Io>
void fixedAddress(const Io& io, char (&address)[16], char (&mask)[16], char (&router)[16], IpOctets& addressValue,
                  IpOctets& maskValue, AP_data& d) {
    io.address(address, addressValue);
    io.address(mask, maskValue);
    io.address(router, d.DefaultRouter);
}

// The account of the phone and the PPPoE mode with the DNS servers beside it; the
// download takes the password as its re-entered copy too.
template <typename Io, typename M>
void account(const Io& io, M& m, std::string& id, std::string& password, std::string& confirm, AP_data& d) {
    io.text(m.accountId, id);
    io.text(m.password, password);
    if constexpr (!Io::kStore) confirm = password;
    io.address(m.dns1, d.Dns1);
    io.address(m.dns2, d.Dns2);
}

// The field map of one mode's record, in either direction.
template <typename Io>
void mapRecord(const Io& io, AccessPointConfig& r, uint16_t mode, AP_data& d) {
    r.channel = io.number(r.channel, d.Channel);
    r.closedSystem = io.flag(r.closedSystem, d.ClosedSystem);
    io.text(r.encryptionKey, d.WepKey);
    io.text(r.administrator, d.SystemAdministrator);
    io.text(r.location, d.SystemLocation);
    io.text(r.ssid, d.NetworkName);
    // The access point's own community is never read: the wizard goes on with the
    // password typed on the ID page.
    if constexpr (Io::kStore) {
        put(r.community, d.SetupPassword, io.page);
    } else {
        SplitChannelList(std::string_view(r.channelList, sizeof r.channelList), d.ChannelList);
        d.SetupPassword = withoutTrailingBlanks(d.CurrentSetupPassword);
    }
    if (Io::kStore || mode != ModePppoe) io.text(r.dhcpClientId, d.DhcpClientId);
    switch (mode) {
    case ModePhone: {
        PhoneConfig& m = r.mode.phone;
        dhcpServer(io, m, m.lanIp, m.lanMask, d);
        account(io, m, d.DialAccountId, d.DialPassword, d.DialPasswordConfirm, d);
        io.text(m.dialString1, d.PhoneNumber1);
        io.text(m.dialString2, d.PhoneNumber2);
        m.dialingMode = io.number(m.dialingMode, d.DialingMode);
        m.hangupSeconds = io.number(m.hangupSeconds, d.DialHangupSeconds);
        m.autoConnect = io.flag(m.autoConnect, d.AutoConnect);
        m.dialToneDetect = io.number(m.dialToneDetect, d.DialToneDetect);
        break;
    }
    case ModeCableRouter: {
        CableRouterConfig& m = r.mode.cableRouter;
        m.staticWanIp = io.flag(m.staticWanIp, d.StaticWanIp);
        fixedAddress(io, m.wanIp, m.wanMask, m.wanGateway, d.WanIpAddress, d.WanSubnetMask, d);
        io.address(m.dns1, d.Dns1);
        io.address(m.dns2, d.Dns2);
        dhcpServer(io, m, m.lanIp, m.lanMask, d);
        break;
    }
    case ModeLanBridge: {
        LanBridgeConfig& m = r.mode.lanBridge;
        m.staticIp = io.flag(m.staticIp, d.StaticLanIp);
        fixedAddress(io, m.ipAddress, m.subnetMask, m.gateway, d.LocalIpAddress, d.LocalSubnetMask, d);
        break;
    }
    case ModeLocalOnly: {
        LocalOnlyConfig& m = r.mode.localOnly;
        dhcpServer(io, m, m.ipAddress, m.subnetMask, d);
        break;
    }
    case ModePppoe: {
        PppoeConfig& m = r.mode.pppoe;
        dhcpServer(io, m, m.lanIp, m.lanMask, d);
        account(io, m, d.PppoeAccountId, d.PppoePassword, d.PppoePasswordConfirm, d);
        io.text(m.serviceName, d.PppoeServiceName);
        m.hangupSeconds = io.number(m.hangupSeconds, d.PppoeHangupSeconds);
        m.connectMode = io.number(m.connectMode, d.PppoeConnectMode);
        m.ethernetBridge = io.flag(m.ethernetBridge, d.EthernetDhcpServer);
        break;
    }
    default: break;
    }
    // The modes without an account field keep the phone mode's account as last read.
    if (!Io::kStore && (mode == ModeCableRouter || mode == ModeLanBridge || mode == ModeLocalOnly)) {
        d.DialAccountId = textOf(recordOf(d, ModePhone).mode.phone.accountId);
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
    mapRecord(Download{}, record, data.ApConfigMode, data);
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
    // The cable modem's WAN plan is tested as well, set or not; a refusal leaves the record as it was.
    if (data.ApConfigMode == ModeCableRouter && AddressPlanRefused(data.WanIpAddress, data.WanSubnetMask)) return -1;
    AccessPointConfig& record = recordOf(data, data.ApConfigMode);
    mapRecord(Store{AnsiCodePage(data)}, record, data.ApConfigMode, data);
    const uint16_t result = libraries.SetAccessPointConfig(&modeWord, &record);
    if (result != 0) return static_cast<int16_t>(result);
    data.UploadedSetupPassword = data.SetupPassword.substr(0, capacity::UploadedText);
    data.UploadedWepKey = textOf(record.encryptionKey).substr(0, capacity::UploadedText);
    return 0;
}

}  // namespace ulvo::wizard
