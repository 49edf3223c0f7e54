// Erasing, programming and verifying an image over the fake line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "listaModelli/listaModelli.h"
#include "support/intel_hex_records.h"
#include "support/link_fixture.h"

using namespace ondaris;
using namespace ondaris::fakes;
using ondaris::test::hexRecord;

namespace {

// Drives the link's erase, program and verify calls against a modem held in memory, then checks
// both the commands that reached it and the result handed back. Images are lists of Intel HEX
// lines that image() ends with CR LF. Programming sends data records one at a time and sums the
// flash words; verifying sets that sum against the one the modem works out from its own flash. The
// FirmwareTest cases get a connected modem from the fixture, and a count per batch needs
// modem.received cleared first. The sum and the line parser are also tested without a link.
std::string image(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    return text;
}

const std::string kEndOfFile = ondaris::test::kHexEndOfFile;

class FirmwareTest : public LinkTest {
protected:
    FramedModem modem;
    // Runs before each test of the fixture, so the link is already up on a K88_A when the test
    // body starts. The commands of the connection itself are not in modem.received by then: the
    // erase test finds only its own.
    void SetUp() override { connectNew(modem, K88_A); }

    // Turns each command into one text such as "2@8192 len 4 [01 02 03 04]": command number,
    // decimal address, length, data in hex. The brackets are left off when there is no data.
    // Comparing whole lists checks the order as well as the content.
    std::vector<std::string> sent() const {
        std::vector<std::string> out;
        for (const auto& c : modem.received)
            out.push_back(std::to_string(c.command) + "@" + std::to_string(c.standardAddress()) + " len " +
                          std::to_string(c.length) + (c.data.empty() ? "" : " [" + hexText(c.data) + "]"));
        return out;
    }
};

}  // namespace

// The length counts rows, not bytes: 896 rows of 64 bytes are 57344 bytes, which from 8192 reach
// exactly to 65536 (0x10000).
TEST_F(FirmwareTest, EraseCountsTheApplicationAreaIn64ByteRows) {
    EXPECT_TRUE(link.EraseDevice(wire::kFlashApplicationStart).ok());
    ASSERT_EQ(modem.received.size(), 1u);
    const auto& erase = modem.received[0];
    EXPECT_EQ(erase.command, wire::ERASE_FLASH);
    EXPECT_EQ(erase.standardAddress(), 8192u);
    EXPECT_EQ(erase.length, 896);
    EXPECT_EQ(erase.guard, wire::kWriteEnablePattern);
    EXPECT_TRUE(erase.data.empty());
}

TEST_F(FirmwareTest, ProgrammingSendsOneCommandPerRecord) {
    // Type 4 records send no command, they only shift the data record after them: 0x0030 turns
    // address 0x0000 into 0x300000 (3145728), and that record goes out as command 7 instead of 2.
    // The 0x2004 record that follows is back in flash without another type 4 record.
    const std::string text = image({
        hexRecord(0, 0x2000, {0x01, 0x02, 0x03, 0x04}),
        hexRecord(0, 0x2010, {0x05, 0x06, 0x07}),  // odd length: its last byte is a low byte
        hexRecord(4, 0x0000, {0x00, 0x30}),        // the next record only goes to 0x300000
        hexRecord(0, 0x0000, {0xAA, 0xBB}),
        hexRecord(0, 0x2004, {0x08, 0x09}),        // last flash record, not the highest
        hexRecord(4, 0x0000, {0x00, 0x00}),        // value 0: nothing pending
        hexRecord(0, 0x2006, {0x0A, 0x0B}),
        kEndOfFile,
    });
    std::vector<std::pair<int, int>> progress;
    const auto result = link.ProgramDeviceFromText(text, [&](int done, int total) { progress.emplace_back(done, total); });

    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_EQ(sent(), (std::vector<std::string>{
                          "2@8192 len 4 [01 02 03 04]",
                          "2@8208 len 3 [05 06 07]",
                          "7@3145728 len 2 [AA BB]",
                          "2@8196 len 2 [08 09]",
                          "2@8198 len 2 [0A 0B]",
                      }));
    // Little-endian words of the flash records; the configuration record does not count.
    EXPECT_EQ(result.imageSum, (0x0201 + 0x0403 + 0x0605 + 0x07 + 0x0908 + 0x0B0A) & 0xFFFF);
    // The end follows the last flash record in file order, 0x2006 + 2 = 0x2008, although the
    // record at 0x2010 reaches up to 0x2013.
    EXPECT_EQ(result.endAddress, 0x2008u);
    std::vector<std::pair<int, int>> expectedProgress;
    // Nine calls for eight lines: one with 0 before the first line, then one after each line, type
    // 4 and end-of-file records included.
    for (int i = 0; i <= 8; ++i) expectedProgress.emplace_back(i, 8);
    EXPECT_EQ(progress, expectedProgress);

    // Works from the text alone, with no modem involved, and must arrive at the same sum (0x2022
    // here) and the same end address as the programming run.
    const auto expected = commands::expectedImageChecksum(text);
    EXPECT_TRUE(expected.ok);
    EXPECT_EQ(expected.imageSum, result.imageSum);
    EXPECT_EQ(expected.endAddress, result.endAddress);
}

