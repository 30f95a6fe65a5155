// The spooler and printer DCs against the default file printer: what reaches its directory,
// what never does, and the errors on the way.
#include "testing/testing.h"
#include "win/kernel.h"
#include "win/spool.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <dirent.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Hidden spool files are listed too, so an empty result means that a job left neither output nor a
// partial file. A missing directory also counts as empty.
std::vector<std::string> printed_files() {
    std::vector<std::string> names;
    std::string dir = kvt::testing::root_dir() + "/printed";
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(dir + "/" + e->d_name);
        closedir(d);
    }
    return names;
}

// SetUp opens one printer handle that start() and write() share. A test that closes it must set
// printer to null, or TearDown closes it a second time.
class Spooler : public ::testing::Test {
  protected:
    void SetUp() override {
        char name[] = "Default Printer";
        ASSERT_TRUE(OpenPrinterA(name, &printer, nullptr));
    }
    void TearDown() override {
        if (printer) ClosePrinter(printer);
    }
    // Returns the job number, or 0 on failure. With no output file given, the spooler picks the
    // name in its own directory; "RAW" asks for the bytes to be passed on unchanged.
    DWORD start(const char* document) {
        DOC_INFO_1A info{const_cast<LPSTR>(document), nullptr, const_cast<LPSTR>("RAW")};
        return StartDocPrinterA(printer, 1, reinterpret_cast<LPBYTE>(&info));
    }
    // A short write counts as a failure, even when the call itself reports success.
    bool write(std::string_view bytes) {
        DWORD written = 0;
        return WritePrinter(printer, const_cast<char*>(bytes.data()), DWORD(bytes.size()),
                            &written) &&
               written == bytes.size();
    }
    HANDLE printer = nullptr;
};

TEST_F(Spooler, RawJobArrivesByteExactOnlyAtItsEnd) {
    // The explicit length keeps the bytes after the embedded zero; without it the string would
    // stop after six characters. Carriage return, 0x04 and 0xFF would show up any text conversion
    // on the way.
    std::string bytes("%!PS\r\n\0\x04\xff binary", 16);
    ASSERT_GT(start("Report 1"), 0u);
    ASSERT_TRUE(StartPagePrinter(printer));
    ASSERT_TRUE(write(bytes));
    // Until the document ends only a hidden spool file exists.
    for (const auto& f : printed_files()) EXPECT_NE(f.find("/.~"), std::string::npos) << f;
    ASSERT_TRUE(EndPagePrinter(printer));
    ASSERT_TRUE(EndDocPrinter(printer));
    auto files = printed_files();
    // One file in all means the hidden spool file no longer stands beside the finished one.
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(kvt::testing::read_file(files[0]), bytes);
    // The document name becomes part of the file name, with its space turned into an underscore.
    EXPECT_NE(files[0].find("Report_1"), std::string::npos);
}

