// The state both setup wizards share for one run: configuration values, the access point
// being configured, the outcome of the last operation and the page flags. The pages keep
// no values of their own: they fill their controls from here when they load and write
// back only when they are left forward or saved.
//
// Names follow the wizards' common module AP_data one for one, so that a page's rules
// read as the module's do. Texts are plain strings; a text that goes to a library call is
// copied into a buffer of the capacity named beside it (see library_text.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "src/dorvex/dorvex.h"

namespace ulvo::wizard {

// The operation or input error in hand (`CurrentOperation`). The work kinds run in the
// wait dialog; the input errors only select an error box; BackToModePage only tells the
// mode page that it is entered again from a later page.
enum class OperationKind : int16_t {
    ScanById = 0,
    Upload = 1,
    LinkTest = 2,
    PasswordMismatch = 3,
    DnsRangeError = 4,
    PoolSizeError = 5,
    HangupRangeError = 6,
    LeaseTimeError = 7,
    ConfigSaveError = 8,
    ConfigLoadError = 9,
    ExitPause = 10,
    AddressPlanError = 11,
    ChangeAddress = 12,
    BackToModePage = 13,
    ScanByIp = 14,
};

// Values of `ErrorCode` the wizards set themselves; every other value is what a library
// call wrote into its error out-argument (10060: no access point answered). Two names
// share a value where the operation tells them apart.
namespace error_code {
constexpr int32_t ErrNeedsNewAddress = 2;     // ScanById: answered from another subnet
constexpr int32_t ErrCardSetupFailed = 2;     // Upload: the card refused key and name
constexpr int32_t ErrDownloadFailed = 3;      // ScanById, ChangeAddress, ScanByIp (no name)
constexpr int32_t ErrWrongPassword = 4;       // ScanByIp: the download failed
constexpr int32_t ErrFirmwareTooNew = 10;     // ScanById, ScanByIp
constexpr int32_t ErrAddressIsPc = 10;        // ChangeAddress page check
constexpr int32_t ErrAddressOtherSubnet = 11; // ChangeAddress page check
constexpr int32_t ErrNoLink = -1;             // LinkTest average 0 or less
}  // namespace error_code

// `LanguageBase`: every visible text is string LanguageBase + n of the wizards' table.
constexpr int16_t kJapaneseBase = 10000;
constexpr int16_t kEnglishBase = 20000;

// `OsIndex`: -1 Win32s, 0 Windows 95 (and anything unrecognised), 1 98, 2 Me, 3 NT 4,
// 4 2000, 5 XP, 6 later.
namespace os_index {
constexpr int16_t Win32s = -1;
constexpr int16_t Windows95 = 0;
constexpr int16_t Windows98 = 1;
constexpr int16_t WindowsMe = 2;
constexpr int16_t WindowsNt4 = 3;
constexpr int16_t Windows2000 = 4;
constexpr int16_t WindowsXp = 5;
constexpr int16_t WindowsLater = 6;
}  // namespace os_index

// Four octets: entries 0 to 3 hold an IPv4 address, first octet first; entry 4 is unused.
using IpOctets = std::array<int16_t, 5>;

constexpr int kChannelListEntries = 15;
constexpr int kConnectionModes = 5;  // ConnectionMode 0..4 is ConfigMode 1..5

// Capacities of the texts handed to library calls (NUL included where the library writes).
namespace capacity {
constexpr size_t ApId = 6;
constexpr size_t ApAddress = 32;
constexpr size_t NewApAddress = 16;
constexpr size_t CurrentSetupPassword = 32;
constexpr size_t ApVersionText = 32;
constexpr size_t ApMacAddress = 18;
constexpr size_t PcAddress = 32;
constexpr size_t PcSubnetMask = 32;
constexpr size_t ApSystemName = 256;
constexpr size_t ApSystemDescription = 256;
constexpr size_t ModemInterfaceDescription = 64;
constexpr size_t UploadedText = 32;
}  // namespace capacity

// The field scrambler's shifts: 10 key classes by 32 position classes.
using ScrambleTable = std::array<std::array<uint8_t, 32>, 10>;

// RGB colours of the pages' panels, 0xRRGGBB.
constexpr uint32_t kPanelFillColor = 0xABB7BA;    // 171,183,186
constexpr uint32_t kPanelBorderColor = 0x006A8A;  // 0,106,138
constexpr uint32_t kPanelShadeColor = 0x86A0A8;   // 134,160,168

struct AP_data {
    // ---- start-up ----
    int16_t LanguageBase = kEnglishBase;
    std::string WizardTitle;
    bool IsCustomWizard = false;
    std::string SharedFontFace;  // SharedFont: face (string 5001) and points (string 5004)
    int SharedFontSize = 0;
    uint32_t PanelFillColor = 0;
    uint32_t PanelBorderColor = 0;
    uint32_t PanelShadeColor = 0;
    int16_t OsIndex = 0;
    std::string HelpFile;  // the program folder's help/Ostrel.chm
    ScrambleTable FieldScrambleTable{};

