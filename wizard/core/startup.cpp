/*
 * Derives the start-up state of a run from the machine's facts. The system locale gives the
 * language base, and the version numbers give the OS class. The string table and fixed start
 * values give the remaining AP_data fields. machineStartFacts gathers the facts and InitApData
 * applies them; the language base must be set before any text is read, because every lookup adds
 * it.
 */
#include "wizard/core/startup.h"

#include "platform/machine.h"
#include "wizard/core/helpers.h"
#include "wizard/core/scrambler.h"
#include "wizard/core/texts.h"

namespace ulvo::wizard {

int16_t languageBaseForLocale(uint32_t systemDefaultLocale) {
    return systemDefaultLocale == ui::kJapaneseLocale ? kJapaneseBase : kEnglishBase;
}

ui::Language languageOfBase(int16_t languageBase) {
    return languageBase == kJapaneseBase ? ui::Language::kJapanese : ui::Language::kEnglish;
}

const std::string& wizardString(const ui::StringTable& table, int number) {
    // 20003 gives item 3 with ten-thousands 2, so English; 10003 gives item 3 in Japanese. Any
    // ten-thousands other than 1 falls to English.
    return table.text(number % 10000, number / 10000 == 1 ? ui::Language::kJapanese : ui::Language::kEnglish);
}

int16_t DetectOsVersion(uint32_t platformId, uint32_t major, uint32_t minor, int16_t current) {
    switch (platformId) {
    case 0: return os_index::Win32s;
    case 1:
        if (major == 4 && minor == 0) return os_index::Windows95;
        if (major == 4 && minor == 10) return os_index::Windows98;
        if (major == 4 && minor == 90) return os_index::WindowsMe;
        // An unlisted 9x version keeps the caller's current value.
        return current;
    case 2:
        if (major <= 4) return os_index::WindowsNt4;
        if (major == 5 && minor == 0) return os_index::Windows2000;
        if (major == 5 && minor == 1) return os_index::WindowsXp;
        // Any NT version past 5.1, such as 5.2 or 6.0, counts as later.
        return os_index::WindowsLater;
    default: return current;
    }
}

StartFacts machineStartFacts(const std::string& applicationTitle) {
    const plat::MachineFacts machine = plat::machineFacts();
    StartFacts facts;
    facts.systemDefaultLocale = machine.defaultLocale;
    facts.platformId = machine.platformId;
    facts.major = machine.major;
    facts.minor = machine.minor;
    facts.applicationTitle = applicationTitle;
    facts.programFolder = plat::programFolder().string();
    return facts;
}

void InitApData(AP_data& data, const ui::StringTable& table, const StartFacts& facts) {
    data.FieldScrambleTable = BuildFieldScrambleTable();
    data.LanguageBase = languageBaseForLocale(facts.systemDefaultLocale);
    // Passing the current OsIndex lets an unrecognised 9x version or platform keep what data
    // already held.
    data.OsIndex = DetectOsVersion(facts.platformId, facts.major, facts.minor, data.OsIndex);
    auto text = [&](int n) -> const std::string& { return wizardString(table, data.LanguageBase + n); };
    data.SharedFontFace = text(item::kFontFace);
    // The size is the number at the start of the size text, narrowed to int.
    data.SharedFontSize = static_cast<int>(LeadingNumber(text(item::kFontSize)));
    data.ErrorCode = 0;
    data.Channel = 1;
    data.DhcpPoolSize = 16;
    data.DhcpLeaseSeconds = 60;
    data.DialHangupSeconds = 180;
    // Only an exact match of the build title with kCustomTitle makes the custom wizard, and that
    // flag then picks the program title.
    data.IsCustomWizard = facts.applicationTitle == kCustomTitle;
    data.WizardTitle = text(data.IsCustomWizard ? item::kCustomProgramTitle : item::kBasicProgramTitle);
    data.PanelFillColor = kPanelFillColor;
    data.PanelBorderColor = kPanelBorderColor;
    data.PanelShadeColor = kPanelShadeColor;
    data.PhonePageReview = false;
    // The help path is built from the program folder found at start-up.
    data.HelpFile = facts.programFolder + "/help/Ostrel.chm";
}

}  // namespace ulvo::wizard
