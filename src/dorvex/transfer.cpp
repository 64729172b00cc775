// Download and upload of the access point's configuration image, and the save status.
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "src/common/ap_oids.h"
#include "src/dorvex/dorvex.h"
#include "src/dorvex/library_state.h"
#include "src/dorvex/snmp_session.h"

using namespace dorvex;

namespace {

// Each save argument holds 31 characters and a NUL.
constexpr size_t kSaveArgumentMax = 31;

// A null pointer becomes the empty string.
std::string textOrEmpty(const char* text) { return text ? std::string(text) : std::string(); }

// Keeps at most 31 characters, the room of one save argument.
std::string saveArgument(const char* text) { return textOrEmpty(text).substr(0, kSaveArgumentMax); }

// The access point takes a transfer only when apTransferState answers the INTEGER 6.
bool transferReady(SnmpSession& session) {
    Request request = Request::get();
    if (!request.addNull(apoid::kApTransferState)) return false;
    const Pdu response = session.exchange(std::move(request));
    long state = 0;
    const variable_list* v = response ? firstVariable(*response) : nullptr;
    // A failure to ask, or an answer that is not an INTEGER, counts as not ready.
    return v != nullptr && variableIsInteger(*v, &state) && state == apoid::kTransferReady;
}

// One GET of chunks first..last into their places in the stream. The answer must be
// exactly those chunks, in order, each a whole 256-byte chunk, except that the last
// variable of an answer may be shorter (not empty): the rest of its chunk stays zero, and
// the image's checksum refuses an image that this cut. Anything else is not the image.
bool readChunks(SnmpSession& session, int first, int last, std::span<uint8_t> stream) {
    Request request = Request::get();
    for (int n = first; n <= last; ++n) {
        if (!request.addNull(apoid::indexed(apoid::kApReadChunk, n))) return false;
    }
    const Pdu response = session.exchange(std::move(request));
    if (!response) return false;
    const variable_list* v = firstVariable(*response);
    for (int n = first; n <= last; ++n, v = nextVariable(*v)) {
        if (v == nullptr || !variableIsNamed(*v, apoid::indexed(apoid::kApReadChunk, n)) || !variableIsOctets(*v)) {
            return false;
        }
        const auto bytes = octetsOf(*v);
        const bool last = nextVariable(*v) == nullptr;
        if (bytes.empty() || bytes.size() > kChunkSize || (bytes.size() < kChunkSize && !last)) return false;
        // Chunk n goes to offset kChunkSize * (n - 1) of the stream.
        std::copy(bytes.begin(), bytes.end(), stream.begin() + static_cast<std::ptrdiff_t>(kChunkSize * (n - 1)));
    }
    // v must be null after the expected chunks, so an answer with extra variables is refused.
    return v == nullptr;
}

int32_t loadImage(const std::string& address, const std::string& community) {
    SnmpSession session(address, community);
    if (!session.isOpen() || !transferReady(session)) return -1;

    std::vector<uint8_t> stream(kImageStreamSize, 0);
    // Chunks are fetched kChunksPerRead at a time, starting from 1, and the last group is clamped
    // to kImageChunks. Any failed group abandons the load and leaves the shared image untouched.
    for (int first = 1; first <= kImageChunks; first += kChunksPerRead) {
        if (!readChunks(session, first, std::min(first + kChunksPerRead - 1, kImageChunks), stream)) return -1;
    }
    Image image;
    // Only the first kImageSize bytes of the stream form the image. The checksum is tested before
    // the shared image is replaced under its lock.
    std::copy_n(stream.begin(), kImageSize, image.begin());
    if (!imageChecksumValid(image)) return -1;

    LibraryState& s = libraryState();
    std::lock_guard<std::mutex> lock(s.lock);
    s.image = image;
    return 0;
}

bool sendChunk(SnmpSession& session, int n, std::span<const uint8_t> chunk) {
    Request request = Request::set();
    return request.addOctets(apoid::indexed(apoid::kApWriteChunk, n), chunk) &&
           session.exchange(std::move(request)) != nullptr;
}

bool commitTransfer(SnmpSession& session, long length) {
    Request request = Request::set();
    if (!request.addInteger(apoid::kApTransferCommit, length)) return false;
    const Pdu response = session.exchange(std::move(request));
    long echoed = 0;
    const variable_list* v = response ? firstVariable(*response) : nullptr;
    return v != nullptr && variableIsInteger(*v, &echoed);
}

bool saveImage(const std::string& address, const std::string& community) {
    SnmpSession session(address, community);
    if (!session.isOpen() || !transferReady(session)) return false;

    std::vector<uint8_t> stream;
    {
        LibraryState& s = libraryState();
        std::lock_guard<std::mutex> lock(s.lock);
        // The checksum is stored into the shared image itself, and the stream is built under the
        // lock. Sending starts only after the lock is released.
        storeImageChecksum(s.image);
        stream = buildChunkStream(s.image);
    }
    for (int n = 1; n <= kImageChunks; ++n) {
        const auto chunk = std::span<const uint8_t>(stream).subspan(kChunkSize * (n - 1), kChunkSize);
        if (!sendChunk(session, n, chunk)) return false;
    }
    // Any INTEGER answer to the commit counts as success.
    return commitTransfer(session, static_cast<long>(kImageSize));
}

int32_t startSave(const char* address, const char* community) {
    LibraryState& s = libraryState();
    // saveStatus is 1 while the worker runs, then 0 on success or -1 on failure or exception. The
    // call itself always returns 1.
    s.saveStatus.store(1);
    try {
        // The arguments are copied into the worker, so the caller's strings need not outlive this
        // call.
        std::thread([address = saveArgument(address), community = saveArgument(community)] {
            bool saved = false;
            try {
                saved = saveImage(address, community);
            } catch (...) {
            }
            libraryState().saveStatus.store(saved ? 0 : -1);
        }).detach();
    } catch (...) {
        // Without a worker nothing would ever end the save.
        s.saveStatus.store(-1);
    }
    return 1;
}

int32_t guardedLoad(const char* address, const char* community) {
    // Null arguments give -1 without opening a session, and any exception also gives -1.
    if (address == nullptr || community == nullptr) return -1;
    try {
        return loadImage(address, community);
    } catch (...) {
        return -1;
    }
}

}  // namespace

DORVEX_API int32_t LoadAccessPointConfigComm(const char* address, const char* community) {
    return guardedLoad(address, community);
}

DORVEX_API int32_t LoadAccessPointConfig(const char* address) {
    try {
        // The temporary community string lives until guardedLoad returns. An exception while
        // reading the setting gives -1.
        return guardedLoad(address, defaultCommunity().c_str());
    } catch (...) {
        return -1;
    }
}

DORVEX_API int32_t SaveAccessPointConfigComm(const char* address, const char* community) {
    return startSave(address, community);
}

DORVEX_API int32_t SaveAccessPointConfig(const char* address) {
    try {
        return startSave(address, defaultCommunity().c_str());
    } catch (...) {
        // The call still returns 1 here, so the failure shows only through GetSaveAPConfigStatus.
        libraryState().saveStatus.store(-1);
        return 1;
    }
}

// Returns 1 while a save runs, 0 after success and -1 after failure.
DORVEX_API int32_t GetSaveAPConfigStatus(void) { return libraryState().saveStatus.load(); }
