// What the LPR client reads and writes on the wire, without a connection: the control file,
// the reading of a host's queue listing into the spooler's records, and the names allowed
// into command lines.
#include "control_file.h"
#include "lpr_names.h"
#include "queue_reply.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kvt::lpr;

namespace {

TEST(ControlFile, HoldsEachTextTwiceAndLeavesOutEmptyOnes) {
    // The line pairs RFC 1179 defines: H/C host, J/N job name, P/L user, f/U data file.
    std::string stem = job_file_stem(2, "myhost");
    ControlFields job{"myhost", "Quarterly report", "guest", stem, 1};
    EXPECT_EQ(BuildControlFile(256, job), "Hmyhost\nCmyhost\nJQuarterly report\nNQuarterly report\n"
                                          "Pguest\nLguest\nfdfA002myhost\nUdfA002myhost\n");
    job.document = "";
    job.copies = 3;
    EXPECT_EQ(BuildControlFile(256, job),
              "Hmyhost\nCmyhost\nPguest\nLguest\nfdfA002myhost\nUdfA002myhost\n#3\n");
    // A pair that would not fit with its terminating NUL is left out; later ones still go.
    // 6 bytes of H/C, then 2 * (123 + 2) + NUL = 257: one byte too many.
    std::string name(123, 'x');
    ControlFields long_name{"h", name, "u", "fA001h", 1};
    EXPECT_EQ(BuildControlFile(256, long_name), "Hh\nCh\nPu\nLu\nfdfA001h\nUdfA001h\n");
    name.pop_back(); // 122 fills the buffer to its last byte
    long_name.document = name;
    EXPECT_EQ(BuildControlFile(256, long_name).substr(6, 2), "Jx");
    EXPECT_EQ(job_file_stem(999, "h"), "fA999h");
    EXPECT_EQ(job_file_stem(1, "h"), "fA001h");
}

TEST(WireNames, ControlCharactersAndBlanksNeverReachACommandLine) {
    EXPECT_TRUE(is_wire_name("raw", max_queue_name));
    EXPECT_FALSE(is_wire_name("", max_queue_name));
    EXPECT_FALSE(is_wire_name("raw\nHx", max_queue_name)); // would start a line of its own
    EXPECT_FALSE(is_wire_name("raw extra", max_queue_name));
    EXPECT_FALSE(is_wire_name(std::string(31, 'q'), max_queue_name));
    EXPECT_EQ(control_text("a\nb\tc", 99), "a_b_c");
    EXPECT_EQ(control_text(std::string(150, 'j'), max_job_name).size(), 99u);
}

TEST(UncNames, SplitIntoHostAndQueue) {
    auto both = split_unc_name("\\\\printhost\\raw:extra");
    ASSERT_TRUE(both);
    EXPECT_EQ(both->host, "printhost");
    EXPECT_EQ(both->queue, "raw");
    auto host_only = split_unc_name("\\\\printhost");
    ASSERT_TRUE(host_only);
    EXPECT_EQ(host_only->queue, "");
    EXPECT_TRUE(is_unc_name("\\\\" + std::string(16, 'h') + "\\q"));
    EXPECT_FALSE(is_unc_name("\\\\" + std::string(17, 'h') + "\\q"));
    EXPECT_FALSE(split_unc_name("\\\\h\\" + std::string(260, 'q')));
    EXPECT_FALSE(is_lpt_port("LPT"));
    EXPECT_FALSE(is_lpt_port("COM1"));
    EXPECT_TRUE(is_lpt_port("lpt1"));
    EXPECT_EQ(port_key("lpt1"), "LPT1:");
}

// A classic listing, as BSD hosts send it for the short status.
const char* classic = "myhost: waiting to be printed\n"
                      "Rank   Owner      Job  Files                                 Total Size\n"
                      "active alice      7    report.txt                            1200 bytes\n"
                      "1st    bob        8    (standard input)                      30 bytes\n"
                      "2nd    9    notes.txt                             44 bytes\n"
                      "garbage\n"
                      "10th   carol      10   a.ps                                  5 bytes\n"
                      "11th   carol      11   b.ps                                  6 bytes\n"
                      "20th   dave       12   c.ps                                  7 bytes\n";

TEST(QueueReply, ReadsRanksOwnersAndSizes) {
    auto jobs = read_queue_reply(classic, "otherhost", 20);
    struct Expected {
        DWORD id;
        const char* owner;
        const char* document;
        DWORD position, status, size;
    };
    // From the rank table: active 0 (status 3), 1st 1, 2nd 2, 10th 10, 11th 11, 20th 2.
    const std::vector<Expected> expected{
        {7, "alice", "report.txt", 0, 3, 1200}, {8, "bob", "(standard", 1, 0, 0},
        {9, "", "notes.txt", 2, 0, 44},         {10, "carol", "a.ps", 10, 0, 5},
        {11, "carol", "b.ps", 11, 0, 6},        {12, "dave", "c.ps", 2, 0, 7}};
    ASSERT_EQ(jobs.size(), expected.size());
    for (size_t i = 0; i < jobs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(jobs[i].id, expected[i].id);
        EXPECT_EQ(jobs[i].owner, expected[i].owner);
        EXPECT_EQ(jobs[i].document, expected[i].document);
        EXPECT_EQ(jobs[i].position, expected[i].position);
        EXPECT_EQ(jobs[i].status, expected[i].status);
        EXPECT_EQ(jobs[i].size, expected[i].size);
    }
    EXPECT_EQ(read_queue_reply(classic, "otherhost", 4).size(), 4u);
}

TEST(QueueReply, RepliesWithoutJobs) {
    EXPECT_TRUE(read_queue_reply("no entries\n", "h", 20).empty());
    EXPECT_TRUE(
        read_queue_reply("myhost: unknown printer\nRank\n1st a 1 b 2 c\n", "MyHost", 20).empty());
    EXPECT_TRUE(read_queue_reply("raw@host 2 jobs\n", "h", 20).empty());
    // A line cut off by the end of the 4 KB block is not a job.
    EXPECT_TRUE(
        read_queue_reply("Rank Owner Job Files Total Size\n1st a 1 b 2 byt", "h", 20).empty());
}

TEST(QueueReply, ReadsListingsWithAClassColumn) {
    const char* listing =
        "Printer: raw@vm (printing disabled)\n Queue: 2 printable jobs\n"
        " Rank   Owner/ID               Pr/Class Job Files                 Size Time\n"
        "active alice@vm+4                   V/vm  4 first                 1000 17:32:23\n"
        "2      alice@vm+5                   A     5 second one            2000 17:32:23\n";
    auto jobs = read_queue_reply(listing, "vm", 20);
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].id, 4u);
    EXPECT_EQ(jobs[0].status, active_job_status);
    EXPECT_EQ(jobs[1].id, 5u);
    EXPECT_EQ(jobs[1].owner, "alice");
    EXPECT_EQ(jobs[1].document, "second");
    EXPECT_EQ(jobs[1].size, 2000u);
    EXPECT_EQ(jobs[1].position, 2u);
}

