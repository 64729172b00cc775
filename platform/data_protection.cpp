#include "platform/data_protection.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <filesystem>

#include "platform/machine.h"
#include "platform/text_file.h"
#include "platform/whole_file.h"

namespace ulvo::plat {
namespace {

constexpr uint8_t kFormatVersion = 1;
constexpr int kPrivateFolderMode = 0700;
constexpr size_t kHeaderSize = 1 + crypto_secretbox_NONCEBYTES;

// The key lives only as long as one seal or unseal and is wiped afterwards.
class Key {
public:
    Key() = default;
    ~Key() { sodium_memzero(bytes_.data(), bytes_.size()); }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    unsigned char* data() { return bytes_.data(); }
    static constexpr size_t size() { return crypto_secretbox_KEYBYTES; }

private:
    std::array<unsigned char, crypto_secretbox_KEYBYTES> bytes_{};
};

enum class KeyRead { kRead, kMissing, kUnusable };

bool sodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

constexpr char kKeyFolder[] = "protect";
constexpr char kKeyFile[] = "user.key";

bool readAll(int fd, unsigned char* out, size_t size) {
    while (size > 0) {
        const ssize_t n = ::read(fd, out, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        out += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Only a key that is the user's own and that nobody else can read or replace is used: a
// key others could read would seal nothing.
KeyRead readKey(Key* key) {
    const Folder folder = userDataFolderHandle().sub(kKeyFolder);
    if (!folder.valid()) return errno == ENOENT ? KeyRead::kMissing : KeyRead::kUnusable;
    const int fd = openRegularFile(folder, kKeyFile, O_RDONLY);
    if (fd < 0) return errno == ENOENT ? KeyRead::kMissing : KeyRead::kUnusable;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() &&
              (st.st_mode & 077) == 0 && st.st_size == static_cast<off_t>(Key::size());
    ok = ok && readAll(fd, key->data(), Key::size());
    ::close(fd);
    // A first key whose maker was killed just after it took its place left its temporary.
    if (ok) removeLeftoverTemporaries(folder, kKeyFile);
    return ok ? KeyRead::kRead : KeyRead::kUnusable;
}

// Writes a new key that takes its place only while there is none, so that two programs that
// make the user's first key at once end up with the same one.
KeyRead makeKey(Key* key) {
    const Folder folder = userDataFolderHandle().makeSub(kKeyFolder, kPrivateFolderMode);
    struct stat st {};
    if (!folder.valid() || ::fstat(folder.fd(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        return KeyRead::kUnusable;
    }
    // An O_PATH handle takes no fchmod: the mode is set through the folder's entry in its
    // handle's /proc form, which names this very folder.
    if ((st.st_mode & 077) != 0 &&
        ::fchmodat(AT_FDCWD, ("/proc/self/fd/" + std::to_string(folder.fd())).c_str(), kPrivateFolderMode, 0) != 0) {
        return KeyRead::kUnusable;
    }

    randombytes_buf(key->data(), Key::size());
    const std::string_view bytes(reinterpret_cast<const char*>(key->data()), Key::size());
    const WholeWrite written = writeNewFile(folder, kKeyFile, bytes, 0600);
    if (written == WholeWrite::kWritten) return KeyRead::kRead;
    return written == WholeWrite::kFailed && errno == EEXIST ? readKey(key) : KeyRead::kUnusable;
}

}  // namespace

std::optional<std::string> sealForUser(std::string_view data) {
    if (!sodiumReady()) return std::nullopt;
    Key key;
    KeyRead read = readKey(&key);
    if (read == KeyRead::kMissing) read = makeKey(&key);
    if (read != KeyRead::kRead) return std::nullopt;

    std::string sealed(kHeaderSize + crypto_secretbox_MACBYTES + data.size(), '\0');
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    out[0] = kFormatVersion;
    randombytes_buf(out + 1, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(out + kHeaderSize, reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                          out + 1, key.data());
    return sealed;
}

Unsealed unsealForUser(std::string_view sealed) {
    Unsealed result;
    if (!sodiumReady()) return result;
    const auto* in = reinterpret_cast<const unsigned char*>(sealed.data());
    if (sealed.size() < kHeaderSize + crypto_secretbox_MACBYTES || in[0] != kFormatVersion) return result;
    Key key;
    switch (readKey(&key)) {
        case KeyRead::kMissing: result.status = UnsealStatus::kNoKey; return result;
        case KeyRead::kUnusable: result.status = UnsealStatus::kUnusableKey; return result;
        case KeyRead::kRead: break;
    }
    std::string data(sealed.size() - kHeaderSize - crypto_secretbox_MACBYTES, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(data.data()), in + kHeaderSize,
                                   sealed.size() - kHeaderSize, in + 1, key.data()) != 0) {
        return result;
    }
    result.status = UnsealStatus::kOpened;
    result.data = std::move(data);
    return result;
}

}  // namespace ulvo::plat