TEST_F(Spooler, AbortedAndCancelledJobsLeaveNothing) {
    ASSERT_GT(start("aborted"), 0u);
    ASSERT_TRUE(write("half a job"));
    ASSERT_TRUE(AbortPrinter(printer));
    EXPECT_TRUE(printed_files().empty());

    DWORD job = start("cancelled");
    ASSERT_GT(job, 0u);
    ASSERT_TRUE(write("part"));
    // Level 0 with a null buffer carries only the command and changes no job settings.
    ASSERT_TRUE(SetJobA(printer, job, 0, nullptr, JOB_CONTROL_CANCEL));
    // The handle outlives its cancelled job, so the error names the cancellation and not a bad
    // handle. The start("closed") further down shows that the same handle can then take a new
    // document.
    EXPECT_FALSE(write("more"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PRINT_CANCELLED));
    EXPECT_FALSE(EndDocPrinter(printer));
    EXPECT_TRUE(printed_files().empty());

    // A handle closed in the middle of a document abandons it.
    ASSERT_GT(start("closed"), 0u);
    ASSERT_TRUE(write("part"));
    ASSERT_TRUE(ClosePrinter(printer));
    EXPECT_FALSE(write("more"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    // The handle is already closed, so TearDown must not see it.
    printer = nullptr;
    EXPECT_TRUE(printed_files().empty());
}

// lstat reports on a link itself and not on its target, so a link left in place of a job file
// would not pass for a private file. A missing path gives 0, which matches none of the expected
// modes.
unsigned mode_of(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? unsigned(st.st_mode & 0777) : 0;
}

// Another user who could write beside the output would plant links where a job file is
// about to be made; even under an open umask the job is the user's own.
TEST_F(Spooler, JobFilesAreFreshAndPrivate) {
    std::string dir = kvt::testing::root_dir() + "/printed";
    std::string victim = kvt::testing::root_dir() + "/victim.txt";
    kvt::testing::write_root_file("victim.txt", "keep me");
    // The directory goes away after SetUp has opened the printer, so starting the job has to
    // create it.
    std::filesystem::remove_all(dir);
    // With a zero umask the system strips no permission bits, so the modes 0700 and 0600 checked
    // below can only come from the spooler's own request.
    mode_t old_umask = ::umask(0);
    ASSERT_GT(start("first"), 0u);
    ASSERT_TRUE(EndDocPrinter(printer));
    EXPECT_EQ(mode_of(dir), 0700u) << "a missing spool directory is made, private";
    // These names follow the pattern of this process's hidden spool files for job numbers 1 to 64.
    // The loop tests something only while the next job's name falls among them, so it has to
    // follow any change in that naming or numbering.
    for (int job = 1; job <= 64; ++job)
        ::symlink(victim.c_str(), (dir + "/.~kvtjob-" + std::to_string(::getpid()) + "-" +
                                   std::to_string(job) + ".part")
                                      .c_str());
    ASSERT_GT(start("planted"), 0u);
    ASSERT_TRUE(write("the job"));
    ASSERT_TRUE(EndDocPrinter(printer));
    // An explicit output file bypasses the printer's directory: "C:\job.prn" is found at c/job.prn
    // under the test root.
    DOC_INFO_1A to_file{const_cast<LPSTR>("to a file"), const_cast<LPSTR>("C:\\job.prn"),
                        const_cast<LPSTR>("RAW")};
    ASSERT_GT(StartDocPrinterA(printer, 1, reinterpret_cast<LPBYTE>(&to_file)), 0u)
        << GetLastError();
    ASSERT_TRUE(write("to a file"));
    ASSERT_TRUE(EndDocPrinter(printer));
    ::umask(old_umask);

    // Unchanged text here proves that no job wrote through one of the links.
    EXPECT_EQ(kvt::testing::read_file(victim), "keep me");
    // The directory may still hold links and other output, so the job is found by its document
    // name and not by a file count.
    std::string printed;
    for (const auto& f : printed_files())
        if (f.find("planted") != std::string::npos) printed = f;
    EXPECT_EQ(kvt::testing::read_file(printed), "the job");
    EXPECT_EQ(mode_of(printed), 0600u);
    std::string exact = kvt::testing::root_dir() + "/c/job.prn";
    EXPECT_EQ(kvt::testing::read_file(exact), "to a file");
    EXPECT_EQ(mode_of(exact), 0600u);
    // Other tests expect one file or none in this directory. unlink removes a link itself and
    // leaves its target alone.
    for (const auto& f : printed_files()) ::unlink(f.c_str());
}

TEST_F(Spooler, CallsOutOfOrderFailWithTheirErrors) {
    // Opening a printer starts no document, so writing and ending both fail until StartDocPrinterA
    // has succeeded.
    EXPECT_FALSE(write("x"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SPL_NO_STARTDOC));
    EXPECT_FALSE(EndDocPrinter(printer));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SPL_NO_STARTDOC));
    // A refused datatype must not leave a document open: the start("twice") that follows has to
    // succeed on the same handle.
    DOC_INFO_1A emf{const_cast<LPSTR>("d"), nullptr, const_cast<LPSTR>("NT EMF 1.008")};
    EXPECT_EQ(StartDocPrinterA(printer, 1, reinterpret_cast<LPBYTE>(&emf)), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATATYPE));
    ASSERT_GT(start("twice"), 0u);
    // One handle carries one document at a time. The first stays open here and is dropped when
    // TearDown closes the handle.
    EXPECT_EQ(start("twice"), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PRINTER_STATE));

    HANDLE other = nullptr;
    char missing[] = "No Such Printer";
    EXPECT_FALSE(OpenPrinterA(missing, &other, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PRINTER_NAME));
}

