/*
 * Holds the lab's world, which is one card, its access points and free extra keys, and moves it to
 * and from key=value text. setValue routes each key by its prefix to the card, or to an access
 * point that it makes on first mention. It checks each value and throws on a bad one. values gives
 * the keys back in an order that setValue can replay, and saveWorld and loadWorld write and read
 * that list through world.conf. associate works out which access point the card links to, and
 * notifyWorldChanged runs the registered listeners.
 */
#include "lab/world.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <tuple>

#include "lab/ap_agent.h"
#include "lab/control.h"
#include "lab/key_text.h"
#include "platform/machine.h"
#include "platform/text_file.h"
#include "platform/whole_file.h"
#include "src/dorvex/config_image.h"

namespace lab {
namespace {

// A key text as the bytes it stands for: "0x" (or "0X") and pairs of hexadecimal digits
// give those bytes, any other text its own characters. A key of five characters and its
// hexadecimal form are one key, however a listing or world.conf spells either side.
std::string keyBytes(const std::string& text) {
    // The minimum of four characters and the even length need at least one digit pair, so "0x" and
    // "0x123" stay as their own characters while "0x0102" becomes two bytes.
    const bool hexForm =
        text.size() >= 4 && text.size() % 2 == 0 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    if (!hexForm) return text;
    try {
        const std::vector<uint8_t> bytes = parseHex(text.substr(2));
        return std::string(bytes.begin(), bytes.end());
    } catch (const std::runtime_error&) {
        return text;  // not hexadecimal after all: its characters are the key
    }
}

// Every rejected value ends here, so a caller that gets control back can take the value as
// accepted; the message quotes both key and value.
[[noreturn]] void bad(const std::string& key, const std::string& value) {
    throw std::runtime_error("bad value for " + key + ": '" + value + "'");
}

int toInt(const std::string& key, const std::string& value) {
    int number = 0;
    const char* begin = value.data();
    const char* end = begin + value.size();
    int base = 10;
    // "0x" followed by at least one more character switches to base 16, so "0x1F" gives 31, while
    // "0x" alone stays decimal, stops at the x and is rejected.
    if (value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X')) {
        begin += 2;
        base = 16;
    }
    // The whole text must be consumed and must fit an int, so "12a", "12 " and out-of-range
    // numbers all throw; "-1" parses as decimal.
    auto [stop, ec] = std::from_chars(begin, end, number, base);
    if (value.empty() || ec != std::errc() || stop != end) bad(key, value);
    return number;
}

bool toBool(const std::string& key, const std::string& value) {
    // Only these eight lowercase spellings are accepted, so "On" or "TRUE" throws.
    if (value == "1" || value == "on" || value == "true" || value == "yes") return true;
    if (value == "0" || value == "off" || value == "false" || value == "no") return false;
    bad(key, value);
}

// "auto" (or -1) hands the value back to the world.
int toOverride(const std::string& key, const std::string& value) {
    return value == "auto" ? -1 : toInt(key, value);
}

std::string overrideText(int value) { return value < 0 ? "auto" : std::to_string(value); }

// Versions are written major.minor with a two-digit minor, as the card reports 6.04.
std::string versionText(int major, int minor) {
    char text[32];
    std::snprintf(text, sizeof text, "%d.%02d", major, minor);
    return text;
}

// "6.04" and "6.4" both give minor 4, and versionText prints either one back as "6.04"; "6.40"
// gives minor 40, and text without a dot throws.
void toVersion(const std::string& key, const std::string& value, int* major, int* minor) {
    const size_t dot = value.find('.');
    if (dot == std::string::npos) bad(key, value);
    *major = toInt(key, value.substr(0, dot));
    *minor = toInt(key, value.substr(dot + 1));
}

// With hex set, each number prints as "0x..." and splitInts reads that back through toInt, so
// {1,255} becomes "0x1,0xff".
std::string joinInts(const std::vector<int>& numbers, bool hex = false) {
    std::string text;
    for (int n : numbers) {
        if (!text.empty()) text += ',';
        char item[16];
        std::snprintf(item, sizeof item, hex ? "0x%x" : "%d", n);
        text += item;
    }
    return text;
}

std::vector<int> splitInts(const std::string& key, const std::string& value) {
    std::vector<int> numbers;
    std::stringstream in(value);
    std::string item;
    // Empty items are skipped, so "1,,2" gives {1,2} and an empty value gives an empty list.
    while (std::getline(in, item, ',')) {
        if (!item.empty()) numbers.push_back(toInt(key, item));
    }
    return numbers;
}

bool setCardValue(Card& card, const std::string& name, const std::string& key,
                  const std::string& value) {
    // Returns false only for a name it does not know, so setValue can report an unknown key; a
    // known name with a wrong value throws through bad.
    if (name == "present") card.present = toBool(key, value);
    else if (name == "model") {
        card.model = toInt(key, value);
        if (card.model != 1 && card.model != 2 && card.model != 4) bad(key, value);
    } else if (name == "mac") {
        if (!parseMac(value, &card.mac)) bad(key, value);
    } else if (name == "desiredSsid") card.desiredSsid = value;
    else if (name == "ownSsid") card.ownSsid = value;
    else if (name == "ownName") card.ownName = value;
    else if (name == "encryptionText") card.encryptionText = value;
    else if (name == "key") card.key = value;
    else if (name == "createIbss") card.createIbss = toInt(key, value);
    else if (name == "ownChannel") card.ownChannel = toInt(key, value);
    else if (name == "peerToPeer") card.peerToPeer = toBool(key, value);
    else if (name == "firmware") toVersion(key, value, &card.firmwareMajor, &card.firmwareMinor);
    else if (name == "driver") toVersion(key, value, &card.driverMajor, &card.driverMinor);
    else if (name == "compatibility") {
        std::vector<int> words = splitInts(key, value);
        // Exactly three numbers are required, and each is narrowed to 16 bits when stored.
        if (words.size() != 3) bad(key, value);
        for (size_t i = 0; i < 3; ++i) card.compatibility[i] = static_cast<uint16_t>(words[i]);
    } else if (name == "vxd") {
        if (value.empty() || value.find('/') != std::string::npos) bad(key, value);
        card.vxdName = value;
    } else if (name == "nt4Index") {
        card.nt4Index = toInt(key, value);
        if (card.nt4Index < 1 || card.nt4Index > 9) bad(key, value);
    } else if (name == "instanceId") {
        if (value.empty() || value.find('/') != std::string::npos) bad(key, value);
        card.instanceId = value;
    } else if (name == "classLink") {
        if (value != "driver" && value != "drvinst") bad(key, value);
        card.classLink = value;
    } else if (name == "staleModels") {
        card.staleModels = splitInts(key, value);
        // Every listed model must be one of those that card.model accepts.
        for (int m : card.staleModels) {
            if (m != 1 && m != 2 && m != 4) bad(key, value);
        }
    } else if (name == "port") card.portOverride = toOverride(key, value);
    else if (name == "quality") card.qualityOverride = toOverride(key, value);
    else if (name == "rate") card.rateOverride = toOverride(key, value);
    else if (name == "channel") card.channelOverride = toOverride(key, value);
    else if (name == "encryption") card.encryptionOverride = toOverride(key, value);
    else return false;
    return true;
}

bool setApValue(AccessPoint& ap, const std::string& name, const std::string& key,
                const std::string& value) {
    if (name == "address") {
        if (value.rfind("127.", 0) != 0) bad(key, value);  // the lab never leaves loopback
        ap.address = value;
    } else if (name == "mac") {
        // These are taken before the MAC changes. For addAp's unit 1, whose MAC ends 3a:0b:07,
        // they are "3a0b07" and "a0b07", and an ssid or key still equal to them is rewritten from
        // the new MAC.
        const std::string label = ap.stationId(), labelKey = ap.factoryKey();
        if (!parseMac(value, &ap.mac)) bad(key, value);
        // Another unit from the factory: what its label says, unless already changed.
        if (ap.ssid == label) ap.ssid = ap.stationId();
        if (ap.key == labelKey) ap.key = ap.factoryKey();
    } else if (name == "ssid") {
        // The image holds what the access point runs with; a value it has no room for
        // would be served cut.
        if (value.size() > dorvex::img::kSsidSize) bad(key, value);
        ap.ssid = value;
    } else if (name == "channel") ap.channel = toInt(key, value);
    else if (name == "key") {
        if (value.size() > dorvex::img::kKeyBytesMax) bad(key, value);
        ap.key = value;
    }
    else if (name == "firmware") ap.firmware = value;
    else if (name == "mode") ap.mode = toInt(key, value);
    else if (name == "inRange") ap.inRange = toBool(key, value);
    else if (name == "quality") ap.quality = toInt(key, value);
    else if (name == "rateCode") ap.rateCode = toInt(key, value);
    else if (name == "ispUser") ap.ispUser = value;
    else if (name == "ispPassword") ap.ispPassword = value;
    else if (name == "image") {
        // One past the image's size tells a longer file from an image.
        const std::string bytes =
            ulvo::plat::readRegularFile(value, dorvex::kImageSize + 1, ulvo::plat::Links::kFollowed).value_or("");
        const std::vector<uint8_t> image(bytes.begin(), bytes.end());
        // When readRegularFile gives nothing, the empty text fails this check just as a short or
        // long file does. imageFile is set only once the size matches, and then adoptApImage takes
        // over the image's values.
        if (image.size() != dorvex::kImageSize) bad(key, value);
        ap.imageFile = value;
        adoptApImage(ap, image);
    } else return false;
    return true;
}

}  // namespace

std::string formatMac(const Mac& mac) {
    char text[18];
    // Six pairs and five colons fill 17 characters, plus the terminator.
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2],
                  mac[3], mac[4], mac[5]);
    return text;
}