// Bytes pair up low byte first, and a leftover byte counts as a low byte: 01 02 03 gives 0x0201 +
// 0x03 = 0x0204. The sum keeps 16 bits, so 0xFFFF + 0x0002 leaves 0x0001, and an empty record
// leaves the start value as it was.
TEST(ImageSum, PairsBytesAfreshInEveryRecordAndWraps) {
    struct Case {
        std::uint16_t start;
        Bytes record;
        std::uint16_t sum;
    };
    const Case cases[] = {
        {0, {0x01, 0x02}, 0x0201},
        {0, {0x01, 0x02, 0x03}, 0x0204},
        {0x0001, {0xFF, 0xFF}, 0x0000},        // 65535 + 1 wraps to 0
        {0xFFFF, {0x02, 0x00}, 0x0001},
        {0x1234, {}, 0x1234},
    };
    for (const auto& c : cases) EXPECT_EQ(commands::addRecordToImageSum(c.start, c.record), c.sum);
}

TEST_F(FirmwareTest, ProgramThenVerifyAgainstTheModemSum) {
    std::vector<std::string> lines;
    // Sixteen records of 16 bytes fill 0x2000 to 0x20FF without a gap, so the sum over the records
    // and the modem's sum over the whole range cover the same bytes.
    for (std::uint16_t address = 0x2000; address < 0x2100; address += 16) {
        Bytes data;
        for (int i = 0; i < 16; ++i) data.push_back(static_cast<std::uint8_t>((address * 7 + i * 13) & 0xFF));
        lines.push_back(hexRecord(0, address, data));
    }
    lines.push_back(kEndOfFile);
    const auto result = link.ProgramDeviceFromText(image(lines));
    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_EQ(result.endAddress, 0x2100u);

    modem.received.clear();
    const auto reply = link.VerifyDevice(wire::kFlashApplicationStart, result.endAddress);
    ASSERT_EQ(modem.received.size(), 1u);
    EXPECT_EQ(modem.received[0].command, wire::GET_CHECKSUM);
    EXPECT_EQ(modem.received[0].standardAddress(), 8192u);
    // The length of a checksum request is in bytes, end minus start: 0x2100 - 0x2000 = 0x100. The
    // erase command counts rows instead.
    EXPECT_EQ(modem.received[0].length, 0x100);
    EXPECT_EQ(commands::checksumFromReply(reply), std::optional<std::uint32_t>(result.imageSum));

    // A byte the transfer got wrong shows in the modem's sum.
    modem.flash[0x2005] ^= 0x40;
    // Byte 0x2005 was written as 5 * 13 = 65 (0x41) and now holds 0x01. It is the high byte of its
    // word, so the modem's sum comes out 0x4000 lower.
    EXPECT_NE(commands::checksumFromReply(link.VerifyDevice(wire::kFlashApplicationStart, result.endAddress)),
              std::optional<std::uint32_t>(result.imageSum));
    // With no answer there is no sum at all, which must stay distinct from a sum that differs.
    modem.silent = true;
    EXPECT_FALSE(commands::checksumFromReply(link.VerifyDevice(wire::kFlashApplicationStart, result.endAddress)));
}

TEST_F(FirmwareTest, ProgrammingStopsAtABadLineOrWithoutFlashData) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        // Counted from 1; 0 means that no single line is to blame, as when the image ends without
        // any flash data.
        int failedLine;
        std::size_t commandsSent;
    };
    // Lines are sent as they are read, not checked up front: a bad second line leaves the first
    // record already sent, and the good third line never goes out. The last case sends its
    // configuration write and still fails, because no flash record followed.
    const Case cases[] = {
        {"non-hex count", {hexRecord(0, 0x2000, {1, 2}), ":0G200000AABB00", hexRecord(0, 0x2002, {3, 4})}, 2, 1},
        {"empty line", {hexRecord(0, 0x2000, {1, 2}), "", hexRecord(0, 0x2002, {3, 4})}, 2, 1},
        {"fewer data digits than the count", {":04200000AABB"}, 1, 0},
        {"configuration records only", {hexRecord(4, 0, {0x00, 0x30}), hexRecord(0, 0, {1, 2}), kEndOfFile}, 0, 1},
    };
    for (const auto& c : cases) {
        modem.received.clear();
        const auto result = link.ProgramDeviceFromText(image(c.lines));
        EXPECT_FALSE(result.ok) << c.name;
        EXPECT_FALSE(result.reason.empty()) << c.name;
        EXPECT_EQ(result.failedLine, c.failedLine) << c.name;
        EXPECT_EQ(modem.received.size(), c.commandsSent) << c.name;
    }
}