TEST_F(Spooler, JobsAndPrintersAreListed) {
    DWORD job = start("listed");
    ASSERT_GT(job, 0u);
    DWORD needed = 0, count = 0;
    // The first call offers no room and only learns the size. It fails with
    // ERROR_INSUFFICIENT_BUFFER but still sets needed, which sizes the buffer for the second call.
    EXPECT_FALSE(EnumJobsA(printer, 0, 10, 1, nullptr, 0, &needed, &count));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(EnumJobsA(printer, 0, 10, 1, buffer.data(), needed, &needed, &count));
    ASSERT_EQ(count, 1u);
    // The records and the strings they point to are read out of buffer, so info is of use only
    // while buffer stays alive and unchanged.
    auto* info = reinterpret_cast<JOB_INFO_1A*>(buffer.data());
    EXPECT_EQ(info->JobId, job);
    EXPECT_STREQ(info->pDocument, "listed");
    // A job number that is not in the queue counts as a bad parameter, even with a buffer that is
    // large enough.
    EXPECT_FALSE(GetJobA(printer, job + 100, 1, buffer.data(), needed, &needed));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

    for (DWORD level : {1u, 2u, 4u, 5u}) {
        // The result is ignored on purpose: this call is made only to learn needed for the level
        // at hand.
        EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, level, nullptr, 0, &needed, &count);
        std::vector<BYTE> list(needed);
        ASSERT_TRUE(
            EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, level, list.data(), needed, &needed, &count))
            << level;
        // A fresh root's file printer, then a printer on each port.
        ASSERT_EQ(count, 4u);
        // Each level has its own record layout, so the first name must be read through the
        // matching type. Level 5 is the fallback, so a level added to the loop needs its own
        // branch.
        LPSTR name = level == 1   ? reinterpret_cast<PRINTER_INFO_1A*>(list.data())->pName
                     : level == 2 ? reinterpret_cast<PRINTER_INFO_2A*>(list.data())->pPrinterName
                     : level == 4 ? reinterpret_cast<PRINTER_INFO_4A*>(list.data())->pPrinterName
                                  : reinterpret_cast<PRINTER_INFO_5A*>(list.data())->pPrinterName;
        EXPECT_STREQ(name, "Default Printer") << level;
        if (level == 5) {
            // Entry 0 is the file printer, so entry 2 is the second of the port printers.
            EXPECT_STREQ(reinterpret_cast<PRINTER_INFO_5A*>(list.data())[2].pPortName, "LPT2:");
        }
    }
    EXPECT_FALSE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 3, nullptr, 0, &needed, &count));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_LEVEL));
}

TEST(PrinterList, WinIniFollowsThePlatformPrinters) {
    char name[64] = {};
    DWORD size = sizeof name;
    ASSERT_TRUE(GetDefaultPrinterA(name, &size));
    EXPECT_STREQ(name, "Default Printer");
    char device[128] = {};
    // The device entry reads printer, driver, port. The devices section is keyed by printer name,
    // so its value holds only driver and port. Programs that read win.ini must find the same
    // default that GetDefaultPrinterA reports.
    GetProfileStringA("windows", "device", "", device, sizeof device);
    EXPECT_STREQ(device, "Default Printer,winspool,file:printed");
    GetProfileStringA("devices", "Default Printer", "", device, sizeof device);
    EXPECT_STREQ(device, "winspool,file:printed");
}

