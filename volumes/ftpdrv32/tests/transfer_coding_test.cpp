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

// Local text ends its lines in LF alone; the wire's NVT text in CR LF, with CR NUL for a CR
// that ends no line.
TEST(FtpTransferCoding, NvtTextUpload) {
    EXPECT_EQ(coded({"a\r\nb\n"}, encode_nvt_text), "a\r\nb\r\n");
    EXPECT_EQ(coded({"\n\n"}, encode_nvt_text), "\r\n\r\n");
    EXPECT_EQ(coded({"a\rb"}, encode_nvt_text), "a\r\0b"s);
    EXPECT_EQ(coded({"a\r", "\nb\r", "c"}, encode_nvt_text), "a\r\nb\r\0c"s);
    EXPECT_EQ(coded({"x\x1ay\r\x1a"}, encode_nvt_text), "xy\r\0"s);
}

TEST(FtpTransferCoding, NvtTextDownload) {
    auto decoded = [](std::initializer_list<std::string> blocks) {
        std::string out;
        bool held = false;
        for (const std::string& block : blocks) decode_nvt_text(block, held, out);
        end_nvt_text(held, out);
        return out;
    };
    struct Case {
        std::initializer_list<std::string> blocks;
        std::string local;
    };
    for (const Case& c : {
             Case{{"one\r\ntwo\r\n"}, "one\ntwo\n"},
             Case{{"a\r", "\nb"}, "a\nb"},         // CR LF split between blocks
             Case{{"a\r\0b\r"s, "\0"s}, "a\rb\r"}, // CR NUL is a bare CR
             Case{{"a\rb"}, "a\rb"},               // a CR before another byte stays
             Case{{"a\r"}, "a\r"},                 // and one that ends the data
             Case{{"\r\r\n\n"}, "\r\n\n"},
         })
        EXPECT_EQ(decoded(c.blocks), c.local) << c.local;
    // What the upload sends comes back as it was.
    for (const std::string& local : {"one\ntwo\n\nthree\n"s, "a\rb\r"s, "tab\tend"s})
        EXPECT_EQ(decoded({coded({local}, encode_nvt_text)}), local);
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

// The expected guesses follow the VMS rules by hand: text blocks by their line ends (LF alone
// 6; CR, CR LF or FF 7; mixed or none asks), binary-looking blocks walked as variable-length
// records (16-bit little-endian length, data, a pad byte after an odd length; the last whole
// record decides 8 text or 9 binary; a length over 512, or no whole record at all, 16).
TEST(FtpTransferCoding, VmsGuess) {
    struct Case {
        const char* what;
        std::string block;
        int guess;
    };
    const std::vector<Case> cases = {
        {"LF only", "one\ntwo\n", 6},
        {"CR LF", "one\r\ntwo\r\n", 7},
        {"CR alone", "one\rtwo\r", 7},
        {"FF and CR LF", "\fpage one\r\n", 7},
        {"mixed", "one\ntwo\r\n", 0},
        {"no line end", "one two", 0},
        {"text records 5 and 80", "\x05\x00hello\x00\x50\x00"s + std::string(80, 'x'), 8},
        {"last record binary", "\x03\x00"s + "abc\x00\x02\x00\x01\x02"s, 9},
        {"empty records", "\x00\x00\x00\x00"s, 8},
        {"longest record", "\x00\x02"s + std::string(512, 'a'), 8},
        {"length 513", "\x01\x02"s + std::string(513, 'a'), 16},
        {"text then a length over 512", "\x02\x00"s + "ab\xff\x7f"s, 16},
        {"second record cut off", "\x02\x00"s + "ab\x40\x00xyz", 8},
        {"first record cut off", "\x10\x00"s + "abc", 16},
        {"one binary byte", "\x01"s, 16},
    };
    for (const Case& c : cases) EXPECT_EQ(guess_vms_file_type(c.block), c.guess) << c.what;
}

// Runs the blocks through a converter of the kind, with the end of the data.
std::string vms_converted(int kind, bool relay, const std::vector<std::string>& blocks) {
    VmsConverter converter(kind, relay);
    std::string out;
    for (const std::string& block : blocks) converter.convert(block, out);
    converter.finish(out);
    return out;
}

// Expected bytes worked out by hand from the converters' rules: 6 makes every LF CR LF (and in
// the relay form a CR CR NUL, as NVT text needs); 7 lets CR LF pass and makes CR alone CR LF
// and FF CR LF FF; 8 writes each record's data and CR LF.
TEST(FtpTransferCoding, VmsConverters) {
    struct Case {
        const char* what;
        int kind;
        bool relay;
        std::vector<std::string> blocks;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"LF", 6, false, {"a\nb\n"}, "a\r\nb\r\n"},
        {"CR LF in LF text", 6, false, {"a\r\nb"}, "a\r\r\nb"},
        {"relay CR", 6, true, {"a\r\nb\rc\n"}, "a\r\0\r\nb\r\0c\r\n"s},
        {"LF across blocks", 6, false, {"a\n", "\nb"}, "a\r\n\r\nb"},
        {"CR, CR LF, FF", 7, false, {"a\rb\r\nc\fd"}, "a\r\nb\r\nc\r\n\fd"},
        {"CR LF split", 7, false, {"a\r", "\nb"}, "a\r\nb"},
        {"CR then CR LF split", 7, false, {"a\r", "\r\nb"}, "a\r\n\r\nb"},
        {"CR ends the data", 7, false, {"a\r"}, "a\r\n"},
        {"bare LF passes", 7, false, {"a\nb"}, "a\nb"},
        {"records 3 and 1",
         8,
         false,
         {"\x03\x00"s + "abc\x00\x01\x00"s + "d\x00"s},
         "abc\r\nd\r\n"},
        {"even lengths",
         8,
         true,
         {"\x02\x00"s + "ab\x00\x00\x04\x00"s + "cdef"},
         "ab\r\n\r\ncdef\r\n"},
        {"length split", 8, false, {"\x05"s, "\x00"s + "he", "llo", "\x00"s}, "hello\r\n"},
        {"record cut off by the end", 8, false, {"\x05\x00"s + "he"}, "he"},
        {"binary records", 9, false, {"\x01\x00\n\x00"s}, "\x01\x00\n\x00"s},
        {"not in records", 16, true, {"a\nb\r"}, "a\nb\r"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vms_converted(c.kind, c.relay, c.blocks), c.out) << c.what;

    // Records split at every byte give the same lines as in one block.
    const std::string records = "\x03\x00"s + "abc\x00\x00\x00\x02\x00xy\x01\x00z\x00"s;
    for (std::size_t at = 0; at <= records.size(); ++at)
        EXPECT_EQ(vms_converted(8, false, {records.substr(0, at), records.substr(at)}),
                  "abc\r\n\r\nxy\r\nz\r\n")
            << "split at " << at;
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

TEST(FtpReplyErrors, ARefusalIsKeptAsOneLine) {
    const struct {
        const char* reply;
        const char* line;
    } cases[] = {
        {"550 Directory not empty.\n", "550 Directory not empty."},
        {"550-Cannot remove\n550 it is in use\n", "550-Cannot remove 550 it is in use"},
        {"550 bad\tname\x1b[2J\n", "550 bad name [2J"},
    };
    for (const auto& c : cases) EXPECT_EQ(one_line(c.reply), c.line) << c.reply;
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
