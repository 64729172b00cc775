// The wizards' real string table, read from the source tree, for tests of the texts the
// cores show.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ui/string_table.h"

namespace ulvo::wizard {

inline ui::StringTable wizardTable(ui::Language language = ui::Language::kEnglish) {
    std::string content;
    for (const auto& entry : std::filesystem::directory_iterator(WIZARD_STRINGS_DIR)) {
        if (entry.path().extension() != ".tsv") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        content += text.str() + "\n";
    }
    std::string error;
    auto table = ui::StringTable::parse(content, language, &error);
    EXPECT_TRUE(table) << error;
    return table ? *table : ui::StringTable();
}

}  // namespace ulvo::wizard
