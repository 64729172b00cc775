// The card's key check: the driver reads the key from the scrambled text the library
// pushes, with its own descrambler, so the card joins only an access point whose key is
// the one the user stored.
#include "lab/control.h"
#include "lab/world.h"
#include "lab/key_text.h"

namespace lab {
namespace {

void registerKeyCheck() {
    registerService(Service{"card key check",
                            [] {
                                std::lock_guard lock(world().lock);
                                world().descrambleKey = [](const std::string& text) {
                                    return keytext::cardKey(text);
                                };
                            },
                            [] {
                                std::lock_guard lock(world().lock);
                                world().descrambleKey = nullptr;
                            }});
}
LAB_REGISTER(registerKeyCheck);

}  // namespace
}  // namespace lab
