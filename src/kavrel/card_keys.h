// The card's two registry keys: its PCMCIA enumeration key and the driver's class key.
// Opened together on first need, cached for the call, closed together before every
// exported call returns (CardKeysScope) and at unload.
#pragma once

#include <string>

#include "platform/registry.h"

namespace kavrel {

// forWrite: read, set value and create subkey; else query only. Null on failure. A key
// may be closed by any card open (the open reads the device name through it), so take
// it afresh after opening the card rather than keeping it across.
ulvo::plat::reg::Key classKey(bool forWrite = false);
ulvo::plat::reg::Key enumKey();
void closeCardKeys();
bool cardKeysOpen();

// The enumeration key's path for a card type on this family, and the class key's path
// that an enumeration key names ("Driver" text, or "DrvInst" number). The texts are
// bounded as the library reads them and always terminated.
std::string enumKeyPath(int cardType, bool ntFamily);
long classKeyPath(ulvo::plat::reg::Key enumerationKey, bool ntFamily, std::string* path);

// Held by every exported call that uses the keys: it takes the card lock (the keys and
// the card channel share the library's state) and closes the cached keys when the
// outermost scope leaves, on every path.
class CardKeysScope {
public:
    CardKeysScope();
    ~CardKeysScope();
    CardKeysScope(const CardKeysScope&) = delete;
    CardKeysScope& operator=(const CardKeysScope&) = delete;
};

}  // namespace kavrel
