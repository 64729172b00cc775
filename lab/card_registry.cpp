// What the card's installation leaves in the registry, per Windows family: the PCMCIA
// enumeration key of each registered card and the driver's class key it names.
#include <cctype>
#include <cstdio>
#include <stdexcept>

#include "lab/control.h"
#include "lab/world.h"
#include "platform/card_driver.h"
#include "platform/machine.h"
#include "platform/registry.h"
#include "platform/winerror.h"

namespace lab {
namespace {

using namespace ulvo::card;
namespace reg = ulvo::plat::reg;

// The network name a freshly installed driver creates a peer-to-peer network with.
constexpr const char* kDefaultOwnSsid = "Ulvo Network";

const char* pcmciaId(int model) {
    for (const CardModel& m : kCardModels) {
        if (static_cast<int>(m.type) == model) return m.pcmciaId;
    }
    throw std::runtime_error("unknown card model " + std::to_string(model));
}

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

void check(long rc, const std::string& what) {
    if (rc != ulvo::plat::kErrorSuccess) {
        throw std::runtime_error("registry " + what + ": error " + std::to_string(rc));
    }
}

class KeyHolder {
public:
    explicit KeyHolder(const std::string& path) {
        check(reg::createKey(reg::kLocalMachine, path, reg::kAllAccess, &key_), "create " + path);
    }
    ~KeyHolder() { reg::closeKey(key_); }
    KeyHolder(const KeyHolder&) = delete;
    KeyHolder& operator=(const KeyHolder&) = delete;
    reg::Key get() const { return key_; }

private:
    reg::Key key_ = nullptr;
};

// slot: the driver instance number; the card in the slot is 1, stale cards follow.
void registerCard(const ulvo::plat::MachineFacts& facts, const Card& card, int model, int slot,
                  const std::string& instanceId) {
    const bool nt = facts.ntFamily();
    const std::string enumPath = nt ? std::string(kEnumPrefixNt) + pcmciaId(model) + kEnumInstanceNt
                                    : std::string(kEnumPrefix9x) + upper(pcmciaId(model)) + kEnumInstance9x;
    char classSub[80];
    // A DrvInst number always names a class key of the network class's GUID form.
    if (card.classLink == "drvinst" || nt) {
        std::snprintf(classSub, sizeof classSub, kDrvInstFormat, static_cast<long>(slot));
    } else {
        std::snprintf(classSub, sizeof classSub, "Net\\%04d", slot);
    }
    {
        KeyHolder enumKey(enumPath);
        if (card.classLink == "drvinst") {
            reg::deleteValue(enumKey.get(), kValueDriver);
            check(reg::writeDword(enumKey.get(), kValueDrvInst, static_cast<uint32_t>(slot)), "DrvInst");
        } else {
            reg::deleteValue(enumKey.get(), kValueDrvInst);
            check(reg::writeText(enumKey.get(), kValueDriver, classSub), "Driver");
        }
    }
    KeyHolder classKey(std::string(nt ? kClassRootNt : kClassRoot9x) + classSub);
    if (nt && facts.major >= 5) {
        check(reg::writeText(classKey.get(), kValueNetCfgInstanceId, instanceId), "NetCfgInstanceId");
    }
    check(reg::writeText(classKey.get(), "OwnSSID", kDefaultOwnSsid), "OwnSSID");
}

void writeCardRegistry(World& w) {
    const ulvo::plat::MachineFacts facts = ulvo::plat::machineFacts();
    const Card& card = w.card;
    registerCard(facts, card, card.model, 1, card.instanceId);
    int slot = 2;
    for (int model : card.staleModels) {
        if (model == card.model) throw std::runtime_error("a stale card of the model in the slot");
        // Another adapter's instance id: same form, its own last digits.
        std::string id = card.instanceId;
        if (id.size() >= 3) id.replace(id.size() - 3, 2, "0" + std::to_string(slot));
        registerCard(facts, card, model, slot++, id);
    }
}

void registerCardInit() { registerInitStep("card registry", writeCardRegistry); }
LAB_REGISTER(registerCardInit);

}  // namespace
}  // namespace lab
