// A fresh machine folder for each test. Its path stays short: device sockets live in it and
// Unix socket paths are limited to 107 bytes.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

class MachineFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/upXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        setenv("ULVO_MACHINE", pattern, 1);
    }
    void TearDown() override {
        unsetenv("ULVO_MACHINE");
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
};
