// Where the roads find the programs' windows and controls: the windows' titles and the
// places of the controls inside them, as the programs draw their pages at fixed places.
#pragma once

namespace ulvo::test::places {

// Window titles (extended regular expressions).
constexpr char kOstrelIdPage[] = "^Custom Access Point Setup Utility +Ver\\.";
constexpr char kOstrelPage[] = "^Custom Access Point Setup Utility$";
constexpr char kQuenbyIdPage[] = "^Basic Access Point Setup Utility +Ver\\.";
constexpr char kQuenbyPage[] = "^Basic Access Point Setup Utility$";
constexpr char kExitQuestion[] = "^Setup Utility Exit Confirmation$";
constexpr char kScanning[] = "^Scanning Access Point$";
constexpr char kFirmwareBox[] = "^Access Point Firmware Version$";
constexpr char kVersionBox[] = "^Version Information$";
constexpr char kSaveDialog[] = "^Save Configuration File$";
constexpr char kKeyBox[] = "^Information for Encryption Key$";
constexpr char kCardQuestion[] = "^Changing parameters for accessing to the Access Point$";
constexpr char kFennickDialog[] = "^TVRA-M470/M480 Firmware Upgrade Utility v";
constexpr char kBrissaDialog[] = "^Initial Wireless Network registration$";  // its dialog and its boxes
constexpr char kFennickBox[] = "^TVRA-M470/M480 Firmware Upgrade Utility$";
constexpr char kTrayStandIn[] = "^Wireless Lumora$";
constexpr char kPanelClass[] = "^WLumora$";  // also the panel, the Tool Box and the menus
constexpr char kProfileDialog[] = "^Wireless Access Point$";
constexpr char kNewIspDialog[] = "^New Connection$";

// Places inside the windows: the middle of each control.
struct Spot {
    int x;
    int y;
};
// The boxes of a phone-line account on a page.
struct PhoneAccount {
    Spot account, password, passwordAgain, phone1, hangUp;
};
namespace wizard {
constexpr Spot kCancel{268, 316}, kScan{368, 316};  // the ID page of both wizards
constexpr Spot kUpload{527, 317};
constexpr Spot kFinish{409, 237};
}  // namespace wizard
namespace ostrel {
constexpr Spot kVersion{418, 22}, kChannel{369, 124}, kNetworkName{283, 232}, kModeNext{381, 465};
// The phone mode's parameter pages open on their dial-up tab.
constexpr PhoneAccount kAccount{{254, 90}, {254, 119}, {254, 148}, {254, 177}, {236, 321}};
constexpr Spot kSave{150, 439}, kNext{338, 439};
}  // namespace ostrel
namespace quenby {
constexpr Spot kVersion{437, 22}, kPhoneMode{28, 92}, kKey{360, 131}, kModeNext{411, 318};
constexpr PhoneAccount kAccount{{268, 54}, {268, 83}, {268, 112}, {268, 141}, {216, 283}};
constexpr Spot kNext{319, 362};
constexpr Spot kReviewNext{317, 283};
}  // namespace quenby
namespace fennick {
constexpr Spot kIntroduction{200, 40}, kPassword{270, 127}, kCancel{385, 181};
}  // namespace fennick
namespace wlumora {
constexpr Spot kMainIcon{31, 30}, kModemIcon{77, 30};  // in the window that stands in for the tray
constexpr Spot kPanelClose{211, 6}, kToolBoxButton{190, 100};
constexpr Spot kToolBoxNew{145, 147};
constexpr Spot kProfileSave{136, 193};
constexpr Spot kIspConnect{93, 187}, kIspSave{179, 187};
constexpr Spot kIspListButton{140, 100};  // in the panel
constexpr Spot kIspAdd{145, 65};          // in the ISP list window
}  // namespace wlumora

}  // namespace ulvo::test::places
