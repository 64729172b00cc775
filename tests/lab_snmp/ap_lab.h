// A lab with two access points for tests of their SNMP agents, and the exchanges these
// tests repeat: the image read chunk by chunk, an upload written chunk by chunk.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "src/common/ap_oids.h"
#include "src/dorvex/config_image.h"
#include "tests/lab_snmp/snmp_peer.h"
#include "tests/support/lab_test.h"

namespace ulvo::test {

inline constexpr char kDefaultCommunity[] = "ravelk";

class ApLabTest : public LabTest {
protected:
    // Access point 1 is the lab's factory-fresh one; access point 2 is added beside it.
    LabMachine& startTwoAps(LabOptions options = {}) {
        options.set.push_back("ap.2.ssid=second-net");
        options.set.push_back("ap.2.channel=6");
        return startLab(options);
    }

    std::string address(int ap) { return lab().address(ap); }  // the lab puts access point N at .N

    std::unique_ptr<SnmpPeer> peer(int ap, const std::string& community = kDefaultCommunity,
                                   std::chrono::milliseconds timeout = std::chrono::milliseconds(1000)) {
        return std::make_unique<SnmpPeer>(address(ap), lab().snmpPort(), community, timeout);
    }

    // `ap show ID` as its KEY=VALUE lines.
    std::map<std::string, std::string> show(int ap) {
        std::map<std::string, std::string> values;
        std::istringstream in(lab().ctl("ap show " + std::to_string(ap)));
        for (std::string line; std::getline(in, line);) {
            const size_t eq = line.find('=');
            if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
        }
        return values;
    }
};

inline std::string chunkOid(const char* table, int n) { return apoid::indexed(table, n); }

// The image as the configuration library reads it: five chunks to a GET. Empty when a
// request goes unanswered or fails.
inline std::vector<uint8_t> readStream(SnmpPeer& peer) {
    std::vector<uint8_t> stream;
    for (int first = 1; first <= dorvex::kImageChunks; first += dorvex::kChunksPerRead) {
        std::vector<std::string> oids;
        for (int n = first; n < first + dorvex::kChunksPerRead && n <= dorvex::kImageChunks; ++n) {
            oids.push_back(chunkOid(apoid::kApReadChunk, n));
        }
        const SnmpAnswer answer = peer.get(oids);
        if (!answer.answered || answer.status != 0 || answer.vars.size() != oids.size()) return {};
        for (const SnmpVar& v : answer.vars) stream.insert(stream.end(), v.bytes.begin(), v.bytes.end());
    }
    return stream;
}

// Writes chunks 1..count of stream, one SET each; the first refused or unanswered chunk
// ends it. Returns that answer, or the last one.
inline SnmpAnswer writeChunks(SnmpPeer& peer, const std::vector<uint8_t>& stream, int count) {
    SnmpAnswer answer;
    for (int n = 1; n <= count; ++n) {
        const auto begin = stream.begin() + static_cast<std::ptrdiff_t>(dorvex::kChunkSize) * (n - 1);
        answer = peer.set({SnmpVar::octets(chunkOid(apoid::kApWriteChunk, n),
                                           std::vector<uint8_t>(begin, begin + dorvex::kChunkSize))});
        if (!answer.answered || answer.status != 0) return answer;
    }
    return answer;
}

inline SnmpAnswer commit(SnmpPeer& peer, long length) {
    return peer.set({SnmpVar::number(apoid::kApTransferCommit, length)});
}

}  // namespace ulvo::test
