/*
 * Carries out one upgrade from the dialog's ID and password: check the ID, discover access points,
 * reach the one found (by a tentative address in the reset mode, otherwise by ping), compare
 * versions, read and merge the configuration, start the upgrade and write the firmware. Each step
 * of Run returns nullopt to go on, or a FlowEnd that run returns at once. back shows a message and
 * returns true with code 0, and can reset the bar; end shows one and returns false with its code.
 * All steps share the SNMP link, the community, the reset-mode flag, the progress position and a
 * private copy of the carried firmware.
 */
#include "upgrade/upgrade_flow.h"

#include <algorithm>
#include <cstring>

#include "src/common/ap_oids.h"
#include "src/dorvex/config_image.h"
#include "src/pellin/pellin.h"
#include "src/common/mgmt_datagrams.h"
#include "platform/clock.h"
#include "platform/settings.h"
#include "upgrade/discovery.h"
#include "upgrade/firmware_image.h"
#include "upgrade/firmware_write.h"
#include "upgrade/merge.h"
#include "upgrade/snmp_link.h"
#include "upgrade/versions.h"

namespace fennick {
namespace {

using ulvo::ui::Answer;
using ulvo::ui::Buttons;
using ulvo::ui::Icon;
using Outcome = SnmpReply::Outcome;

// Holds a dotted address of up to 15 characters and its terminator.
constexpr size_t kAddressRoom = 16;
// Text shorter than this keeps the tentative address's OK disabled, even if it parses.
constexpr size_t kMinimumTentativeText = 7;
constexpr std::chrono::milliseconds kPingPoll{10};
// Pause after the last write, before the Done message.
constexpr std::chrono::milliseconds kRebootNotice{1000};

// Progress marks of the flow.
constexpr int kStartPosition = 4, kFoundPosition = 50, kStepMark = 2, kCommitMark = 200;

class Run {
public:
    Run(FlowHost& host, std::string id, std::string password)
        : host_(host), id_(std::move(id)), community_(std::move(password)) {}

    FlowEnd run() {
        // Checked before any progress moves, so the bar stays where it was.
        if (!idValid(id_)) return back(text::kIdInvalid, Icon::kWarning, false);
        moveTo(kStartPosition);

        const std::optional<std::vector<DiscoveryPacket>> answers = discover();
        // nullopt means the discovery itself failed, while an empty list means nobody answered.
        if (!answers) return end(1, text::kCommunicationFailed, Icon::kError);
        if (answers->empty()) return back(text::kNothingFound, Icon::kWarning, true);
        const ResetModeScan scan = scanForResetMode(*answers);
        if (scan.count > 1) return back(text::kSeveralInResetMode, Icon::kWarning, true);
        resetMode_ = scan.count == 1;
        if (resetMode_) {
            // In the reset mode the typed password is replaced, so the link and the merge's
            // setupPassword both use the default community.
            community_ = defaultCommunity();
            box(text::kResetModeFound, Icon::kInformation);
        }
        moveTo(kFoundPosition);

        if (resetMode_) {
            if (std::optional<FlowEnd> e = reachInResetMode(scan.first)) return *e;
        } else {
            if (std::optional<FlowEnd> e = reachByPing()) return *e;
        }
        if (std::optional<FlowEnd> e = checkVersions()) return *e;
        if (std::optional<FlowEnd> e = readAndMerge()) return *e;
        if (std::optional<FlowEnd> e = upload()) return *e;

        ulvo::plat::ClockWaiter().wait({}, kRebootNotice);
        box(text::kDone, Icon::kInformation);
        // Closes the session before the Done result returns.
        link_.reset();
        return {false, 0};
    }

private:
    Answer box(int number, Icon icon, Buttons buttons = Buttons::kOk, std::vector<std::string> fills = {}) {
        return host_.message(number, icon, buttons, ulvo::ui::DefaultButton::kFirst, fills);
    }
    // A question: Yes and No with No as the default, so that Return never writes firmware.
    bool yes(int number, std::vector<std::string> fills = {}) {
        return host_.message(number, Icon::kInformation, Buttons::kYesNo, ulvo::ui::DefaultButton::kSecond, fills) ==
               Answer::kYes;
    }
    FlowEnd back(int number, Icon icon, bool resetProgress, std::vector<std::string> fills = {}) {
        box(number, icon, Buttons::kOk, std::move(fills));
        if (resetProgress) moveTo(0);
        return {true, 0};
    }
    FlowEnd end(int code, int number, Icon icon) {
        box(number, icon);
        return {false, code};
    }
    void moveTo(int position) {
        // Clamped, so a large advance such as kCommitMark stops at kProgressEnd and a negative
        // position stops at 0.
        position_ = std::clamp(position, 0, kProgressEnd);
        host_.progress(position_);
    }
    void advance(int by) { moveTo(position_ + by); }

