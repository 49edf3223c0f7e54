// Programming and verifying firmware images written by srec_cat.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>

#include "comunication/protocol.h"
#include "device_link_helpers.h"

namespace ondaris::e2e {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Programs random application images into a simulated modem and compares the sum reported by
// programming with the one the modem returns on verification. Both tests connect, write the HEX
// file, erase, program and then verify up to the end address that programming returned. The raw
// bytes stay in image_, so the first test can also check the sum and the simulator's flash without
// going through the HEX file.
class FirmwareTest : public SimTest {
protected:
    void connect(SimOptions options = {}) {
        startSim(options);
        ASSERT_NE(connectQuickly(link, sim.link(), options.model).version(), nullptr);
    }

    void SetUp() override {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/ondaris-e2e-hex-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        directory_ = pattern;
        seed_ = std::random_device{}();
        // Recorded so that the random bytes of a failed run can be generated again.
        RecordProperty("seed", std::to_string(seed_));
    }
    void TearDown() override {
        SimTest::TearDown();
        std::error_code error;
        std::filesystem::remove_all(directory_, error);
    }

    /// Random application bytes from 8192 on, and the three version bytes at
    /// 0x200000, written as Intel HEX by srec_cat.
    std::string writeImage(std::size_t size, const std::array<std::uint8_t, 3>& version) {
        // Seeding on each call makes the bytes depend only on seed_ and size.
        std::mt19937 random(seed_);
        image_.resize(size);
        for (auto& byte : image_) byte = static_cast<std::uint8_t>(random());
        const std::string application = directory_ + "/app.bin", versionFile = directory_ + "/version.bin",
                          hex = directory_ + "/image.hex";
        // The temporary stream closes at the end of the statement, so the bytes are on file before
        // srec_cat reads them.
        std::ofstream(application, std::ios::binary)
            .write(reinterpret_cast<const char*>(image_.data()), static_cast<std::streamsize>(size));
        std::ofstream(versionFile, std::ios::binary).write(reinterpret_cast<const char*>(version.data()), 3);
        const std::string command = "srec_cat " + application + " -binary -offset 0x2000 " + versionFile +
                                    " -binary -offset 0x200000 -o " + hex + " -intel";
        // The function returns a string, so ASSERT_EQ, which needs a void function, cannot be used
        // here.
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return hex;
    }

    /// The 16-bit sum of the image's little-endian words, from the raw bytes.
    std::uint16_t imageSum() const {
        std::uint32_t sum = 0;
        // Even offsets are low bytes, odd ones high bytes: {1, 2, 3} gives 1 + 512 + 3 = 516. The
        // cast then keeps the sum modulo 65536.
        for (std::size_t i = 0; i < image_.size(); ++i) sum += (i % 2 == 0) ? image_[i] : image_[i] * 256u;
        return static_cast<std::uint16_t>(sum);
    }

    commands link;
    std::string directory_;
    unsigned seed_ = 0;
    Bytes image_;
};

TEST_F(FirmwareTest, ProgramsAndVerifiesA32KiBImage) {
    connect();
    const std::array<std::uint8_t, 3> version = {4, 3, 9};  // minor, major, build
    const std::string hex = writeImage(32768, version);

    ASSERT_TRUE(link.EraseDevice(wire::kFlashApplicationStart).ok());
    // The start values differ, so the later comparison of lastLine with totalLines fails if no
    // progress is ever reported.
    int lastLine = -1, totalLines = 0, calls = 0;
    const auto start = SteadyClock::now();
    const auto result = link.ProgramDeviceDirect(hex, [&](int line, int total) {
        lastLine = line;
        totalLines = total;
        ++calls;
    });
    const auto elapsed = std::chrono::duration<double>(SteadyClock::now() - start).count();
    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_EQ(result.endAddress, wire::kFlashApplicationStart + 32768);
    EXPECT_EQ(result.imageSum, imageSum());
    EXPECT_EQ(lastLine, totalLines);
    // 32768 bytes in records of 32 make 1024 data records; the version bytes need at least one
    // more.
    EXPECT_GT(calls, 1024);

    const auto reply = link.VerifyDevice(wire::kFlashApplicationStart, result.endAddress);
    // An empty checksum compares unequal to the sum, so a missing reply fails here too.
    EXPECT_EQ(commands::checksumFromReply(reply), result.imageSum);

    const auto memory = sim.memory();
    EXPECT_EQ(slice(memory.flash, wire::kFlashApplicationStart, image_.size()), image_);
    EXPECT_EQ(memory.flash[wire::kFlashApplicationStart + image_.size()], 0xFF) << "erased beyond the image";
    // The bytes placed at 0x200000 land at the start of configFlash, outside the application sum.
    EXPECT_EQ(slice(memory.configFlash, 0, 3), Bytes(version.begin(), version.end()));
    EXPECT_EQ(link.GetVersion()->appVer, "3.4.9");

    std::cout << "[ measure  ] programming 32 KiB (" << totalLines << " records) at 115200 baud: " << elapsed
              << " s\n";
    RecordProperty("programming_32KiB_seconds", std::to_string(elapsed));
}

TEST_F(FirmwareTest, ATransferTheModemCorruptsFailsVerification) {
    // 64 records of 32 bytes; one of them is stored with a flipped bit.
    const int spoiled = 1 + static_cast<int>(std::random_device{}() % 64);
    connect(SimOptions{}.with({"--fault", "corrupt-flash:" + std::to_string(spoiled)}));
    const std::string hex = writeImage(2048, {1, 2, 3});

    ASSERT_TRUE(link.EraseDevice(wire::kFlashApplicationStart).ok());
    const auto result = link.ProgramDeviceDirect(hex);
    // Programming still reports success; only the sums reveal the damage.
    ASSERT_TRUE(result.ok) << result.reason;
    const auto modemSum = commands::checksumFromReply(link.VerifyDevice(wire::kFlashApplicationStart, result.endAddress));
    ASSERT_TRUE(modemSum.has_value());
    // One flipped bit changes the sum by a power of two below 65536, so it cannot cancel out in 16
    // bits.
    EXPECT_NE(*modemSum, result.imageSum) << "record " << spoiled << " was corrupted";
}

}  // namespace
}  // namespace ondaris::e2e
