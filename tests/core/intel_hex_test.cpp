// Intel HEX: the lax record reader the programmer uses, and the strict check of
// a whole file before anything is erased.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "comunication/intel_hex.h"
#include "support/intel_hex_records.h"

using namespace ondaris;
using ondaris::test::hexRecord;
using ondaris::test::kHexEndOfFile;

namespace {

// Exercises the Intel HEX code from single fields and records up to whole firmware files held in
// memory. hexRecord builds most of the records, join turns them into file text, and
// checkFirmwareFile returns a verdict whose ok, badLine and reason are compared. Line numbers
// count from 1, and badLine 0 means that no single line is at fault. The tables hold only a
// fragment of each reason, so the rest of its wording may change without breaking a test.
const std::string kEof = kHexEndOfFile;

// The line end follows the last line too, so an empty string in the list becomes a blank line of
// the file, and an empty list gives an empty file.
std::string join(const std::vector<std::string>& lines, const char* end = "\n") {
    std::string s;
    for (const auto& l : lines) s += l + end;
    return s;
}

}  // namespace

TEST(IntelHex, ParseHexLineReadsFieldsWithoutCheckingColonOrChecksum) {
    const auto r = parseHexLine(":10010000214601360121470136007EFE09D2190140");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->count, 16);
    EXPECT_EQ(r->address, 0x0100u);
    EXPECT_EQ(r->type, 0);
    ASSERT_EQ(r->data.size(), 16u);
    EXPECT_EQ(r->data.front(), 0x21);
    EXPECT_EQ(r->data.back(), 0x01);

    // Fields are found by position: after one skipped character come count 03, address 2000, type
    // 0A and three data bytes. The last pair is 00 where the sum would call for 6C.
    const auto lax = parseHexLine("X0320000AabCdEf00\r\n");  // no colon, checksum wrong, lower case, line end kept
    ASSERT_TRUE(lax);
    EXPECT_EQ(lax->address, 0x2000u);
    EXPECT_EQ(lax->type, 0x0A);
    EXPECT_EQ(lax->data, (std::vector<std::uint8_t>{0xAB, 0xCD, 0xEF}));

    // Each of these is too short for its header or for its count, or holds a character that is no
    // hex digit inside a field. ":03200000ABCD", for instance, announces three data bytes and ends
    // after two.
    for (const char* bad : {"", ":", ":0320", ":03200000ABCD", ":0G200000ABCDEF00", ":03200000ABCDEZ00", ":0320 000ABCDEF00"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parseHexLine(bad));
    }
}

TEST(IntelHex, HexFieldAtReadsEitherCaseAndRefusesShortOrForeignDigits) {
    // The firmware page and ondaris-cli read the file's version through this too.
    struct Case {
        const char* line;
        std::size_t pos, digits;
        long value;
    };
    // -1 stands for a field that cannot be read and cannot be mistaken for a value, since the
    // fields are unsigned. In ":1A2b" position 4 leaves one digit where two are asked for, and
    // position 9 lies past the end.
    for (const Case& c : {Case{":1A2b", 1, 2, 0x1A}, Case{":1A2b", 3, 2, 0x2B}, Case{":1A2b", 1, 4, 0x1A2B},
                          Case{":1A2b", 4, 2, -1}, Case{":1A2b", 9, 2, -1}, Case{":1G2b", 1, 2, -1},
                          Case{":1A 2", 2, 2, -1}, Case{":fF", 1, 2, 0xFF}}) {
        SCOPED_TRACE(std::string(c.line) + " at " + std::to_string(c.pos));
        EXPECT_EQ(hexFieldAt(c.line, c.pos, c.digits), c.value);
    }
}

