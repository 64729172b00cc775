/*
 * Fills the library hooks of a WizardServices with lambdas that capture the services' data and
 * messages and the libraries by reference, so all three must outlive the services. Texts go to the
 * C-style library calls in zero-filled char arrays, and texts the calls write back are read up to
 * the first null or the array's end.
 */
#include "wizard/custom/wizard_services.h"

#include <array>
#include <cstring>

#include "wizard/core/ap_libraries.h"
#include "wizard/core/config_store.h"
#include "wizard/core/error_boxes.h"

namespace ostrel {
namespace {

// A text for a library call, in a buffer of the call's own size.
template <size_t N>
std::array<char, N> buffer(const std::string& text) {
    // Zero-filled and copied at most N - 1 bytes, so the result always ends in a null; a longer
    // text is cut, e.g. 70 characters into buffer<64> keep 63.
    std::array<char, N> out{};
    text.copy(out.data(), N - 1);
    return out;
}

}  // namespace

void bindLibraryServices(WizardServices& s, ulvo::wizard::ApLibraries& libraries) {
    auto& data = s.data;
    auto& messages = s.messages;
    s.showOperationError = [&data, &messages](ulvo::wizard::OperationKind kind) {
        data.CurrentOperation = kind;
        ulvo::wizard::ShowOperationError(data, messages);
    };
    s.downloadApConfig = [&data, &libraries](int16_t switchMode) {
        return ulvo::wizard::DownloadApConfig(data, libraries, switchMode);
    };
    s.storeApConfig = [&data, &libraries] { return ulvo::wizard::StoreApConfig(data, libraries); };
    s.confirmKeyChange = [&data, &messages](const std::string& key) {
        return ulvo::wizard::ConfirmKeyChange(key, data, messages);
    };
    s.getInterfaceDescr = [&libraries](const std::string& address, int32_t index, std::string& description) {
        std::array<char, ulvo::wizard::capacity::ModemInterfaceDescription> text{};
        const int32_t result = libraries.GetInterfaceDescr(address.c_str(), index, text.data());
        // strnlen stops at the array's end, so a description that fills the array without a null
        // still gives a bounded string.
        description.assign(text.data(), strnlen(text.data(), text.size()));
        return result;
    };
    s.getMacAddress = [&libraries](const std::string& address, std::string& mac) {
        auto where = buffer<ulvo::wizard::capacity::ApAddress>(address);
        std::array<char, ulvo::wizard::capacity::ApMacAddress> text{};
        const int32_t result = libraries.GetMacAddress(where.data(), text.data());
        mac.assign(text.data(), strnlen(text.data(), text.size()));
        return result;
    };
    s.checkAdapter = [&libraries] { return libraries.CheckAdapterTVRAK290(); };
    s.setCardWepAndEssid = [&libraries](int32_t setKey, const std::string& key, const std::string& name) {
        // Key and network name are each cut to 63 bytes by buffer<64>.
        auto keyText = buffer<64>(key);
        auto nameText = buffer<64>(name);
        return libraries.SetCardWepAndEssid(setKey, keyText.data(), nameText.data());
    };
}

}  // namespace ostrel
