// Backups of a modem's configuration: saved whole as text, named by time, port
// and model, listed newest first, and refused with a reason when the folder
// cannot hold them.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "files/backups.h"
#include "files/config_file_io.h"
#include "listaModelli/listaModelli.h"
#include "support/environment.h"

using namespace ondaris;

namespace {

struct ScratchFolder {
    std::filesystem::path dir;
    ScratchFolder() {
        std::random_device random;
        do {
            dir = std::filesystem::temp_directory_path() / ("ondaris-backups-" + std::to_string(random()));
        } while (!std::filesystem::create_directory(dir));
    }
    ~ScratchFolder() { std::filesystem::remove_all(dir); }
};

std::chrono::system_clock::time_point at(std::int64_t seconds) {
    return std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
}

}  // namespace

TEST(Backups, SavedAsTextNamedListedNewestFirst) {
    ScratchFolder scratch;
    const auto folder = scratch.dir / "ondaris" / "backups";
    ParameterSet held = initialDeviceParameters();  // as a read gives it: every key
    held.set("systemCode", 7);
    held.set("deviceAddress", 12);
    const RadioInformationRecord info{"1.0", "2.0", 1};
    const std::int64_t jan4 = 1799023092;  // 2027-01-04 00:38:12 UTC
    const auto first = backups::saveBackup(folder, held, K88_A, info, "/dev/ttyUSB0", at(jan4));
    ASSERT_TRUE(first) << first.error;
    EXPECT_EQ(first->filename(), "2027-01-04T00-38-12Z_ttyUSB0_K88-A.toml");
    // A second write within the same second keeps both.
    held.set("deviceAddress", 13);
    const auto second = backups::saveBackup(folder, held, K88_A, info, "/dev/ttyUSB0", at(jan4));
    ASSERT_TRUE(second) << second.error;
    EXPECT_EQ(second->filename(), "2027-01-04T00-38-12Z_ttyUSB0_K88-A-2.toml");
    const auto later = backups::saveBackup(folder, held, K85_T, {}, "COM3", at(jan4 + 3600));
    ASSERT_TRUE(later) << later.error;
    std::ofstream(folder / "notes.toml") << "format = 1\n";  // not a backup

    // The file opens as a configuration holding exactly what was read.
    const auto opened = configfile::openConfigurationFile(*first);
    ASSERT_TRUE(opened) << opened.detail;
    const auto& single = std::get<SingleRadioDocument>(opened.document);
    EXPECT_EQ(single.model, K88_A);
    ParameterSet firstHeld = held;
    firstHeld.set("deviceAddress", 12);
    EXPECT_EQ(single.configurazione, firstHeld);
    EXPECT_EQ(single.informazioniAggiuntive, info);

    const auto list = backups::listBackups(folder);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].file, *later);
    EXPECT_EQ(list[0].port, "COM3");
    EXPECT_EQ(list[0].time, "2027-01-04 01:38:12");
    EXPECT_EQ(list[0].model, K85_T);
    EXPECT_EQ(list[1].file, *second);
    EXPECT_EQ(list[1].address, 13);
    EXPECT_EQ(list[2].file, *first);
    EXPECT_EQ(list[2].port, "/dev/ttyUSB0");
    EXPECT_EQ(list[2].systemCode, 7);
    EXPECT_EQ(list[2].address, 12);
}

TEST(Backups, AFolderThatCannotBeMadeIsAReason) {
    ScratchFolder scratch;
    std::ofstream(scratch.dir / "file") << "x";
    const auto saved = backups::saveBackup(scratch.dir / "file" / "backups", defaultParameters(K85_A), K85_A, {},
                                           "/dev/ttyS0", at(0));
    ASSERT_FALSE(saved);
    EXPECT_NE(saved.error.find("cannot make the folder"), std::string::npos) << saved.error;
    EXPECT_TRUE(backups::listBackups(scratch.dir / "none").empty());
}

// The user's data folder of each system.
TEST(Backups, FolderIsTheUsersDataFolder) {
#ifdef _WIN32
    const char* variable = "LOCALAPPDATA";
    const char* value = "C:\\Users\\tech\\AppData\\Local";
    const std::filesystem::path expected = std::filesystem::path(value) / "Ondaris" / "backups";
#else
    const char* variable = "XDG_DATA_HOME";
    const char* value = "/srv/data";
    const std::filesystem::path expected = "/srv/data/ondaris/backups";
#endif
    const char* saved = std::getenv(variable);
    const std::string kept = saved ? saved : "";
    test::setEnvironment(variable, value);
    EXPECT_EQ(backups::backupFolder(), expected);
#ifndef _WIN32
    test::unsetEnvironment(variable);
    if (const char* home = std::getenv("HOME")) {
        EXPECT_EQ(backups::backupFolder(), std::filesystem::path(home) / ".local/share/ondaris/backups");
    }
#endif
    if (saved) test::setEnvironment(variable, kept.c_str());
    else test::unsetEnvironment(variable);
}
