// The byte codings of the copy paths, the reply-to-error mapping and the directory replies,
// as tables worked out by hand from the NVT and record-structure rules of RFC 959 and from
// the reply texts real servers send.
#include "commands/directory_commands.h"
#include "commands/name_probe.h"
#include "commands/reply_errors.h"
#include "copy/transfer_coding.h"

#include "volsw32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ftpdrv {
namespace {

using namespace std::string_literals;

TEST(FtpTransferCoding, TextOrBinaryGuess) {
    struct Case {
        std::string block;
        int guess;
    };
    const std::vector<Case> cases = {
        {"line one\r\nline two\n", 1},
        {"tab\there\fpage\vx\n", 1},
        {"\x91quoted\x92 \x96 dash \xa0\xff\n", 1}, // 145-148, 150, 160-255 are text
        {"no line end at all", 0},                  // left to the user
        {"", 0},
        {"nul\0\n"s, 3},
        {"ctrl-z\x1a\n", 3},
        {"del\x7f\n", 3},
        {"\x95 bullet\n", 3}, // 149
        {"\x98\n", 3},        // 152-159
        {"\x78\x56\x34\x12\x21\x43\x65\x87", 3},
    };
    for (const Case& c : cases) EXPECT_EQ(guess_file_type(c.block), c.guess) << c.block;
}

// Feeds the blocks one after the other through a coding that carries state between them.
template <typename Code> std::string coded(std::initializer_list<std::string> blocks, Code code) {
    std::string out;
    bool carry = false;
    for (const std::string& block : blocks) code(block, carry, out);
    return out;
}

TEST(FtpTransferCoding, NvtTextUpload) {
    EXPECT_EQ(coded({"a\r\nb\n"}, encode_nvt_text), "a\r\nb\n");
    EXPECT_EQ(coded({"a\rb"}, encode_nvt_text), "a\r\0b"s);
    EXPECT_EQ(coded({"a\r", "\nb\r", "c"}, encode_nvt_text), "a\r\nb\r\0c"s);
    EXPECT_EQ(coded({"x\x1ay\r\x1a"}, encode_nvt_text), "xy\r\0"s);
}

TEST(FtpTransferCoding, RecordUpload) {
    auto with_end = [](std::initializer_list<std::string> blocks) {
        std::string out;
        bool carry = false;
        for (const std::string& block : blocks) encode_records(block, carry, out);
        end_records(carry, out);
        return out;
    };
    EXPECT_EQ(with_end({"ab\r\ncd\r\n"}), "ab\xff\x01"s + "cd\xff\x01\xff\x02");
    EXPECT_EQ(with_end({"ab\r", "\ncd"}), "ab\xff\x01"s + "cd\xff\x02");
    EXPECT_EQ(with_end({"ab\r", "cd\r"}), "ab\rcd\xff\x02"s); // a final CR is dropped
    EXPECT_EQ(with_end({""}), "\xff\x02"s);
}

TEST(FtpTransferCoding, RecordAndLineEndDownload) {
    auto records = [](std::initializer_list<std::string> blocks) {
        std::string out;
        bool held = false;
        for (const std::string& block : blocks) decode_records_to_text(block, held, out);
        end_record_download(held, out);
        return out;
    };
    EXPECT_EQ(records({"ab\xff\x01"s + "cd\xff\x02"}), "ab\r\ncd\r\n");
    EXPECT_EQ(records({"ab\xff"s, "\x01"s + "c"}), "ab\r\nc");
    EXPECT_EQ(records({"\xff\x41"s}), "\xff\x41"s);
    EXPECT_EQ(records({"\xff\xff\x01"s}), "\xff\r\n"s); // the second FF starts the escape
    EXPECT_EQ(records({"x\xff"s}), "x\xff"s);

    EXPECT_EQ(coded({"a\nb\r\nc\n"}, lf_to_crlf), "a\r\nb\r\nc\r\n");
    EXPECT_EQ(coded({"a\r", "\nb\n"}, lf_to_crlf), "a\r\nb\r\n");
    EXPECT_EQ(coded({"\n\n"}, lf_to_crlf), "\r\n\r\n");
}

TEST(FtpReplyErrors, MappingTable) {
    struct Case {
        int reply_class;
        int code;
        const char* text;
        int error;
    };
    const std::vector<Case> cases = {
        {kReplyLost, 0, "", FSERR_NOTCONN},
        {kReplyTransient, 452, "452 Insufficient storage space", FSERR_NOSPC},
        {kReplyPermanent, 502, "502 Command not implemented", FSERR_OPNOTSUPP},
        {kReplyPermanent, 553, "553 Could not create file.", FSERR_NOENT},
        {kReplyTransient, 450, "450 busy", FSERR_NOENT},
        {kReplyPermanent, 550, "550 Permission denied.", FSERR_ACCES},
        {kReplyPermanent, 550, "550 foo: Privilege level too low, DENIED", FSERR_ACCES},
        {kReplyPermanent, 550, "550 No space left on device", FSERR_NOSPC},
        {kReplyPermanent, 550, "550 No such file or directory.", FSERR_ACCES},
        {kReplyPermanent, 550, "550 Permission denied: no space", FSERR_ACCES},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reply_error(c.reply_class, c.code, c.text), c.error) << c.text;
}

TEST(FtpDirectoryReplies, CurrentDirectoryTable) {
    struct Case {
        const char* reply;
        int result;
        const char* directory;
    };
    const std::vector<Case> cases = {
        {"257 \"/usr/home\" is current directory.", 0, "/usr/home"},
        {"257 \"/a \"\"quoted\"\" dir\" created", 0, "/a \"quoted\" dir"},
        {"257 '/vm/disk' is current", 0, "/vm/disk"},
        {"257 SYS$DISK:[USER] is current", 0, "SYS$DISK:[USER]"},
        {"257 /tmp", FSERR_OPNOTSUPP, ""},
        {"257 \"/never closed", FSERR_OPNOTSUPP, ""},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(parse_directory_reply(c.reply, out), c.result) << c.reply;
        if (c.result == 0) {
            EXPECT_EQ(out, c.directory) << c.reply;
        }
    }
}

TEST(FtpNameProbe, StatDescriptors) {
    struct Case {
        const char* text;
        std::uint32_t mode;
        int type;
        int structure;
    };
    const std::vector<Case> cases = {
        {"ANF", kModeAscii, 1, 1},
        {"I R S", kModeImage, 3, 1}, // letters must follow each other
        {"IR", kModeImage | kModeRecords, 3, 2},
        {"anr", kModeAscii | kModeRecords, 1, 2},
        {"D", kModeDirectory, 1, 1},
        {"L8F", 0, 4, 1},
        {"? unknown", 0, 1, 1},
    };
    for (const Case& c : cases) {
        const NameProbe probe = parse_stat_descriptor(c.text);
        EXPECT_EQ(probe.mode, c.mode) << c.text;
        EXPECT_EQ(probe.type.type, c.type) << c.text;
        EXPECT_EQ(probe.type.structure, c.structure) << c.text;
    }
}

} // namespace
} // namespace ftpdrv