// SetUp creates only the DC; each test starts its own document. A test that deletes the DC must
// set dc to null for TearDown.
class PrinterDc : public ::testing::Test {
  protected:
    void SetUp() override {
        dc = CreateDCA("winspool", "Default Printer", nullptr, nullptr);
        ASSERT_NE(dc, nullptr);
    }
    void TearDown() override {
        if (dc) DeleteDC(dc);
    }
    int start(const char* name) {
        DOCINFOA info{sizeof(DOCINFOA), name, nullptr, nullptr, 0};
        return StartDocA(dc, &info);
    }
    HDC dc = nullptr;
};

TEST_F(PrinterDc, DrawnPageBecomesAPdfWithItsText) {
    EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 300);
    // Letter paper is 8.5 inches wide, and 8.5 * 300 gives 2550 dots.
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), 2550); // letter
    // The printable width is the sheet less the same margin on both sides.
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES),
              GetDeviceCaps(dc, PHYSICALWIDTH) - 2 * GetDeviceCaps(dc, PHYSICALOFFSETX));
    ASSERT_GT(start("Drawn"), 0);
    ASSERT_GT(StartPage(dc), 0);
    // A negative height asks for the character height: 50 dots at 300 dpi is 12 points.
    HFONT font = CreateFontA(-50, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    HGDIOBJ old = SelectObject(dc, font);
    const char text[] = "Quarterly figures";
    ASSERT_TRUE(TextOutA(dc, 100, 100, text, int(sizeof text - 1)));
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(StartPage(dc), 0);
    // The font is still selected, so the second page needs no new SelectObject.
    ASSERT_TRUE(TextOutA(dc, 100, 100, "Second page", 11));
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    SelectObject(dc, old);
    DeleteObject(font);

    auto files = printed_files();
    ASSERT_EQ(files.size(), 1u);
    ASSERT_NE(files[0].find(".pdf"), std::string::npos);
    EXPECT_EQ(kvt::testing::read_file(files[0]).substr(0, 5), "%PDF-");
    // The dash sends the text to standard output, and 2>&1 adds the tool's own errors, so a failed
    // extraction shows up in the test's message.
    std::string command = "pdftotext -layout '" + files[0] + "' - 2>&1";
    std::string extracted;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 512> chunk;
        while (size_t n = fread(chunk.data(), 1, chunk.size(), pipe))
            extracted.append(chunk.data(), n);
        pclose(pipe);
    }
    EXPECT_NE(extracted.find("Quarterly figures"), std::string::npos) << extracted;
    EXPECT_NE(extracted.find("Second page"), std::string::npos) << extracted;
    EXPECT_NE(extracted.find('\f'), std::string::npos) << "two pages";
}

