/*
 * Shared helpers for the card tests: quality collects the four outputs of CommunicationQuality,
 * withKavrel runs checks in a child with its own Kavrel, and log and cardValue read what the lab's
 * driver recorded afterwards. log polls every 2 ms for up to five seconds until the lab shows no
 * open handles, then returns the matching lines even if some handles remain.
 */
#include "tests/kavrel_card/kavrel_card.h"

#include <chrono>
#include <optional>
#include <stdexcept>
#include <thread>

namespace kavrel_card {

Quality quality(const Kavrel& k) {
    Quality q;
    // Outputs the call does not write keep 99 from Quality's defaults.
    q.result = k.communicationQuality(&q.quality, &q.rate, &q.channel);
    return q;
}

void CardTest::withKavrel(const std::function<void(Kavrel&)>& body) {
    EXPECT_TRUE(ulvo::test::runInChild([&] {
        Kavrel k;
        body(k);
    })) << "the library's checks in the child failed (see above)";
}

std::vector<std::map<std::string, std::string>> CardTest::log(const std::string& key,
                                                               const std::string& value) {
    // A handle the child closed may reach the lab a moment later.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (cardValue("openHandles") != "0" && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::vector<std::map<std::string, std::string>> lines;
    for (auto& line : lab().cardLog()) {
        if (key.empty() || (line.count(key) != 0 && line.at(key) == value)) lines.push_back(line);
    }
    return lines;
}

std::string CardTest::cardValue(const std::string& key) {
    if (std::optional<std::string> value = ulvo::test::cardShows(lab(), key)) return *value;
    throw std::runtime_error("card show has no " + key);
}

}  // namespace kavrel_card
