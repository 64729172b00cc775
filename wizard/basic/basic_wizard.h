// The basic wizard's own pages among the shared ones: its mode page and the two account
// pages take the places of the custom wizard's mode and parameter pages.
#pragma once

#include "wizard/custom/custom_wizard.h"

namespace quenby {

void bindBasicPages(ostrel::CustomWizard& pages);

}  // namespace quenby