bool parseMac(const std::string& text, Mac* mac) {
    // Separators may be ':' or '-' and may be mixed, as in "00-5a:3c-3a:0b-07". *mac is written
    // only after all six pairs parse, so a failed parse leaves it as it was.
    if (text.size() != 17) return false;
    Mac parsed{};
    for (size_t i = 0; i < 6; ++i) {
        if (i > 0 && text[i * 3 - 1] != ':' && text[i * 3 - 1] != '-') return false;
        const char* begin = text.data() + i * 3;
        unsigned byte = 0;
        auto [end, ec] = std::from_chars(begin, begin + 2, byte, 16);
        if (ec != std::errc() || end != begin + 2) return false;
        parsed[i] = static_cast<uint8_t>(byte);
    }
    *mac = parsed;
    return true;
}

std::string AccessPoint::stationId() const {
    char text[7];
    // The last three MAC bytes as six lowercase hex digits; factoryKey drops the first digit,
    // leaving five characters.
    std::snprintf(text, sizeof text, "%02x%02x%02x", mac[3], mac[4], mac[5]);
    return text;
}

std::string AccessPoint::factoryKey() const { return stationId().substr(1); }

AccessPoint* World::ap(int id) {
    for (AccessPoint& a : aps) {
        if (a.id == id) return &a;
    }
    return nullptr;
}

