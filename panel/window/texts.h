// String numbers of the panel window, the Tool Box, the profile dialog and the about box in
// WLumora's string table (resources/wlumora/window.tsv). The numbers the whole program
// shares (its title, "Help", the modem states) live with the panel core's texts.
#pragma once

namespace wlumora::text {

// Shared with the rest of the program.
constexpr int kProgramTitle = 61204;
constexpr int kConnected = 61207;
constexpr int kHelp = 61208;
constexpr int kDialing = 61258;
constexpr int kBusy = 61261;
constexpr int kAuthenticationFailed = 61264;
constexpr int kAuthenticationFailedPpp = 61265;

// The panel's details.
constexpr int kWirelessStatus = 61212;
constexpr int kEncryption = 61213;
constexpr int kRate = 61215;
constexpr int kChannel = 61216;
constexpr int kAccessPoint = 61218;
constexpr int kPhoneNumber = 61219;
constexpr int kSpeedStatus = 61220;
constexpr int kTime = 61221;
constexpr int kTrafficIn = 61222;
constexpr int kIpAddress = 61223;
constexpr int kMyComputer = 61225;
constexpr int kToolBoxTip = 61226;
constexpr int kOn = 61230;
constexpr int kOff = 61231;
constexpr int kColon = 61238;
constexpr int kBlank = 61239;
constexpr int kTrafficOut = 61240;
constexpr int kUnknownTime = 61252;
constexpr int kIspName = 61274;
constexpr int kWanAddress = 61275;
constexpr int kLanAddress = 61276;
constexpr int kDetailsTip = 61277;
// The panel's buttons as a screen reader names them.
constexpr int kConnectCommand = 61272;
constexpr int kDisconnectCommand = 61209;
constexpr int kCloseButton = 62040;
constexpr int kIspListButton = 62041;
constexpr int kScrollUpButton = 62042;
constexpr int kScrollDownButton = 62043;
// The Tool Box's buttons and the states of its slots.
constexpr int kNewButton = 62044;
constexpr int kEditButton = 62045;
constexpr int kDeleteButton = 62046;
constexpr int kSlotInUse = 62047;
constexpr int kSlotStored = 62048;
constexpr int kSlotEmpty = 62049;
constexpr int kRetryAfterMinute = 61286;
constexpr int kNoDialtone = 61287;
constexpr int kRebootAccessPoint = 61288;
constexpr int kPppConnecting = 61309;
constexpr int kPppNegotiating = 61310;
constexpr int kPppConnected = 61311;
constexpr int kPppDisconnected = 61312;
constexpr int kPppAuthenticationFailed = 61313;
constexpr int kPppUnknown = 61314;
constexpr int kNeedAdministrator = 61316;

// The Tool Box.
constexpr int kAccessPointList = 61237;
constexpr int kCannotDeleteCurrent = 61236;
constexpr int kDeleteQuestion = 61273;
constexpr int kAllSlotsUsed = 61315;
constexpr int kDeleteFailed = 61371;

// The profile dialog and the switch.
constexpr int kProfileDialogTitle = 17201;
constexpr int kConnectButton = 17202;
constexpr int kSaveButton = 17203;
constexpr int kCancelButton = 17204;
constexpr int kLinkTestFailed = 61235;
constexpr int kMaskedKey = 61253;
constexpr int kKeyHelp = 61254;
constexpr int kSwitching = 61255;
constexpr int kAnyInPeerToPeer = 61308;
constexpr int kNicknameLabel = 61324;
constexpr int kNetworkNameLabel = 61325;
constexpr int kKeyLabel = 61326;
constexpr int kPeerToPeerLabel = 61327;
constexpr int kChannelLabel = 61328;
constexpr int kSaveFailed = 61372;
constexpr int kCardLostWhileSwitching = 61373;
constexpr int kWaitTitle = 21401;

// The about box.
constexpr int kAboutTitle = 10001;
constexpr int kOkButton = 10002;
constexpr int kDriverVersion = 61248;
constexpr int kFirmwareVersion = 61249;
constexpr int kAccessPointVersion = 61250;
constexpr int kAccessPointAddress = 61256;
constexpr int kProgramVersion = 61317;

}  // namespace wlumora::text