TEST_F(FirmwareTest, UnansweredWritesDoNotStopProgrammingButAFailedPortDoes) {
    const std::string text =
        image({hexRecord(0, 0x2000, {1, 2}), hexRecord(0, 0x2002, {3, 4}), hexRecord(0, 0x2004, {5, 6}), kEndOfFile});
    // The first two writes get no answer and the third does. Two in a row are tolerated, so all
    // three records go out and the result is ok.
    modem.dropAnswer = {0, 1};
    const auto unanswered = link.ProgramDeviceFromText(text);
    EXPECT_TRUE(unanswered.ok) << "the final sum decides";
    EXPECT_EQ(modem.received.size(), 3u);

    int linesSeen = 0;
    const auto failed = link.ProgramDeviceFromText(text, [&](int done, int) {
        linesSeen = done;
        if (done == 1) line->failWrites = true;
    });
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.failedLine, 2);
    EXPECT_EQ(linesSeen, 1);
}

// A stop asked for ends programming before the next record: the records before it
// went out, no other did, and the result says it was stopped there.
TEST_F(FirmwareTest, ProgrammingStopsBeforeTheNextRecordWhenAsked) {
    const std::string text =
        image({hexRecord(0, 0x2000, {1, 2}), hexRecord(0, 0x2002, {3, 4}), hexRecord(0, 0x2004, {5, 6}), kEndOfFile});
    for (int sent = 0; sent <= 3; ++sent) {
        modem.received.clear();
        int asked = 0;
        const auto result = link.ProgramDeviceFromText(text, {}, [&] { return asked++ == sent; });
        EXPECT_EQ(modem.received.size(), static_cast<std::size_t>(sent)) << sent;
        EXPECT_FALSE(result.ok) << sent;
        EXPECT_TRUE(result.stopped) << sent;
        EXPECT_EQ(result.failedLine, sent + 1) << sent;
    }
    modem.received.clear();
    const auto whole = link.ProgramDeviceFromText(text, {}, [] { return false; });
    EXPECT_TRUE(whole.ok);
    EXPECT_FALSE(whole.stopped);
    EXPECT_EQ(modem.received.size(), 3u);
}

TEST_F(FirmwareTest, ProgrammingEndsWhenThreeRecordsInARowGoUnanswered) {
    std::vector<std::string> lines;
    for (std::uint16_t address = 0x2000; address < 0x2000 + 10 * 2; address += 2)
        lines.push_back(hexRecord(0, address, {static_cast<std::uint8_t>(address), 0x55}));
    lines.push_back(kEndOfFile);
    struct Case {
        const char* name;
        std::set<std::size_t> unanswered;  ///< 0-based commands, one per line
        int silentFromLine;                ///< 0: programming carries on to the end
        std::size_t commandsSent;
    };
    const Case cases[] = {
        {"silent from the fourth record", {3, 4, 5, 6, 7, 8, 9}, 4, 6},
        {"silent for the last three", {7, 8, 9}, 8, 10},
        {"two in a row, then an answer, twice", {1, 2, 4, 5}, 0, 10},
        {"every other record", {0, 2, 4, 6, 8}, 0, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        modem.received.clear();
        modem.dropAnswer = c.unanswered;
        const auto result = link.ProgramDeviceFromText(image(lines));
        EXPECT_EQ(modem.received.size(), c.commandsSent);
        EXPECT_EQ(result.modemSilentFromLine, c.silentFromLine);
        EXPECT_EQ(result.ok, c.silentFromLine == 0) << result.reason;
        if (c.silentFromLine > 0) {
            EXPECT_EQ(result.failedLine, c.silentFromLine);
            EXPECT_EQ(result.reason, "the modem stopped answering at line " + std::to_string(c.silentFromLine));
        }
    }
}

TEST_F(FirmwareTest, ProgramFromAFile) {
    // The process id in the name keeps test processes running at the same time from sharing the
    // file.
    const auto path = std::filesystem::temp_directory_path() / ("ondaris_fw_" + std::to_string(::getpid()) + ".hex");
    {
        // The inner scope closes the stream, so the text is fully written before the link reads
        // the file.
        std::ofstream out(path, std::ios::binary);
        out << image({hexRecord(0, 0x2000, {0x10, 0x20}), kEndOfFile});
    }
    const auto result = link.ProgramDeviceDirect(path.string());
    // Removed before the assertions, because a failing ASSERT leaves the test at once and the file
    // would stay behind.
    std::filesystem::remove(path);
    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_EQ(result.imageSum, 0x2010);

    const auto missing = link.ProgramDeviceDirect((path.string() + ".absent"));
    EXPECT_FALSE(missing.ok);
    EXPECT_FALSE(missing.reason.empty());
}

TEST(HexLine, FieldsOfOneRecord) {
    // The fields are 03 for the count, 2010 for the address, 00 for the type, then three data
    // bytes. The CR LF at the end does not disturb the parse, while an empty line gives no record.
    const auto record = commands::_getHexDataFromLine(":0320100001020329\r\n");
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->count, 3);
    EXPECT_EQ(record->address, 0x2010u);
    EXPECT_EQ(record->type, 0);
    EXPECT_EQ(record->data, (Bytes{1, 2, 3}));
    EXPECT_FALSE(commands::_getHexDataFromLine(""));
}