AccessPoint& World::addAp(int id) {
    AccessPoint a;
    // Ids above zero are taken as given and any other id gets nextApId. nextApId stays above every
    // id used, so after addAp(5) a call to addAp(0) makes unit 6.
    a.id = id > 0 ? id : nextApId;
    nextApId = std::max(nextApId, a.id + 1);
    a.address = subnet + "." + std::to_string(a.id);
    a.mac = {0x00, 0x5a, 0x3c, 0x3a, 0x0b, static_cast<uint8_t>(0x06 + a.id)};
    a.ssid = a.stationId();
    a.key = a.factoryKey();
    aps.push_back(a);
    return aps.back();
}

void World::registerCard(const AccessPoint& a) {
    // encryptionText is set first because cardKey derives the card's key from it; keyBytes lets a
    // hexadecimal access point key count as its bytes.
    card.encryptionText = keytext::encryptionText(keyBytes(a.key));
    card.key = keytext::cardKey(card.encryptionText);
}

// Gives nothing when the card links to no access point (-1) or when no access point has that id.
const AccessPoint* World::linkedAp() const {
    for (const AccessPoint& a : aps) {
        if (a.id == card.associatedAp) return &a;
    }
    return nullptr;
}

namespace {

// The access point the card links to (AccessPoint::id, or -1) and its port status.
std::pair<int, uint16_t> associationOf(const World& w) {
    const Card& card = w.card;
    // The checks run in order: no card, then peer-to-peer or IBSS creation, then the first access
    // point in list order that is in range, has the desired ssid (any ssid when that is empty) and
    // has the same key bytes.
    if (!card.present) return {-1, 2};
    if (card.peerToPeer || card.createIbss == 1) return {-1, 3};
    for (const AccessPoint& a : w.aps) {
        if (!a.inRange) continue;
        if (!card.desiredSsid.empty() && card.desiredSsid != a.ssid) continue;
        if (keyBytes(card.key) != keyBytes(a.key)) continue;
        return {a.id, 4};
    }
    return {-1, 2};
}

}  // namespace

