// The card's two registry keys: its PCMCIA enumeration key and the driver's class key.
// Opened together on first need, cached for the call, closed together before every
// exported call returns (CardKeysScope) and at unload.
#pragma once

#include <string>

#include "platform/registry.h"

namespace kavrel {

// forWrite: query, set value and create subkey; else query only. Null on failure.
ulvo::plat::reg::Key classKey(bool forWrite = false);
ulvo::plat::reg::Key enumKey();
void closeCardKeys();

// Closes the cached keys when an exported call leaves, on every path.
struct CardKeysScope {
    CardKeysScope() = default;
    ~CardKeysScope() { closeCardKeys(); }
    CardKeysScope(const CardKeysScope&) = delete;
    CardKeysScope& operator=(const CardKeysScope&) = delete;
};

}  // namespace kavrel
