// Kavrel's card calls against the lab: the library is opened afresh in a child for each
// check, after the lab's machine is set up, so its start-up reads that machine's facts.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "src/kavrel/kavrel.h"
#include "tests/support/lab_test.h"
#include "tests/support/library.h"

namespace kavrel_card {

// The exports under test, bound by name as the wizards bind them.
struct Kavrel {
    ulvo::test::Library lib{KAVREL_LIBRARY};
    decltype(&CommunicationQuality) communicationQuality = ULVO_EXPORT(lib, CommunicationQuality);
    decltype(&GetEncryption) getEncryption = ULVO_EXPORT(lib, GetEncryption);
    decltype(&GetCurChannel) getCurChannel = ULVO_EXPORT(lib, GetCurChannel);
    decltype(&GetPortStatus) getPortStatus = ULVO_EXPORT(lib, GetPortStatus);
    decltype(&GetCurrentBSSID) getCurrentBssid = ULVO_EXPORT(lib, GetCurrentBSSID);
    decltype(&GetCurrentSSID) getCurrentSsid = ULVO_EXPORT(lib, GetCurrentSSID);
    decltype(&GetCurSSID) getCurSsid = ULVO_EXPORT(lib, GetCurSSID);
    decltype(&ScanSSID) scanSsid = ULVO_EXPORT(lib, ScanSSID);
    decltype(&GetSystemVersion) getSystemVersion = ULVO_EXPORT(lib, GetSystemVersion);
};

struct Quality {
    int32_t result = 99, quality = 99, rate = 99, channel = 99;
};
Quality quality(const Kavrel& k);

class CardTest : public ulvo::test::LabTest {
protected:
    // Runs body with a freshly loaded library in a child; a failure there fails the test.
    void withKavrel(const std::function<void(Kavrel&)>& body);

    // The driver's log lines, optionally only those whose field key has value.
    std::vector<std::map<std::string, std::string>> log(const std::string& key = "",
                                                        const std::string& value = "");
    // The card's state as `card show` reports it.
    std::string cardValue(const std::string& key);
};

}  // namespace kavrel_card