    std::optional<FlowEnd> openLink(const std::string& address) {
        // Replaces any earlier link, which closes its session.
        link_ = std::make_unique<SnmpLink>(address, community_);
        if (!link_->isOpen()) return end(1, text::kConnectionLost, Icon::kError);
        return std::nullopt;
    }

    std::optional<FlowEnd> reachInResetMode(const DiscoveryPacket& answer) {
        std::optional<uint32_t> address;
        std::string typed;
        // Asks again until the text passes tentativeOkEnabled; cancelling the question ends the
        // run with code 0 and nothing written.
        while (!address) {
            const std::optional<std::string> text = host_.tentativeAddress();
            if (!text) return FlowEnd{false, 0};
            typed = *text;
            if (tentativeOkEnabled(typed)) address = tentativeAddress(typed);
        }
        if (!assignAddress(addressRequest(answer.mac, *address, defaultCommunity()))) {
            return end(1, text::kCommunicationFailed, Icon::kError);
        }
        // The link opens on the typed text, not on the parsed number.
        return openLink(typed);
    }

    std::optional<FlowEnd> reachByPing() {
        int32_t error = 0;
        if (PingAccessPointThread(&error) < 0) return back(text::kCannotFind, Icon::kWarning, true);
        char key[kIdLength + 1] = {};
        char address[kAddressRoom] = {};
        int32_t status;
        ulvo::plat::ClockWaiter waiter;
        for (;;) {
            // id_ passed idValid, so it holds exactly kIdLength characters and the zeroed last
            // byte of key stays the terminator.
            std::memcpy(key, id_.data(), kIdLength);
            status = PingAccessPointStatus(key, address, &error);
            if (status != PELLIN_STATUS_RUNNING) break;
            waiter.wait({}, kPingPoll);
        }
        // Only these two final statuses count as found; any other ends with the ID in the message.
        if (status != PELLIN_STATUS_DONE && status != PELLIN_STATUS_FOUND_SETTABLE) {
            return back(text::kIdNotFound, Icon::kInformation, true, {id_});
        }
        if (std::optional<FlowEnd> e = openLink(address)) return e;
        // The setup password is the community that may read the image.
        if (!link_->get(apoid::indexed(apoid::kApReadChunk, 1)).done()) {
            return back(text::kPasswordWrong, Icon::kInformation, false);
        }
        box(text::kFound, Icon::kInformation, Buttons::kOk, {id_});
        return std::nullopt;
    }

    std::optional<FlowEnd> checkVersions() {
        // The description is needed in both modes: its base version decides first whether the
        // image is too old.
        const SnmpReply description = link_->get(apoid::kSysDescr);
        if (!description.done()) return end(1, text::kConnectionLost, Icon::kError);
        advance(kStepMark);
        const std::string descr(description.bytes.begin(), description.bytes.end());
        const std::optional<std::string> imageText = imageVersionText(firmware_);
        if (!imageText) return end(1, text::kUtilityCorrupted, Icon::kError);
        imageVersion_ = readNumber(*imageText);
        accessPointVersion_ = baseVersion(descr);
        // With 3.83 in the access point and 3.80 in the image, the run ends here before any
        // question.
        if (accessPointVersion_ > imageVersion_) return end(1, text::kUtilityTooOld, Icon::kWarning);
        // In the reset mode, accessPointVersion_ keeps the base version and no question is asked.
        if (resetMode_) return std::nullopt;

        const std::optional<std::string> apText = accessPointVersionText(descr);
        if (!apText) return end(1, text::kFirmwareCorrupted, Icon::kError);
        accessPointVersion_ = readNumber(*apText);
        const int question = [&] {
            switch (compareVersions(accessPointVersion_, imageVersion_)) {
            case Comparison::kSame: return text::kSameVersion;
            case Comparison::kImageNewer: return text::kImageNewer;
            case Comparison::kAccessPointNewer: return text::kAccessPointNewer;
            }
            // Reached only for a value outside the three cases.
            return text::kImageNewer;
        }();
        // The fills go in order: the access point's text, then the image's, as in "3.80" then
        // "3.83". No to either question ends with code 0 and nothing written.
        if (!yes(question, {*apText, *imageText})) return FlowEnd{false, 0};
        if (!yes(text::kConfirm)) return FlowEnd{false, 0};
        return std::nullopt;
    }