void World::associate() {
    const int before = card.associatedAp;
    std::tie(card.associatedAp, card.portStatus) = associationOf(*this);
    // The callback runs only when the linked access point changes; a change of port status alone,
    // such as 2 to 3 with no link either way, does not call it.
    if (card.associatedAp != before && onAssociationChanged) onAssociationChanged(*this);
}

void World::pushRecord(uint16_t type, std::vector<uint8_t> value) {
    card.pendingRecords.push_back(PendingRecord{type, std::move(value)});
}

std::vector<std::pair<std::string, std::string>> World::values() const {
    std::vector<std::pair<std::string, std::string>> out;
    // Order matters on replay: the subnet comes before the access points, each MAC comes before
    // its ssid and key so that the saved values win over the MAC's rewrite, and extras come last.
    out.emplace_back("subnet", subnet);
    const Card& c = card;
    out.emplace_back("card.present", c.present ? "1" : "0");
    out.emplace_back("card.model", std::to_string(c.model));
    out.emplace_back("card.mac", formatMac(c.mac));
    out.emplace_back("card.desiredSsid", c.desiredSsid);
    out.emplace_back("card.ownSsid", c.ownSsid);
    out.emplace_back("card.ownName", c.ownName);
    out.emplace_back("card.encryptionText", c.encryptionText);
    out.emplace_back("card.key", c.key);
    out.emplace_back("card.createIbss", std::to_string(c.createIbss));
    out.emplace_back("card.ownChannel", std::to_string(c.ownChannel));
    out.emplace_back("card.peerToPeer", c.peerToPeer ? "1" : "0");
    out.emplace_back("card.firmware", versionText(c.firmwareMajor, c.firmwareMinor));
    out.emplace_back("card.driver", versionText(c.driverMajor, c.driverMinor));
    out.emplace_back("card.compatibility",
                     joinInts({c.compatibility[0], c.compatibility[1], c.compatibility[2]}, true));
    out.emplace_back("card.vxd", c.vxdName);
    out.emplace_back("card.nt4Index", std::to_string(c.nt4Index));
    out.emplace_back("card.instanceId", c.instanceId);
    out.emplace_back("card.classLink", c.classLink);
    out.emplace_back("card.staleModels", joinInts(c.staleModels));
    out.emplace_back("card.port", overrideText(c.portOverride));
    out.emplace_back("card.quality", overrideText(c.qualityOverride));
    out.emplace_back("card.rate", overrideText(c.rateOverride));
    out.emplace_back("card.channel", overrideText(c.channelOverride));
    out.emplace_back("card.encryption", overrideText(c.encryptionOverride));
    for (const AccessPoint& a : aps) {
        const std::string p = "ap." + std::to_string(a.id) + ".";
        out.emplace_back(p + "address", a.address);
        out.emplace_back(p + "mac", formatMac(a.mac));
        out.emplace_back(p + "ssid", a.ssid);
        out.emplace_back(p + "channel", std::to_string(a.channel));
        out.emplace_back(p + "key", a.key);
        out.emplace_back(p + "firmware", a.firmware);
        out.emplace_back(p + "mode", std::to_string(a.mode));
        out.emplace_back(p + "inRange", a.inRange ? "1" : "0");
        out.emplace_back(p + "quality", std::to_string(a.quality));
        out.emplace_back(p + "rateCode", std::to_string(a.rateCode));
        out.emplace_back(p + "ispUser", a.ispUser);
        out.emplace_back(p + "ispPassword", a.ispPassword);
        // Last: the image's values replace those above.
        if (!a.imageFile.empty()) out.emplace_back(p + "image", a.imageFile);
    }
    for (const auto& [k, v] : extra) out.emplace_back(k, v);
    return out;
}

