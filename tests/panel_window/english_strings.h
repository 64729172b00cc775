// The panel's English string table, read once for the tests that compare texts with it.
#pragma once

#include "ui/qt_text.h"

namespace wlumora {

inline const ulvo::ui::StringTable& english() {
    static const ulvo::ui::StringTable table = ulvo::ui::loadStringTable("wlumora", ulvo::ui::Language::kEnglish);
    return table;
}

}  // namespace wlumora