TEST(QueueReply, RecordsArePackedIntoExactlyTheSizeNeeded) {
    auto jobs = read_queue_reply(classic, "otherhost", 2);
    DWORD needed = CalculateQueueSize(jobs, "otherhost", "raw");
    // Per job: the record, ten NULs, and queue, host, owner, status text and document.
    EXPECT_EQ(needed, DWORD(2 * (sizeof(JOB_INFO_2A) + 10 + 3 + 9) + 5 + 8 + 10 + 3 + 6 + 9));
    std::vector<BYTE> buffer(needed + 16, 0xEE);
    EnumPrintJobs(jobs, "otherhost", "raw", buffer.data(), needed);
    auto* records = reinterpret_cast<JOB_INFO_2A*>(buffer.data());
    EXPECT_STREQ(records[0].pUserName, "alice");
    EXPECT_STREQ(records[0].pStatus, "Printing");
    EXPECT_STREQ(records[1].pDocument, "(standard");
    EXPECT_STREQ(records[1].pStatus, "Queued");
    EXPECT_STREQ(records[1].pMachineName, "otherhost");
    EXPECT_STREQ(records[1].pDriverName, "");
    // The strings end exactly at the buffer's end: nothing written past it.
    EXPECT_EQ(buffer[needed], 0xEE);
    EXPECT_EQ(reinterpret_cast<BYTE*>(records[0].pPrinterName) + 4, buffer.data() + needed);
}

} // namespace
