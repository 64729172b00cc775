#include "tests/support/lab_test.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <thread>

namespace ulvo::test {

LabMachine& LabTest::startLab(const LabOptions& options) {
    lab_.reset();
    lab_ = std::make_unique<LabMachine>(options);
    return *lab_;
}

LabMachine& LabTest::lab() {
    if (!lab_) throw std::runtime_error("no lab: call startLab() first");
    return *lab_;
}

void LabTest::TearDown() {
    if (!lab_) return;
    const bool wasRunning = lab_->running();
    const std::optional<int> status = lab_->stop();
    if (wasRunning) {
        EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
            << "the lab did not end cleanly (status " << status.value_or(-1) << ")";
    }
    if (HasFailure()) std::cout << "---- lab output ----\n" << lab_->labOutput() << "--------------------\n";
    lab_.reset();
}

bool runInChild(const std::function<void()>& body, std::chrono::seconds timeout) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork failed";
        return false;
    }
    if (pid == 0) {
        int code = 0;
        try {
            body();
            code = ::testing::Test::HasFailure() ? 1 : 0;
        } catch (const std::exception& e) {
            std::cout << "child: exception: " << e.what() << std::endl;
            code = 2;
        } catch (...) {
            std::cout << "child: unknown exception" << std::endl;
            code = 2;
        }
        std::fflush(nullptr);
        _exit(code);
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "the child did not finish within " << timeout.count() << " s";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (WIFSIGNALED(status)) {
        ADD_FAILURE() << "the child died of signal " << WTERMSIG(status);
        return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace ulvo::test
