// Tests open the suite's libraries by path with the binding the wizards use. Opened in a
// child (runInChild), a library starts fresh: its start-up code runs with the machine the
// test set up.
//
//   Library kavrel(KAVREL_LIBRARY);
//   auto quality = ULVO_EXPORT(kavrel, CommunicationQuality);
#pragma once

#include "ui/library.h"

namespace ulvo::test {

using Library = ulvo::ui::Library;

}  // namespace ulvo::test
