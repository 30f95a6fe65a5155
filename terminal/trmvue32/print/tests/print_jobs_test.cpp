// Printing a collected file on the platform's file printer, under the program's abort dialog:
// text pages read back with pdftotext (form feeds, page overflow, overstrikes), raw bytes
// arriving unchanged without the printer-controller-off sequence, a print cancelled in the
// abort dialog leaving no job, a missing printer reported with the file kept, and the session
// held while the printer controller's output is printed raw.
#include "print_files.h"
#include "print_job_hooks.h"
#include "printer_selection.h"

#include "app_state.h"
#include "emu_facade.h"
#include "emu_services.h"
#include "print_settings.h"
#include "session_link.h"
#include "trmlnk.h"

#include "testing/dialog_answer.h"
#include "testing/testing.h"

#include "win/kernel.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace trmvue32;

std::vector<std::string> printed_files() {
    std::vector<std::string> names;
    const std::filesystem::path dir = kvt::testing::root_dir() + "/printed";
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ignored))
        names.push_back(entry.path().string());
    return names;
}

// The pages of a PDF as pdftotext reads them, each a list of its non-empty lines with runs
// of blanks as one.
std::vector<std::vector<std::string>> pdf_pages(const std::string& file) {
    const std::string command = "pdftotext -layout '" + file + "' - 2>&1";
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 512> chunk;
        while (std::size_t n = fread(chunk.data(), 1, chunk.size(), pipe))
            text.append(chunk.data(), n);
        pclose(pipe);
    }
    std::vector<std::vector<std::string>> pages(1);
    std::string line;
    const auto end_line = [&] {
        std::string single;
        for (char c : line)
            if (c != ' ' || (!single.empty() && single.back() != ' ')) single += c;
        while (!single.empty() && single.back() == ' ') single.pop_back();
        if (!single.empty()) pages.back().push_back(single);
        line.clear();
    };
    for (char c : text) {
        if (c == '\n') {
            end_line();
        } else if (c == '\f') {
            end_line();
            pages.emplace_back();
        } else {
            line += c;
        }
    }
    end_line();
    // pdftotext ends the last page with a form feed too.
    if (pages.size() > 1 && pages.back().empty()) pages.pop_back();
    return pages;
}

class PrintJobsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::system("command -v pdftotext >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
        kvt::testing::write_root_file("c/TEMP/.keep", "");
        kvt::testing::set_unanswered_limit(std::chrono::seconds(5));
        kvt::testing::answer_with_button("Telnet Termora", IDOK);
        app().instance = app().resources = GetModuleHandleA(nullptr);
        PrinterSetupDefault();
    }
    void TearDown() override { PrinterSetupFree(); }

    // A collected file in the temporary directory, with its DOS and Linux names.
    std::string collected(const std::string& bytes) {
        std::ofstream(kvt::testing::root_dir() + "/c/TEMP/KVT1.TMP", std::ios::binary) << bytes;
        return "C:\\TEMP\\KVT1.TMP";
    }
    static bool collected_exists() {
        return std::filesystem::exists(kvt::testing::root_dir() + "/c/TEMP/KVT1.TMP");
    }
    bool print_text(const std::string& bytes, TextPageSize page = {}) {
        HDC printer = CreatePrinterDC();
        const bool printed = PrintTextFile(printer, collected(bytes), page, ProgramPrintHooks());
        if (printer != nullptr) DeleteDC(printer);
        return printed;
    }
};

TEST_F(PrintJobsTest, TextPagesEndAtFormFeedsAndAtThePageLength) {
    struct Case {
        const char* name;
        std::string bytes;
        TextPageSize page;
        std::vector<std::vector<std::string>> pages;
    };
    std::string long_text;
    for (int line = 1; line <= 5; ++line) long_text += "line " + std::to_string(line) + "\r\n";
    // Expected pages worked out by hand from the reading rules: a form feed ends the page, a
    // line feed keeps the column, a tab moves 8 columns on from where the column is.
    const std::vector<Case> cases = {
        {"form feed", "first page\r\n\fsecond page\r\n", {}, {{"first page"}, {"second page"}}},
        {"leading form feed", "\fafter it", {}, {{}, {"after it"}}},
        {"page overflow",
         long_text,
         {80, 4},
         {{"line 1", "line 2", "line 3", "line 4"}, {"line 5"}}},
        {"tab and line feed", "ab\tc\ndef\r\n", {}, {{"ab c", "def"}}},
        {"overstrikes", "bold\rbold\r\nunder\r_____\r\n", {}, {{"bold", "under"}}},
    };
    for (const Case& c : cases) {
        for (const std::string& f : printed_files()) std::filesystem::remove(f);
        EXPECT_TRUE(print_text(c.bytes, c.page)) << c.name;
        EXPECT_FALSE(collected_exists()) << c.name;
        const auto files = printed_files();
        ASSERT_EQ(files.size(), 1u) << c.name;
        EXPECT_EQ(pdf_pages(files[0]), c.pages) << c.name;
    }
}

