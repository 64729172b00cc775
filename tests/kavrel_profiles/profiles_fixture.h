// A machine with the lab's card and the library loaded afresh in a child process for each
// story, so that its start-up reads the machine the test made.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lab/control.h"
#include "platform/card_driver.h"
#include "platform/registry.h"
#include "platform/winerror.h"
#include "src/kavrel/kavrel.h"
#include "tests/support/lab_test.h"
#include "tests/support/library.h"

namespace kavrel_test {

namespace reg = ulvo::plat::reg;

// The profile exports, bound by name as the wizards bind them.
struct Kavrel {
    ulvo::test::Library library{KAVREL_LIBRARY};
    decltype(&GetAccessPointList) getList = ULVO_EXPORT(library, GetAccessPointList);
    decltype(&AddAccessPointList) add = ULVO_EXPORT(library, AddAccessPointList);
    decltype(&DelAccessPointLIst) del = ULVO_EXPORT(library, DelAccessPointLIst);
    decltype(&SelAccessPointList) select = ULVO_EXPORT(library, SelAccessPointList);
    decltype(&GetCurrentAP) current = ULVO_EXPORT(library, GetCurrentAP);
    decltype(&SetCardEncryptionKey) setKey = ULVO_EXPORT(library, SetCardEncryptionKey);
    decltype(&SetCardWepAndEssid) setKeyAndName = ULVO_EXPORT(library, SetCardWepAndEssid);
    decltype(&UpdateOwnName) updateOwnName = ULVO_EXPORT(library, UpdateOwnName);

    std::vector<AccessPointProfile> list() {
        std::vector<AccessPointProfile> profiles(KAVREL_PROFILE_COUNT);
        EXPECT_EQ(getList(profiles.data()), 0);
        return profiles;
    }
};

// A fixed field's text, up to its NUL.
inline std::string field(const char* text, size_t room) { return std::string(text, strnlen(text, room)); }

inline AccessPointProfile makeProfile(const std::string& name, const std::string& key, const std::string& ssid,
                                      int32_t createIbss = 0, int32_t channel = 0) {
    AccessPointProfile p{};
    std::memcpy(p.configName, name.data(), std::min(name.size(), sizeof p.configName - 1));
    std::memcpy(p.keyText, key.data(), std::min(key.size(), sizeof p.keyText));
    std::memcpy(p.desiredSsid, ssid.data(), std::min(ssid.size(), sizeof p.desiredSsid - 1));
    p.createIbss = createIbss;
    p.ownChannel = channel;
    return p;
}

// A value as the registry holds it.
struct Value {
    uint32_t type = reg::kNone;
    std::string data;
    std::string text() const { return data; }
    uint32_t number() const {
        uint32_t n = 0;
        std::memcpy(&n, data.data(), std::min<size_t>(data.size(), sizeof n));
        return n;
    }
};

// The driver's class key of the suite's card, as the lab's installation wrote it; "" for
// the key itself or "Config01"... for a profile.
class ClassKey {
public:
    explicit ClassKey(bool ntFamily) : path_(ulvo::test::cardClassKeyPath(ntFamily)) {}