    // The reads, then the configuration: read and checked, or the image's own in the reset
    // mode, then merged. All of it before the access point is told to start the upgrade,
    // so that a configuration refused leaves the access point as it was.
    std::optional<FlowEnd> readAndMerge() {
        long flags[2] = {0, 0};
        const char* const reads[] = {apoid::kSysName, apoid::kApTransferState, apoid::kApReadFlagPrimary,
                                     apoid::kApReadFlagSecondary};
        for (size_t i = 0; i < 4; ++i) {
            const SnmpReply reply = link_->get(reads[i]);
            if (!reply.done()) return end(1, text::kConnectionLost, Icon::kError);
            // Only the last two reads are kept, as the primary and secondary read flags; the first
            // two need only to answer.
            if (i >= 2) flags[i - 2] = static_cast<int32_t>(reply.integer);
        }
        advance(kStepMark);

        dorvex::Image config{};
        if (resetMode_) {
            std::copy_n(firmware_.begin(), dorvex::kImageSize, config.begin());
        } else {
            // Reading the configuration needs at least one of the two flags to be 1.
            if (flags[0] != 1 && flags[1] != 1) return end(1, text::kUpgradeFailed, Icon::kError);
            // Chunk n fills bytes from kChunkSize*(n-1), so chunk 3 starts at 2*kChunkSize. Each
            // chunk moves the bar by 1, and bytes beyond its part are ignored.
            for (int n = 1; n <= dorvex::kImageChunks; ++n) {
                const SnmpReply reply = link_->get(apoid::indexed(apoid::kApReadChunk, n));
                // A time-out counts as a lost connection, while any other bad chunk counts as a
                // failed upgrade.
                if (reply.outcome == Outcome::kTimedOut) return end(1, text::kConnectionLost, Icon::kError);
                // A chunk must be bytes and carry all of its part of the image.
                const size_t part = dorvex::chunkDataBytes(dorvex::kImageSize, n);
                if (!reply.done() || !reply.isOctets() || reply.bytes.size() < part) {
                    return end(1, text::kUpgradeFailed, Icon::kError);
                }
                std::copy_n(reply.bytes.begin(), part, config.begin() + dorvex::kChunkSize * (n - 1));
                advance(1);
            }
            if (!dorvex::imageChecksumValid(config)) return end(1, text::kSettingsInvalid, Icon::kError);
        }

        const MergeInput input{resetMode_, accessPointVersion_, imageVersion_, community_, id_};
        // Both results show the same text; only the icon tells a failed merge from a refused
        // configuration.
        switch (checkAndMerge(config, firmware_, input)) {
        case MergeResult::kMerged: break;
        case MergeResult::kRefused: return end(1, text::kSettingsInvalid, Icon::kError);
        case MergeResult::kFailed: return end(1, text::kSettingsInvalid, Icon::kWarning);
        }

        if (!link_->setInteger(apoid::kApUpgradeStart, apoid::kUpgradeStartValue).done()) {
            return end(1, text::kConnectionLost, Icon::kError);
        }
        advance(kStepMark);
        return std::nullopt;
    }

    std::optional<FlowEnd> upload() {
        // The writer calls back once for each step it reports, and each call moves the bar by 1.
        switch (writeFirmware(*link_, firmware_, [this] { advance(1); })) {
        case WriteEnd::kDone: break;
        // Time-outs show the lost-connection text and refusals the failed-upgrade text; the icon
        // differs by stage.
        case WriteEnd::kChunkTimedOut: return end(1, text::kConnectionLost, Icon::kError);
        case WriteEnd::kChunkRefused: return end(1, text::kUpgradeFailed, Icon::kError);
        case WriteEnd::kLengthTimedOut: return end(1, text::kConnectionLost, Icon::kError);
        case WriteEnd::kLengthRefused: return end(1, text::kUpgradeFailed, Icon::kWarning);
        case WriteEnd::kCommitTimedOut: return end(1, text::kConnectionLost, Icon::kWarning);
        case WriteEnd::kCommitRefused: return end(1, text::kUpgradeFailed, Icon::kError);
        }
        advance(kCommitMark);
        return std::nullopt;
    }

    FlowHost& host_;
    const std::string id_;
    std::string community_;
    bool resetMode_ = false;
    int position_ = 0;
    double imageVersion_ = 0, accessPointVersion_ = 0;
    // The merge writes the configuration into this copy, so the carried firmware stays as it was
    // across runs.
    std::vector<uint8_t> firmware_{carriedFirmware().begin(), carriedFirmware().end()};
    std::unique_ptr<SnmpLink> link_;
};

}  // namespace

// Only lowercase hexadecimal passes, so "3A0B07" is refused where "3a0b07" is accepted.
bool idValid(const std::string& id) {
    return id.size() == kIdLength &&
           std::all_of(id.begin(), id.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool upgradeEnabled(const std::string& id, const std::string& password) {
    // Checks only the length and a non-empty password; the hex digits are checked when the run
    // starts.
    return id.size() == kIdLength && !password.empty();
}

bool tentativeOkEnabled(const std::string& text) {
    return text.size() >= kMinimumTentativeText && tentativeAddress(text).has_value();
}

std::string defaultCommunity() {
    return ulvo::plat::setting(apoid::kDefaultCommunityKey, apoid::kDefaultCommunityFallback);
}

FlowEnd runUpgrade(FlowHost& host, const std::string& id, const std::string& password) {
    // Each call builds a new Run with a new copy of the firmware and no link.
    return Run(host, id, password).run();
}

}  // namespace fennick