TEST_F(PrinterDc, PassThroughMakesTheJobRawBytes) {
    // QUERYESCSUPPORT takes the number of another escape as its input and answers whether the DC
    // supports it; 4242 stands for an unsupported one.
    int query = PASSTHROUGH;
    EXPECT_EQ(Escape(dc, QUERYESCSUPPORT, sizeof query, reinterpret_cast<LPCSTR>(&query), nullptr),
              1);
    query = 4242;
    EXPECT_EQ(Escape(dc, QUERYESCSUPPORT, sizeof query, reinterpret_cast<LPCSTR>(&query), nullptr),
              0);
    ASSERT_GT(start("Raw"), 0);
    // A passthrough block starts with a 16-bit count, low byte first: 5, 0 announces the five
    // bytes after it. The zero among them shows that the count, and not a terminator, sets the
    // length.
    const char block[] = {5, 0, 'a', '\0', 'b', '\x04', '\n'};
    EXPECT_GT(Escape(dc, PASSTHROUGH, sizeof block, block, nullptr), 0);
    const char ps[] = {2, 0, 'P', 'S'};
    EXPECT_GT(ExtEscape(dc, POSTSCRIPT_PASSTHROUGH, sizeof ps, ps, 0, nullptr), 0);
    // A count beyond the block is refused, not read past its end.
    const char lying[] = {100, 0, 'x'};
    // The block is three bytes long, a count of 100 and a single byte of data. That byte must not
    // appear in the output checked below.
    EXPECT_EQ(Escape(dc, PASSTHROUGH, sizeof lying, lying, nullptr), SP_ERROR);
    ASSERT_GT(EndDoc(dc), 0);
    auto files = printed_files();
    ASSERT_EQ(files.size(), 1u);
    // The file is the five bytes and the two of the second block, without their counts and without
    // any PDF around them. The length of 7 is given because of the zero inside.
    EXPECT_EQ(kvt::testing::read_file(files[0]), std::string("a\0b\x04\nPS", 7));
}

// The callback receives no pointer to test data, so it counts in a global. Nothing resets it, so
// the count of 2 expected below holds for one run per process.
int abort_calls = 0;
BOOL CALLBACK stop_at_second_call(HDC, int) {
    // A zero result asks for the job to stop: the first call compares 1 < 2 and goes on, the
    // second 2 < 2 and stops.
    return ++abort_calls < 2;
}

TEST_F(PrinterDc, AbortProcedureStopsTheJob) {
    ASSERT_EQ(SetAbortProc(dc, stop_at_second_call), 1);
    ASSERT_GT(start("Stopped"), 0);
    ASSERT_GT(StartPage(dc), 0);
    EXPECT_GT(EndPage(dc), 0);
    ASSERT_GT(StartPage(dc), 0);
    // Each EndPage asks the procedure once, so the first page passes and the second stops the job.
    // EndDoc then has no job left to finish, and the first page's output is dropped as well.
    EXPECT_EQ(EndPage(dc), SP_APPABORT);
    EXPECT_EQ(abort_calls, 2);
    EXPECT_EQ(EndDoc(dc), SP_ERROR);
    EXPECT_TRUE(printed_files().empty());
}

TEST_F(PrinterDc, DeletingTheDcMidDocumentLeavesNothing) {
    ASSERT_GT(start("Dropped"), 0);
    ASSERT_GT(StartPage(dc), 0);
    DeleteDC(dc);
    // Cleared so that TearDown does not delete the DC again.
    dc = nullptr;
    EXPECT_TRUE(printed_files().empty());
    EXPECT_EQ(CreateDCA("winspool", "Missing Printer", nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PRINTER_NAME));
}

TEST(PrinterDevmode, PaperAndOrientationShapeThePage) {
    DEVMODEA dm{};
    dm.dmSize = sizeof dm;
    // dmFields says which members count; a paper size or orientation set without its flag would
    // not take part.
    dm.dmFields = DM_PAPERSIZE | DM_ORIENTATION;
    dm.dmPaperSize = DMPAPER_A4;
    dm.dmOrientation = DMORIENT_LANDSCAPE;
    HDC dc = CreateICA("winspool", "Default Printer", nullptr, &dm);
    ASSERT_NE(dc, nullptr);
    // Landscape puts the long side across: 297 mm at 300 dpi is 3507.87 dots and 210 mm is 2480.3.
    // Both expected values are cut down to whole dots, not rounded.
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), 3507);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALHEIGHT), 2480);
    DOCINFOA info{sizeof(DOCINFOA), "ic", nullptr, nullptr, 0};
    EXPECT_EQ(StartDocA(dc, &info), SP_ERROR); // an information context prints nothing
    DeleteDC(dc);
}

} // namespace
