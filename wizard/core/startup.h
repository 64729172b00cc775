// The wizards' start-up: the language, the operating system class, the shared font and
// colours, the start values, and whether this program is the custom or the basic wizard.
// It runs first thing in every load of the ID page.
#pragma once

#include <cstdint>
#include <string>

#include "ui/string_table.h"
#include "wizard/core/ap_data.h"

namespace ulvo::wizard {

// The application titles the two wizards are built with; only the first is custom.
constexpr char kCustomTitle[] = "Ostrel";
constexpr char kBasicTitle[] = "Quenby";
// The program version the ID page shows in its caption.
constexpr char kProgramVersion[] = "2.2.2";
// The ID page's help context number, and the temporary address page's.
constexpr int kIdPageHelpContext = 2110;
constexpr int kChangeIpPageHelpContext = 2135;

// 10000 on a machine whose system default locale is Japanese (1041), else 20000; the
// user's own locale plays no part.
int16_t languageBaseForLocale(uint32_t systemDefaultLocale);
ui::Language languageOfBase(int16_t languageBase);

// String `number` (LanguageBase + n) of the wizards' table: the table holds both texts of
// item n, and the number's ten thousands choose the language (1 Japanese, 2 English).
const std::string& wizardString(const ui::StringTable& table, int number);

// `OsIndex` from what GetVersionEx reports; current is kept for versions no row names.
int16_t DetectOsVersion(uint32_t platformId, uint32_t major, uint32_t minor, int16_t current);

// What the start-up learns from outside the program.
struct StartFacts {
    uint32_t systemDefaultLocale = 1033;
    uint32_t platformId = 2;  // 0 Win32s, 1 the 9x family, 2 the NT family
    uint32_t major = 5;
    uint32_t minor = 0;
    std::string applicationTitle;  // the title the program was built with
    std::string programFolder;
};
// The emulated machine's facts for a program built with that title.
StartFacts machineStartFacts(const std::string& applicationTitle);

// `InitApData`: sets the start-up values of data in the order the wizards need them.
void InitApData(AP_data& data, const ui::StringTable& table, const StartFacts& facts);

}  // namespace ulvo::wizard