    // ---- the operation in hand ----
    OperationKind CurrentOperation = OperationKind::ScanById;
    int32_t ErrorCode = 0;  // never cleared when an operation starts
    bool ScanSucceeded = false;
    bool UploadSucceeded = false;
    bool LinkTestSucceeded = false;
    bool ChangeAddressSucceeded = false;

    // ---- the access point ----
    std::string ApId;                  // capacity::ApId
    std::string ApAddress;             // capacity::ApAddress
    std::string NewApAddress;          // capacity::NewApAddress
    std::string CurrentSetupPassword;  // typed on the ID page; the SNMP community
    std::string ApVersionText;
    std::string ApSystemName;
    std::string ApSystemDescription;
    int16_t FirmwareVersion = 0;  // times 100: 3.83 is 383
    std::string FirmwareVersionText;
    std::string ApMacAddress;
    std::string PcAddress;
    std::string PcSubnetMask;

    // ---- modes ----
    uint16_t ApConfigMode = 0;        // the ConfigMode (1..5) the configuration library holds
    int16_t ConnectionMode = 0;       // 0..4
    int16_t LoadedConnectionMode = 0; // the mode whose values the configuration values hold
    std::array<int16_t, kChannelListEntries> ChannelList{};
    std::string DownloadedWepKey;
    std::string DownloadedNetworkName;
    bool WepKeyEdited = false;
    std::string UploadedSetupPassword;
    std::string UploadedWepKey;
    bool PhonePageReview = false;
    bool DslPageReview = false;
    int16_t ModemInterfaceIndex = 0;
    std::string ModemInterfaceDescription;
    int16_t ModemPresence = 0;

    // ---- configuration values ----
    int16_t Channel = 1;
    bool ClosedSystem = false;
    std::string WepKey;
    std::string NetworkName;
    std::string SystemAdministrator;
    std::string SystemLocation;
    std::string SetupPassword;
    std::string DhcpClientId;
    std::string DialAccountId;
    std::string DialPassword;
    std::string DialPasswordConfirm;
    std::string PhoneNumber1;  // in the dial-string code
    std::string PhoneNumber2;
    int16_t DialingMode = 0;  // 0 pulse, 1 tone
    int16_t DialHangupSeconds = 180;
    bool AutoConnect = false;
    int16_t DialToneDetect = 0;  // 0 wait for the dial tone, 1 blind
    IpOctets Dns1{};
    IpOctets Dns2{};
    bool StaticWanIp = false;
    IpOctets WanIpAddress{};
    IpOctets WanSubnetMask{};
    IpOctets DefaultRouter{};
    bool StaticLanIp = false;
    IpOctets LocalIpAddress{};  // also the address every download reads from
    IpOctets LocalSubnetMask{};
    int16_t DhcpPoolSize = 16;
    int32_t DhcpLeaseSeconds = 60;
    std::string PppoeAccountId;
    std::string PppoePassword;
    std::string PppoePasswordConfirm;
    std::string PppoeServiceName;
    int16_t PppoeConnectMode = 0;  // 0 always connected, 1 automatic
    int16_t PppoeHangupSeconds = 0;
    bool EthernetDhcpServer = false;

    // One record per ConfigMode 1..5 (index ConfigMode - 1), all zero at start; the bytes
    // that no value maps to go back to the library as the last read left them.
    std::array<AccessPointConfig, kConnectionModes> ModeRecords{};
};

}  // namespace ulvo::wizard