TEST_F(PrintJobsTest, RawPrintSendsTheBytesWithoutThePrinterControllerOff) {
    std::string every_byte;
    for (int b = 0; b < 256; ++b) every_byte += char(b);
    struct Case {
        std::string collected;
        std::string printed;
    };
    const Case cases[] = {
        {every_byte + "\x1b[4i", every_byte},
        {every_byte + "\x9b\x34i", every_byte},
        {"\x1b[4i in the middle\x1b[4", "\x1b[4i in the middle\x1b[4"},
    };
    for (const Case& c : cases) {
        for (const std::string& f : printed_files()) std::filesystem::remove(f);
        HDC printer = CreatePrinterDC();
        ASSERT_NE(printer, nullptr);
        EXPECT_TRUE(PrintRawFile(printer, collected(c.collected), ProgramPrintHooks()));
        DeleteDC(printer);
        EXPECT_FALSE(collected_exists());
        const auto files = printed_files();
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(kvt::testing::read_file(files[0]), c.printed);
    }
}

TEST_F(PrintJobsTest, CancelInTheAbortDialogLeavesNoJob) {
    for (const std::string& f : printed_files()) std::filesystem::remove(f);
    int shown = 0;
    kvt::testing::answer_dialog("Telnet Termora Print", [&](kvt::testing::DialogAnswer& d) {
        ++shown;
        d.press(IDCANCEL);
    });
    std::string many_pages;
    for (int page = 0; page < 50; ++page) many_pages += "page " + std::to_string(page) + "\f";
    EXPECT_FALSE(print_text(many_pages));
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(collected_exists());
    EXPECT_TRUE(printed_files().empty());
    EXPECT_EQ(AbortDialogWindow(), nullptr);

    // The raw print stops sending as well and ends no document.
    HDC printer = CreatePrinterDC();
    ASSERT_NE(printer, nullptr);
    EXPECT_FALSE(
        PrintRawFile(printer, collected(std::string(64 * 1024, 'x')), ProgramPrintHooks()));
    DeleteDC(printer);
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(printed_files().empty());
}

TEST_F(PrintJobsTest, WithoutAPrinterTheFileIsKeptAndTheFailureShown) {
    EXPECT_FALSE(PrintTextFile(nullptr, collected("kept"), {}, ProgramPrintHooks()));
    EXPECT_TRUE(collected_exists());
    EXPECT_FALSE(PrintRawFile(nullptr, collected("kept"), ProgramPrintHooks()));
    EXPECT_TRUE(collected_exists());
    std::vector<std::string> messages;
    for (const auto& d : kvt::testing::shown_dialogs())
        if (d.message_box) messages.push_back(d.message);
    EXPECT_EQ(messages, (std::vector<std::string>{"Could not print", "Could not print"}));
}

// The printer controller's print: a raw one (bypass on) sets the session's hold, which keeps
// the receive feed and a read's completion from going on, for exactly as long as it runs, and
// posts the resume to the notification window at its end; a text one holds nothing.
TEST_F(PrintJobsTest, RawPrintHoldsTheSessionWhileItRuns) {
    class Observer : public PrintHooks {
      public:
        void begin_abortable(HWND owner, HDC dc) override {
            held_during.push_back(app().link->print_hold());
            PrintHooks::begin_abortable(owner, dc);
        }
        std::vector<bool> held_during;
    };
    SwitchSessionLink link([](const std::string&) {});
    app().link = &link;
    app().notify_window =
        CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(app().notify_window, nullptr);
    InstallPrinting();
    Observer observer;
    EmuServices& services = EmuWiredServices();
    services.set_print_hooks(&observer);
    const auto resume_posted = [] {
        MSG msg;
        bool posted = false;
        while (PeekMessageA(&msg, app().notify_window, TRM_READDONE, TRM_READDONE, PM_REMOVE))
            posted |= msg.wParam == 0 && msg.lParam == 0;
        return posted;
    };

    for (const bool bypass : {true, false}) {
        SetBypassPrinter(bypass);
        services.print_capture().PrinterControllerStart();
        ASSERT_TRUE(services.print_capture().continuous_print());
        services.print_capture().PrinterControllerStop();
        ASSERT_EQ(observer.held_during.size(), 1u) << bypass;
        EXPECT_EQ(observer.held_during[0], bypass);
        EXPECT_FALSE(link.print_hold()) << bypass;
        EXPECT_EQ(resume_posted(), bypass);
        observer.held_during.clear();
    }
    EXPECT_EQ(printed_files().size(), 2u);

    services.set_print_hooks(nullptr);
    DestroyWindow(app().notify_window);
    app().notify_window = nullptr;
    app().link = nullptr;
}

} // namespace
