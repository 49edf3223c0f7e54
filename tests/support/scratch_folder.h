// A fresh folder for each test of a fixture, removed after it, on either system.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

#include "base/bounded_file.h"

namespace ondaris::test {

class ScratchFolder : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() /
               ("ondaris-" + std::string(test->test_suite_name()) + "-" + std::to_string(std::random_device{}()) +
                "-" + test->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    /// Writes bytes to a file of the folder (a name) or anywhere (a full path).
    std::filesystem::path put(const std::filesystem::path& file, std::string_view bytes) {
        const std::filesystem::path path = dir_ / file;
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    /// The file's bytes, read as the program reads files.
    std::string read(const std::filesystem::path& file) {
        auto bytes = readFileBounded(file, 1 << 20);
        EXPECT_TRUE(bytes) << bytes.error;
        return bytes.value.value_or("");
    }
    std::size_t entries() const {
        return static_cast<std::size_t>(
            std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()));
    }

    std::filesystem::path dir_;
};

}  // namespace ondaris::test
