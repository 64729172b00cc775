// One CommunicationQuality round trip through the device layer to the lab's card driver:
// open, driver check, four record reads, close. The status panel pays it every second and
// the link test samples it in a loop.
//
// Its floor, timed in the same run: a bare client that opens the same kind of connection
// and makes the same seven exchanges, in the device framing and with the same buffer,
// against a minimal server in a process of its own that answers each request with its
// buffer unchanged. The ratio is what the library and the lab's driver add to the
// exchanges themselves.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "bench/table_row.h"
#include "lab/unix_socket.h"
#include "platform/card_driver.h"
#include "platform/card_wire.h"
#include "src/kavrel/kavrel.h"
#include "tests/support/lab_machine.h"
#include "tests/support/library.h"

namespace {

namespace wire = ulvo::wire;

// open session, driver check, port status, quality, rate, channel, close session
constexpr int kExchanges = 7;
constexpr uint32_t kOutSize = sizeof(ulvo::card::DriverRequest);
constexpr uint32_t kInSize = sizeof(uint32_t);  // the request's OID

sockaddr_un addressOf(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    return address;
}

// The minimal answering server: one connection at a time, each request answered with
// success and its own output buffer.
[[noreturn]] void answerForEver(int listener) {
    std::vector<char> message(sizeof(wire::IoctlRequest) + kInSize + kOutSize);
    std::vector<char> reply(sizeof(wire::IoctlReply) + kOutSize);
    for (;;) {
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        while (lab::readExact(fd, message.data(), message.size())) {
            const wire::IoctlReply head{wire::kReplyMagic, 1, kOutSize, kOutSize};
            std::memcpy(reply.data(), &head, sizeof head);
            std::memcpy(reply.data() + sizeof head, message.data() + sizeof(wire::IoctlRequest) + kInSize, kOutSize);
            if (!lab::writeAll(fd, reply.data(), reply.size())) break;
        }
        ::close(fd);
    }
}

pid_t startBareServer(const std::string& path) {
    const sockaddr_un address = addressOf(path);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0 || ::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 64) != 0) {
        return -1;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        answerForEver(listener);
    }
    ::close(listener);
    return pid;
}

// The device layer's open and exchanges, without the library: a new connection with the
// same timeouts, seven requests of the full buffer, the close.
bool bareQuery(const sockaddr_un& address, std::vector<char>& message, std::vector<char>& answer) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    timeval timeout{15, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    for (int i = 0; ok && i < kExchanges; ++i) {
        ok = lab::writeAll(fd, message.data(), message.size()) && lab::readExact(fd, answer.data(), answer.size());
    }
    ::close(fd);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    ulvo::bench::initializeInterleaved(argc, argv);
    // The machine first, so that the library's start-up reads its facts.
    ulvo::test::LabMachine lab({.windows = "xp", .set = {}});
    const std::string barePath = (lab.folder() / "bare-device").string();
    const pid_t bareServer = startBareServer(barePath);
    if (bareServer < 0) {
        std::fprintf(stderr, "the bare server did not start\n");
        return 1;
    }
    ulvo::test::Library kavrel(KAVREL_LIBRARY);
    auto communicationQuality = ULVO_EXPORT(kavrel, CommunicationQuality);

    benchmark::RegisterBenchmark("CommunicationQuality", [&](benchmark::State& state) {
        for (auto _ : state) {
            int32_t quality = 0, rate = 0, channel = 0;
            if (communicationQuality(&quality, &rate, &channel) != 0) {
                state.SkipWithError("the card did not answer");
                break;
            }
            benchmark::DoNotOptimize(quality);
        }
    })->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);

    benchmark::RegisterBenchmark("BareExchanges", [&](benchmark::State& state) {
        const sockaddr_un address = addressOf(barePath);
        std::vector<char> message(sizeof(wire::IoctlRequest) + kInSize + kOutSize);
        const wire::IoctlRequest head{wire::kIoctlMagic, ulvo::card::kIoctlNdisQueryGlobalStats, kInSize, kOutSize};
        std::memcpy(message.data(), &head, sizeof head);
        std::vector<char> answer(sizeof(wire::IoctlReply) + kOutSize);
        for (auto _ : state) {
            if (!bareQuery(address, message, answer)) {
                state.SkipWithError("the bare server did not answer");
                break;
            }
        }
    })->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);

    ulvo::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto library = reporter.medians.find("CommunicationQuality");
    const auto bare = reporter.medians.find("BareExchanges");
    if (library != reporter.medians.end() && bare != reporter.medians.end() && bare->second > 0) {
        std::printf("CommunicationQuality: %.1f us, %d bare exchanges on a new connection: %.1f us, ratio %.2f "
                    "(medians of 9)\n",
                    library->second * 1e6, kExchanges, bare->second * 1e6, library->second / bare->second);
        ulvo::bench::printRow("a card query: `CommunicationQuality` to the lab's card driver (card_bench)",
                              "the same 7 exchanges on a new connection, bare, with a minimal server", "at most 1.3 ×",
                              ulvo::bench::ratioFigure(library->second, bare->second, 1e6, "µs"),
                              ulvo::bench::goalMet(library->second <= 1.3 * bare->second));
    }
    ::kill(bareServer, SIGKILL);
    ::waitpid(bareServer, nullptr, 0);
    benchmark::Shutdown();
    return 0;
}
