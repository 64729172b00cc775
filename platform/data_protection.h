// The per-user data protection that Windows offers its programs: a byte block sealed for the
// current user opens again only for that user. Here the seal is libsodium's secret box
// (XSalsa20 and Poly1305) under a random key of the user's own, kept in
// userDataFolder()/protect/user.key (the folder 0700, the file 0600, both the user's).
// A sealed block carries its format version and its nonce; a block that another user's key
// sealed, or that was changed, does not open.
#pragma once

#include "platform/plat_api.h"

#include <optional>
#include <string>
#include <string_view>

namespace ulvo::plat {

enum class UnsealStatus {
    kOpened,
    kNoKey,        // the user has no key yet, so nothing was sealed for this user
    kUnusableKey,  // the key file is not the user's own, is open to others or is damaged
    kNotOpened,    // not a block sealed with this user's key, or changed since
};

struct Unsealed {
    UnsealStatus status = UnsealStatus::kNotOpened;
    std::string data;  // the block, only when opened
};

// The sealed block; nothing when the user's key can neither be read nor made. The first
// seal makes the key.
ULVO_PLAT_API std::optional<std::string> sealForUser(std::string_view data);
ULVO_PLAT_API Unsealed unsealForUser(std::string_view sealed);

}  // namespace ulvo::plat