    std::optional<Value> get(const std::string& sub, const std::string& name) const {
        reg::Key key = open(sub);
        if (key == nullptr) return std::nullopt;
        Value value;
        uint32_t size = 0;
        long rc = reg::queryValue(key, name, &value.type, nullptr, &size);
        if (rc == 0) {
            value.data.resize(size);
            rc = reg::queryValue(key, name, &value.type, value.data.data(), &size);
        }
        reg::closeKey(key);
        if (rc != 0) return std::nullopt;
        return value;
    }
    void set(const std::string& sub, const std::string& name, uint32_t type, const std::string& data) const {
        reg::Key key = create(sub);
        EXPECT_EQ(reg::setValue(key, name, type, data.data(), static_cast<uint32_t>(data.size())), 0);
        reg::closeKey(key);
    }
    void remove(const std::string& sub, const std::string& name) const {
        reg::Key key = create(sub);
        EXPECT_EQ(reg::deleteValue(key, name), 0);
        reg::closeKey(key);
    }
    bool exists(const std::string& sub) const {
        reg::Key key = open(sub);
        if (key != nullptr) reg::closeKey(key);
        return key != nullptr;
    }
    // Every value of a key, in order: name, type and data.
    std::vector<std::pair<std::string, Value>> values(const std::string& sub) const {
        std::vector<std::pair<std::string, Value>> all;
        reg::Key key = open(sub);
        if (key == nullptr) return all;
        for (uint32_t i = 0;; ++i) {
            char name[1024];
            uint32_t nameSize = sizeof name;
            Value value;
            value.data.resize(4096);
            uint32_t size = static_cast<uint32_t>(value.data.size());
            if (reg::enumValue(key, i, name, &nameSize, &value.type, value.data.data(), &size) != 0) break;
            value.data.resize(size);
            all.emplace_back(std::string(name, nameSize), value);
        }
        reg::closeKey(key);
        return all;
    }

private:
    std::string full(const std::string& sub) const { return sub.empty() ? path_ : path_ + "\\" + sub; }
    reg::Key open(const std::string& sub) const {
        reg::Key key = nullptr;
        return reg::openKey(reg::kLocalMachine, full(sub), reg::kRead, &key) == 0 ? key : nullptr;
    }
    reg::Key create(const std::string& sub) const {
        reg::Key key = nullptr;
        EXPECT_EQ(reg::createKey(reg::kLocalMachine, full(sub), reg::kAllAccess, &key), 0);
        return key;
    }
    std::string path_;
};

// One record the library wrote to the card or one action it ran, from the driver's log.
struct CardRequest {
    int code = 0;
    uint16_t type = 0;
    uint16_t length = 0;
    std::vector<uint8_t> value;  // the record's bytes
    bool zeroed = false;         // the whole value area was zeros

    uint16_t word(size_t i) const {
        return value.size() < 2 * i + 2 ? 0 : static_cast<uint16_t>(value[2 * i] | (value[2 * i + 1] << 8));
    }
    std::string text() const {  // a string record's text
        const size_t n = std::min<size_t>(word(0), value.size() >= 2 ? value.size() - 2 : 0);
        return std::string(value.begin() + 2, value.begin() + 2 + n);
    }
};

// The writes and actions since the log was last cleared.
inline std::vector<CardRequest> cardWrites(const ulvo::test::LabMachine& lab) {
    std::vector<CardRequest> writes;
    for (const auto& entry : lab.cardLog()) {
        const auto code = entry.find("code");
        if (code == entry.end()) continue;
        CardRequest request;
        request.code = std::stoi(code->second);
        if (request.code != ulvo::card::kCmdPutRecord && request.code != ulvo::card::kCmdAction) continue;
        request.type = static_cast<uint16_t>(std::stoul(entry.at("type"), nullptr, 16));
        request.length = static_cast<uint16_t>(std::stoul(entry.at("len")));
        request.value = lab::parseHex(entry.count("value") ? entry.at("value") : "");
        request.zeroed = entry.count("zero") != 0 && entry.at("zero") == "1";
        writes.push_back(request);
    }
    return writes;
}

// A fact of what the card reports now ("card show").
inline std::string cardFact(const ulvo::test::LabMachine& lab, const std::string& name) {
    if (std::optional<std::string> value = ulvo::test::cardShows(lab, name)) return *value;
    ADD_FAILURE() << "card show has no " << name;
    return {};
}

class ProfilesTest : public ulvo::test::LabTest {
protected:
    ulvo::test::LabMachine& startMachine(const std::string& windows = "xp") {
        ulvo::test::LabOptions options;
        options.windows = windows;
        ntFamily_ = windows == "nt4" || windows == "2000" || windows == "xp";
        return startLab(options);
    }
    ClassKey classKey() const { return ClassKey(ntFamily_); }

    // One story with the library freshly loaded in a child process.
    void withKavrel(const std::function<void(Kavrel&)>& story) {
        EXPECT_TRUE(ulvo::test::runInChild([&] {
            Kavrel kavrel;
            story(kavrel);
        }));
    }

    void storeAndSelect(AccessPointProfile profile, int32_t n) {
        withKavrel([&](Kavrel& kavrel) {
            ASSERT_EQ(kavrel.add(&profile, n), 0);
            ASSERT_EQ(kavrel.select(n), 0);
        });
    }

    bool ntFamily_ = true;
};

}  // namespace kavrel_test