TEST(IntelHex, SplitLinesAcceptsEveryLineEnd) {
    // CR LF counts as one line end; taken as two it would put an empty line between a and b.
    EXPECT_EQ(splitHexLines("a\r\nb\rc\nd"), (std::vector<std::string>{"a", "b", "c", "d"}));
    // Blank lines inside the text are kept, which keeps later line numbers right, while the final
    // line end opens no further line.
    EXPECT_EQ(splitHexLines("a\n\nb\n"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_TRUE(splitHexLines("").empty());
}

TEST(IntelHex, GoodFilesPass) {
    // Covers 0x2000 to 0x2003, so the 16-byte record at 0x2004 below follows it without a gap.
    const std::string app = hexRecord(0, 0x2000, {1, 2, 3, 4});
    const std::string config = hexRecord(0, 0x0000, {0xAA, 0xBB});
    // An extended address of 00 20 moves the configuration record to 0x200000, out of the
    // bootloader, and holds for that record alone, so app still lands at 0x2000. The record types
    // 2, 3 and 5 in the last file must not disturb the data that follows.
    const std::vector<std::vector<std::string>> files = {
        {app, kEof},
        {hexRecord(4, 0, {0, 0}), app, hexRecord(0, 0x2004, std::vector<std::uint8_t>(16, 7)), kEof},
        {hexRecord(4, 0, {0x00, 0x20}), config, app, kEof},  // configuration record, then flash
        {hexRecord(2, 0, {0, 0}), hexRecord(3, 0, {0, 0, 0, 0}), hexRecord(5, 0, {0, 0, 0x20, 0}), app, kEof},
    };
    for (const auto& lines : files) {
        for (const char* end : {"\n", "\r\n", "\r"}) {
            const auto c = checkFirmwareFile(join(lines, end));
            EXPECT_TRUE(c.ok) << c.reason;
            EXPECT_EQ(c.badLine, 0);
        }
    }
    // Without a line end after the last record, too.
    EXPECT_TRUE(checkFirmwareFile(app + "\n" + kEof).ok);
}

TEST(IntelHex, AWholeApplicationUpToTheEndOfTheFlashPasses) {
    std::vector<std::string> lines;
    // The counter is wider than 16 bits on purpose: it has to reach 0x10000 to end the loop, where
    // a 16-bit one would wrap to 0. The last record starts at 0xFFF0 and fills the flash up to
    // 0xFFFF.
    for (unsigned address = 0x2000; address < 0x10000; address += 16) {
        std::vector<std::uint8_t> data;
        for (unsigned i = 0; i < 16; ++i) data.push_back(static_cast<std::uint8_t>((address + i * 7) & 0xFF));
        lines.push_back(hexRecord(0, static_cast<std::uint16_t>(address), data));
    }
    lines.push_back(hexRecord(4, 0, {0x00, 0x20}));
    lines.push_back(hexRecord(0, 0x0000, {1, 2, 3}));  // the version, through an extended address
    lines.push_back(kEof);
    const auto c = checkFirmwareFile(join(lines));
    EXPECT_TRUE(c.ok) << c.message();
}

// Files that the programmer would send but could not carry through: each is
// refused before anything is erased, naming the line once.
TEST(IntelHex, FilesThatProgrammingAndVerificationCannotCarryThroughAreRefused) {
    // app and next adjoin, covering 0x2000 to 0x2003 and 0x2004 to 0x2007. Most cases below spoil
    // this pair by reordering it, leaving a gap or adding a record.
    const std::string app = hexRecord(0, 0x2000, {1, 2, 3, 4});
    const std::string next = hexRecord(0, 0x2004, {5, 6, 7, 8});
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        int badLine;
        const char* reasonPart;
    };
    // The addresses in the reasons are exclusive ends. next ends at 0x2008, so app after it goes
    // back below 0x2008; app ends at 0x2004, so a record at 0x2010 leaves 0x2004 up to 0x2010
    // unprogrammed. An extended address of 20 00 means 0x2000, which puts the record at 0x0004 on
    // 0x2004, inside the application flash.
    const Case cases[] = {
        {"no end-of-file record (cut at a line boundary)", {app, next}, 0, "no end-of-file record"},
        {"data after the end-of-file record", {app, kEof, next}, 3, "after the end-of-file record of line 2"},
        {"end-of-file record twice", {app, kEof, kEof}, 3, "after the end-of-file record"},
        {"a blank line after the end-of-file record", {app, kEof, ""}, 3, "after the end-of-file record"},
        {"a record at 0x0000", {hexRecord(0, 0x0000, {1, 2}), app, kEof}, 1, "is in the bootloader below 0x2000"},
        {"a record straddling 0x2000", {hexRecord(0, 0x1FFC, {1, 2, 3, 4, 5, 6, 7, 8}), next, kEof}, 1,
         "runs into the bootloader"},
        {"the bootloader through an extended address",
         {app, hexRecord(4, 0, {0x01, 0x00}), hexRecord(0, 0x0000, {1, 2}), kEof}, 3,
         "extended address of line 2 sends the record to 0x0100"},
        {"descending records", {next, app, kEof}, 2, "goes back below 0x2008"},
        {"overlapping records", {app, hexRecord(0, 0x2002, {9, 9, 9, 9}), kEof}, 2, "goes back below 0x2004"},
        {"a gap between records", {app, hexRecord(0, 0x2010, {5, 6}), kEof}, 2, "nothing is programmed from 0x2004 up to 0x2010"},
        {"a first record above 0x2000", {next, kEof}, 1, "nothing is programmed from 0x2000 up to 0x2004"},
        {"a record of odd length before another", {hexRecord(0, 0x2000, {1, 2, 3}), hexRecord(0, 0x2003, {4, 5, 6, 7}), kEof},
         2, "odd address 0x2003"},
        {"application flash written through an extended address",
         {app, hexRecord(4, 0, {0x00, 0x00}), hexRecord(4, 0, {0x20, 0x00}), hexRecord(0, 0x0004, {0x11, 0x22}), next, kEof}, 4,
         "through the extended address of line 3"},
        {"a last flash record without data at 0x2000", {app, hexRecord(0, 0x2000, {}), kEof}, 2, "nothing to sum"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = checkFirmwareFile(join(c.lines));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.badLine, c.badLine);
        EXPECT_NE(r.reason.find(c.reasonPart), std::string::npos) << r.reason;
        // The line is named once: in the message, not in the reason as well.
        EXPECT_EQ(r.reason.find("line " + std::to_string(r.badLine) + ":"), std::string::npos) << r.reason;
        // message() puts the line number in front of the reason only when a line is at fault.
        EXPECT_EQ(r.message(), c.badLine > 0 ? "line " + std::to_string(c.badLine) + ": " + r.reason : r.reason);
    }
    // Layouts the sums still agree on are left to the programmer: here the
    // descending record's words add up to nothing.
    EXPECT_TRUE(checkFirmwareFile(join({hexRecord(0, 0x2004, {0, 0}), app, kEof})).ok);
    // Overlapping records that leave the same bytes in the flash: the image sum counts them twice.
    EXPECT_FALSE(checkFirmwareFile(join({app, hexRecord(0, 0x2000, {1, 2, 3, 4}), kEof})).ok);
}

TEST(IntelHex, TheCheckSumsTheFlashAsTheModemDoes) {
    // Little-endian words from the start of the range; the image pairs afresh in every record.
    const std::vector<std::uint8_t> bytes = {0x01, 0x02, 0x03};
    // The odd last byte counts as a word with a zero high byte: 0x0201 + 0x0003 = 0x0204.
    EXPECT_EQ(flashWordSum(bytes), 0x0201 + 0x03);
    // The same bytes split as 01 and 02 03 give 0x0001 + 0x0302 = 0x0303 instead, so an odd-length
    // record before another one makes the two sums disagree.
    EXPECT_EQ(addToImageSum(addToImageSum(0, std::span(bytes).first(1)), std::span(bytes).subspan(1)), 0x01 + 0x0302);
    // The sum is kept to 16 bits: 0xFFFF + 0x0001 wraps to 0.
    EXPECT_EQ(flashWordSum(std::vector<std::uint8_t>{0xFF, 0xFF, 0x01, 0x00}), 0);
    // The first byte supplies bits 8 to 15 and the second bits 16 to 23, so 00 20 gives 0x200000
    // and 01 00 gives 0x100.
    EXPECT_EQ(programmerExtendedAddress(std::vector<std::uint8_t>{0x00, 0x20}), 0x200000u);
    EXPECT_EQ(programmerExtendedAddress(std::vector<std::uint8_t>{0x01, 0x00}), 0x100u);
}

TEST(IntelHex, TheFirstBadLineIsReported) {
    const std::string app = hexRecord(0, 0x2000, {1, 2, 3, 4});
    std::string badSum = app;
    // Picks a digit that surely differs from the old one. The bytes of app add up to 0x2E, so its
    // checksum D2 becomes D0.
    badSum.back() = badSum.back() == '0' ? '1' : '0';
    std::string lowerCase = app;
    // tolower is undefined for negative values other than EOF, hence the cast through unsigned
    // char.
    for (auto& ch : lowerCase) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        int badLine;
        const char* reasonPart;
    };
    // Several of these files break more than one rule, and the fragment fixes which one is
    // reported. The record at 0xFFFE also leaves a gap after app, but its end at 0x10002, past
    // 0x10000, is what must be named. Replacing two characters at position 1 overwrites the count
    // and leaves the data as it was.
    const Case cases[] = {
        {"bad checksum", {app, badSum, kEof}, 2, "checksum"},
        {"non-hex digit", {app, ":04200000010203G4F2", kEof}, 2, "hexadecimal"},
        {"no colon", {"04200000010203045F", kEof}, 1, "':'"},
        {"short line", {app, ":0420", kEof}, 2, "short"},
        {"fewer data than the count", {hexRecord(0, 0x2000, {1, 2}).replace(1, 2, "04"), kEof}, 1, "count"},
        {"more data than the count", {":0120000001020304D8", kEof}, 1, "count"},
        {"empty line", {app, "", kEof}, 2, "empty"},
        {"unknown record type", {app, hexRecord(6, 0, {}), kEof}, 2, "type"},
        {"extended address of the wrong size", {hexRecord(4, 0, {0x20}), app, kEof}, 1, "type 4"},
        {"record past the end of the flash", {app, hexRecord(0, 0xFFFE, {1, 2, 3, 4}), kEof}, 2, "end of the flash"},
        {"trailing blank", {app + " ", kEof}, 1, "hexadecimal"},
        // The programmer applies an extended address to one record only and
        // passes segment addresses over: these records would land in the bootloader.
        {"second record after an extended address",
         {app, hexRecord(4, 0, {0x00, 0x20}), hexRecord(0, 0x0000, {1}), hexRecord(0, 0x0010, {2}), kEof}, 4, "would be written"},
        {"segment address", {hexRecord(2, 0, {0x10, 0x00}), hexRecord(0, 0x0100, {1}), app, kEof}, 2, "would be written"},
        {"below the application area only", {hexRecord(0, 0x1000, {1, 2}), kEof}, 1, "bootloader"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = checkFirmwareFile(join(c.lines));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.badLine, c.badLine);
        EXPECT_NE(r.reason.find(c.reasonPart), std::string::npos) << r.reason;
    }
    EXPECT_TRUE(checkFirmwareFile(join({lowerCase, kEof})).ok);
}

TEST(IntelHex, AFileNeedsDataForTheApplicationFlash) {
    // None of these puts a byte into the application flash. That is a fault of the file as a
    // whole, so the test expects a reason but no line number.
    const std::vector<std::vector<std::string>> files = {
        {},
        {kEof},
        {hexRecord(4, 0, {0x00, 0x20}), hexRecord(0, 0x2000, {1, 2}), kEof},  // only a configuration record
        {hexRecord(0, 0x2000, {}), kEof},                                  // a data record without data
    };
    for (const auto& lines : files) {
        const auto r = checkFirmwareFile(join(lines));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.badLine, 0);
        EXPECT_FALSE(r.reason.empty());
    }
}