void World::setValue(const std::string& key, const std::string& value) {
    if (key == "subnet") {
        // The subnet must have the form "127.a.b" with exactly two dots, so that addAp's "." plus
        // an id completes an address.
        if (value.rfind("127.", 0) != 0 || std::count(value.begin(), value.end(), '.') != 2) {
            bad(key, value);
        }
        subnet = value;
        return;
    }
    if (key.rfind("card.", 0) == 0) {
        if (!setCardValue(card, key.substr(5), key, value)) {
            throw std::runtime_error("unknown key " + key);
        }
        return;
    }
    if (key.rfind("ap.", 0) == 0) {
        // For "ap.12.ssid" the dot is found at 5, the id is "12" and the field is "ssid"; a key
        // with no second dot is unknown.
        const size_t dot = key.find('.', 3);
        if (dot == std::string::npos) throw std::runtime_error("unknown key " + key);
        const int id = toInt(key, key.substr(3, dot - 3));
        if (id < 1 || id > 250) bad(key, value);
        AccessPoint* a = ap(id);
        // The first key naming an id makes that access point with addAp's defaults, and later keys
        // change it.
        if (a == nullptr) a = &addAp(id);
        if (!setApValue(*a, key.substr(dot + 1), key, value)) {
            throw std::runtime_error("unknown key " + key);
        }
        return;
    }
    // Any other key is kept as an extra if it is non-empty and holds no space, '=' or line feed,
    // since any of these would break its key=value line on save; setting the same key again
    // replaces the value.
    if (key.empty() || key.find_first_of(" =\n") != std::string::npos) {
        throw std::runtime_error("bad key '" + key + "'");
    }
    extra[key] = value;
}

void World::reset() {
    // loadWorld calls this first, so a file replaces the whole world rather than adding to it.
    card = Card{};
    aps.clear();
    nextApId = 1;
    subnet = "127.1.1";
    extra.clear();
}

World& world() {
    // Made on the first call and shared by every caller for the rest of the process.
    static World w;
    return w;
}

namespace {
std::vector<std::function<void()>>& listeners() {
    static std::vector<std::function<void()>> list;
    return list;
}
}  // namespace

void addWorldListener(std::function<void()> listener) { listeners().push_back(std::move(listener)); }

// Listeners run in the order they were added; a std::exception thrown by one is printed and the
// rest still run.
void notifyWorldChanged() {
    for (const auto& listener : listeners()) {
        try {
            listener();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "ulvo-lab: after a world change: %s\n", e.what());
        }
    }
}

// A world of the most access points and extras the lab takes, each line far below this.
constexpr size_t kWorldBound = 4 * 1024 * 1024;

std::filesystem::path worldFile() { return ulvo::plat::machineFolder() / "world.conf"; }

void loadWorld(World& w, const std::filesystem::path& file) {
    const std::optional<std::string> text = ulvo::plat::readRegularFile(file, kWorldBound);
    if (!text) throw std::runtime_error("no world at " + file.string() + " (run ulvo-lab init)");
    // Text that reaches kWorldBound is rejected as too long rather than used.
    if (text->size() == kWorldBound) throw std::runtime_error(file.string() + ": longer than any world");
    // The reset comes only after the read succeeds, so a missing file leaves the world untouched,
    // while a bad line later on leaves it partly loaded.
    w.reset();
    for (const ulvo::plat::KeyValueLine& line : ulvo::plat::keyValueLines(*text, ulvo::plat::KeyValueSpaces::kKept)) {
        // Each line must have an '='; line.number names the failing line in the error.
        if (!line.value) throw std::runtime_error(file.string() + ":" + std::to_string(line.number) + ": no '='");
        w.setValue(std::string(line.key), std::string(*line.value));
    }
    // The link is worked out once, after every value is in, so it sees the final card and access
    // points.
    w.associate();
}

void saveWorld(const World& w, const std::filesystem::path& file) {
    std::string content = "# The lab's world; ulvo-lab init writes it, ulvo-lab serve reads it.\n";
    for (const auto& [k, v] : w.values()) {
        // A value with a line feed is refused because each pair takes one line; the file is
        // written whole with mode 0644.
        if (v.find('\n') != std::string::npos) throw std::runtime_error("line feed in " + k);
        content += k + "=" + v + "\n";
    }
    if (ulvo::plat::writeWholeFile(file, content, 0644) != ulvo::plat::WholeWrite::kWritten) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

}  // namespace lab
