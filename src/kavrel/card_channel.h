// The channel to the card's driver: opens the card the way each Windows family needs,
// checks the driver, carries typed record requests in the one request buffer of the
// process, and closes the card again. Internal to the library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/card_driver.h"
#include "platform/device.h"

namespace kavrel {

// One card operation from open to close. Holds the process-wide card lock for its whole
// life, so two operations never share the request buffer; destroying it closes the card
// when close() was not called.
class CardChannel {
public:
    CardChannel();  // takes the lock and opens the card
    ~CardChannel();
    CardChannel(const CardChannel&) = delete;
    CardChannel& operator=(const CardChannel&) = delete;

    bool isOpen() const;

    // The request buffer of the process (valid while the channel lives).
    ulvo::card::DriverRequest& buffer();
    uint16_t word(size_t index) const;
    void setWord(size_t index, uint16_t value);
    void zeroValue();

    // Sets the request tag and passes the buffer; the answer is read from the buffer.
    bool send(uint16_t requestCode, uint16_t recordLength, uint16_t recordType);
    // A read offers `length` words of room; an answer that claims more is cut to the room.
    bool readRecord(uint16_t type, uint16_t length);
    bool writeRecord(uint16_t type, uint16_t length);
    bool action(uint16_t code, uint16_t length);
    // A string record (length 18): w0 the character count, the characters from value
    // byte 2; text longer than 32 characters is cut. The value area is zeroed first.
    bool writeString(uint16_t type, const char* text, size_t length);

    // 0, or -1 when the close request or the handle close failed. The handle and a DOS
    // name this open defined are released either way; a second close gives 0.
    int close();

private:
    std::unique_lock<std::recursive_mutex> lock_;
    ulvo::plat::dev::Handle handle_ = ulvo::plat::dev::kInvalidHandle;
};

// The card lock: held by every card operation from open to close and by every exported
// call that uses the cached card keys. A thread may take it again while it holds it.
std::recursive_mutex& cardLock();

// 1 the suite's own card, 2 and 4 the two Corvane cards.
int CardType();

// The device name the last card open used (empty when no card was opened in this process).
std::string cardDeviceName();

// The operating-system facts read at library start-up.
struct OsFacts {
    bool ntFamily = false;
    uint32_t major = 0;
    uint32_t minor = 0;
};
const OsFacts& osFacts();

}  // namespace kavrel
