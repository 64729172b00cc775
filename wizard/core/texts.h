// Item numbers n of the wizards' shared string table (resources/wizard/*.tsv); every text
// is loaded as string LanguageBase + n (startup.h). Numbers of the pages of one wizard
// only live beside those pages.
#pragma once

namespace ulvo::wizard::item {

// Each number is added to LanguageBase, which is 10000 or 20000. Every item must therefore stay
// below 10000, or its ten-thousands digit would change the language wizardString picks. InitApData
// picks one of these two program titles by IsCustomWizard.
constexpr int kBasicProgramTitle = 1;
constexpr int kCustomProgramTitle = 2;
// The titles from here to 35 head the pages and the message boxes; they are read like every other
// item, through LanguageBase.
constexpr int kIdPageTitle = 3;
constexpr int kChangeIpPageTitle = 14;
constexpr int kEncryptionKeyInformationTitle = 15;
constexpr int kScanMessageTitle = 18;
constexpr int kFirmwareVersionTitle = 19;
constexpr int kScanFailedTitle = 20;
constexpr int kLinkTestResultTitle = 21;
constexpr int kSettingCardTitle = 22;
constexpr int kConfigurationErrorTitle = 23;
constexpr int kDnsErrorTitle = 24;
constexpr int kPasswordErrorTitle = 25;
constexpr int kPoolErrorTitle = 26;
constexpr int kHangupErrorTitle = 27;
constexpr int kLeaseErrorTitle = 28;
constexpr int kFileSavingErrorTitle = 29;
constexpr int kFileLoadingErrorTitle = 30;
constexpr int kAddressErrorTitle = 31;
constexpr int kTemporaryAddressErrorTitle = 32;
constexpr int kIpScanErrorTitle = 33;
constexpr int kSetupPasswordErrorTitle = 34;
constexpr int kExitConfirmationTitle = 35;
// The wait operation shows kScanningCaption for both scans. It shows kUploadingCaption for the
// upload, and kExitCaption for the exit pause.
constexpr int kScanningCaption = 36;
constexpr int kUploadingCaption = 37;
constexpr int kExitCaption = 38;
constexpr int kVersionSeparator = 39;
constexpr int kColon = 40;

constexpr int kAccessPointIdLabel = 1001;
constexpr int kSetupPasswordLabel = 1003;
constexpr int kAddressForConfigurationLabel = 1033;

constexpr int kPowerOnNote = 2001;
constexpr int kDefaultPasswordNote = 2002;  // holds %1 where the default password goes
constexpr int kAddressInsteadNote = 2003;
// kScanning is the wait dialog's label for both the scan by ID and the scan by address.
constexpr int kScanning = 2004;
constexpr int kIdNotFound = 2005;
constexpr int kCheckId = 2006;
constexpr int kUploading = 2014;
constexpr int kUploadFailed = 2017;
constexpr int kTryAgain = 2018;
constexpr int kTestingLink = 2019;
constexpr int kCheckCard = 2022;
constexpr int kCheckPower = 2023;
constexpr int kDnsRange = 2024;
constexpr int kPoolRange = 2025;
constexpr int kHangupRange = 2026;
constexpr int kLeaseRange = 2027;
constexpr int kPasswordFailure = 2028;
constexpr int kCancelSetup = 2029;
// The label of the exit pause, which only counts ticks before the program ends.
constexpr int kTerminating = 2030;
constexpr int kEnterTemporaryAddress = 2032;
constexpr int kClickOkIfFine = 2033;
constexpr int kPasswordProbablyWrong = 2034;
// The wait label of the address change; that dialog takes kChangeIpPageTitle as its caption.
constexpr int kChangingAddress = 2036;
constexpr int kChangeAddressFailed = 2037;
constexpr int kAddressIsPc = 2038;
constexpr int kAddressMustDiffer = 2039;
constexpr int kAddressOtherSubnet = 2040;
constexpr int kAddressSameSubnet = 2041;
constexpr int kEnterSameSubnet = 2042;
constexpr int kDownloadFailed = 2043;
constexpr int kConfiguratorOlder = 2044;
constexpr int kCannotConfigure = 2045;
constexpr int kCardKeyFailed = 2046;
constexpr int kConfigureCardKey = 2047;
constexpr int kNoEncryption = 2048;
constexpr int kKeyUnchanged = 2049;
constexpr int kKeyChangedBefore = 2050;
constexpr int kKeyChangedAfter = 2051;
constexpr int kIpNotFound = 2056;
constexpr int kNotAdministrator = 2064;
constexpr int kOperationFailed = 2065;  // a failure no other box describes

constexpr int kNext = 3001;
constexpr int kBack = 3002;
constexpr int kOk = 3003;
constexpr int kCancel = 3004;
constexpr int kFinish = 3005;
constexpr int kScan = 3006;
// Besides labelling a button, kLinkTest is the caption of the link-test wait dialog, with
// kTestingLink as its label.
constexpr int kLinkTest = 3007;
constexpr int kHelp = 3008;

constexpr int kAddressPlanIllegal = 4034;
constexpr int kFileCannotBeLoaded = 4035;
constexpr int kFileSaveFailed = 4036;

// InitApData reads these two items as the shared font's face and size; the size is taken from the
// number its text starts with.
constexpr int kFontFace = 5001;
constexpr int kFontSize = 5004;
constexpr int kReportSuffix = 5005;

}  // namespace ulvo::wizard::item
