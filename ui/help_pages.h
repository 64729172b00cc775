// A program's help pages, shipped beside it in both languages:
// <program folder>/../share/ulvo/help/<program>/<en|ja>/<page>. The help pages are the only
// installed data the programs read, and helpPageFile the one place that knows where.
#pragma once

#include <QString>

#include "ui/string_table.h"

namespace ulvo::ui {

QString helpPageFile(const QString& program, Language language, const QString& page);
// Opens the file in the desktop's viewer when it is a file (a folder or nothing in its
// place opens nothing, as a missing help file did): false when nothing opened.
bool openHelpFile(const QString& file);
// Opens the page in the desktop's viewer. A page that is not installed opens nothing, as a
// missing help file did: false.
bool openHelpPage(const QString& program, Language language, const QString& page);

}  // namespace ulvo::ui
