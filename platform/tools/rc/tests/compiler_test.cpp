// The resource compiler on scripts given as text: what it refuses (with the file and line
// and, as a tool, a failure exit status) and the binary forms that the test library does
// not already cover.
#include "script_parser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>

namespace {

using kvt::rc::compile_script;
using kvt::rc::CompileError;
using kvt::rc::CompileOptions;

// Only main_file is set: the include list stays empty and the language stays 0x0409, which the
// string block test relies on. The default name is the one that the locations in error_cases begin
// with.
CompileOptions options_for(const std::string& main_file = "test.rc") {
    CompileOptions options;
    options.main_file = main_file;
    return options;
}

// One faulty script and the error expected for it. The location must open the message, while the
// message text may stand anywhere in it.
struct ErrorCase {
    const char* name;
    const char* script;
    const char* location; // "file:line"
    const char* message;  // a part of the message
};

const ErrorCase error_cases[] = {
    {"unterminated string", "STRINGTABLE\nBEGIN\n  1, \"abc\nEND\n", "test.rc:3",
     "unterminated string"},
    {"unknown statement", "1 RCDATA { 1 }\nFOO BAR BAZ\n", "test.rc:2", "unknown statement"},
    {"unknown statement without a type", "1 RCDATA { 1 }\n\nHELLO \"x\"\n", "test.rc:3",
     "unknown statement"},
    {"missing END of a string table", "STRINGTABLE\nBEGIN\n  1 \"a\"\n", "test.rc:3",
     "missing END"},
    {"missing END of a dialog", "1 DIALOG 0, 0, 10, 10\nBEGIN\n  LTEXT \"a\", 1, 0, 0, 1, 1\n",
     "test.rc:3", "missing END"},
    {"END without a block", "1 RCDATA { 1 }\nEND\n", "test.rc:2", "unexpected"},
    {"undefined style name", "1 DIALOG 0, 0, 10, 10\nSTYLE WS_POPUP | WS_BOGUS\nBEGIN\nEND\n",
     "test.rc:2", "undefined symbol 'WS_BOGUS'"},
    {"unknown control", "1 DIALOG 0, 0, 10, 10\nBEGIN\n  SLIDER \"a\", 1, 0, 0, 1, 1\nEND\n",
     "test.rc:3", "unknown control statement 'SLIDER'"},
    {"missing comma in a control",
     "1 DIALOG 0, 0, 10, 10\nBEGIN\n  PUSHBUTTON \"a\" 1, 0, 0, 1, 1\nEND\n", "test.rc:3",
     "expected ','"},
    {"duplicate string id",
     "STRINGTABLE\nBEGIN\n 7 \"a\"\nEND\nSTRINGTABLE\nBEGIN\n 7 \"b\"\nEND\n", "test.rc:7",
     "duplicate string id 7"},
    {"duplicate resource", "5 RCDATA { 1 }\n5 RCDATA { 2 }\n", "test.rc:2", "duplicate resource"},
    {"text that is not UTF-8", "STRINGTABLE\nBEGIN\n 1 \"\xff\xfe\"\nEND\n", "test.rc:3", "UTF-8"},
    {"missing icon file", "1 ICON \"no-such.ico\"\n", "test.rc:1", "file not found"},
    {"number too large", "1 RCDATA { 99999999999 }\n", "test.rc:1", "too large"},
    {"resource id out of range", "70000 RCDATA { 1 }\n", "test.rc:1", "out of range"},
    {"caret key as a virtual key", "1 ACCELERATORS\nBEGIN\n \"^C\", 1, VIRTKEY\nEND\n", "test.rc:3",
     "VIRTKEY"},
    {"division by zero", "1 RCDATA { 4 / (2 - 2) }\n", "test.rc:1", "division by zero"},
    {"unterminated comment", "/* open\n1 RCDATA { 1 }\n", "test.rc:1", "unterminated comment"},
    {"line markers name the script's own lines", "# 40 \"dialogs.rc\"\n1 DIALOG 0, 0, 1\n",
     "dialogs.rc:40", "expected ','"},
};

class CompilerErrors : public ::testing::TestWithParam<ErrorCase> {};

// FAIL returns from the test rather than throwing, so the handler below sees only what
// compile_script throws.
TEST_P(CompilerErrors, NameTheFileAndLine) {
    const ErrorCase& c = GetParam();
    try {
        compile_script(c.script, options_for());
        FAIL() << "compiled without an error";
    } catch (const CompileError& e) {
        std::string message = e.what();
        // Searching backwards from position 0 can match only at the very start, so the message has
        // to begin with, for instance, "test.rc:3: error: ".
        EXPECT_EQ(message.rfind(std::string(c.location) + ": error: ", 0), 0u) << message;
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
}

// GoogleTest takes only letters, digits and underscores in these names, so "missing END of a
// dialog" becomes missing_END_of_a_dialog. Two cases whose names differ only in punctuation would
// end up with the same name, which GoogleTest refuses.
INSTANTIATE_TEST_SUITE_P(Table, CompilerErrors, ::testing::ValuesIn(error_cases),
                         [](const auto& info) {
                             std::string name;
                             for (char c : std::string(info.param.name))
                                 name += std::isalnum(uint8_t(c)) ? c : '_';
                             return name;
                         });

// Runs the tool itself and returns its exit status and what it wrote to stderr.
std::pair<int, std::string> run_tool(const std::string& script) {
    namespace fs = std::filesystem;
    // The process id keeps test programs running at the same time apart. Calls within one process
    // share the directory, so each call removes it before it returns.
    fs::path dir = fs::temp_directory_path() / ("kvtrc-test-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path input = dir / "broken.rc";
    // The temporary stream is flushed and closed at the end of this statement, so the script is
    // complete on disk before the tool starts.
    std::ofstream(input) << script;
    // popen reads only standard output; the redirection at the end brings the error messages into
    // the same pipe.
    std::string command = std::string(KVTRC_PATH) + " -o " + (dir / "out.cpp").string() + " " +
                          input.string() + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    // The pipe is drained to its end before pclose waits for the tool, so a long output cannot
    // block it. The chunks have no terminator, hence the append by length.
    char buffer[256];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    int status = ::pclose(pipe);
    // This has to be looked up before the directory is removed.
    bool wrote_output = fs::exists(dir / "out.cpp");
    fs::remove_all(dir);
    EXPECT_FALSE(wrote_output && status != 0) << "a failed compilation left an output file";
    // pclose gives a wait status, not an exit code. A tool killed by a signal yields -1, so it too
    // counts as a failure for the callers.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST(CompilerTool, FailsWithTheLineOfTheFault) {
    auto [status, output] = run_tool("STRINGTABLE\nBEGIN\n  1 \"fine\"\n  2 \"broken\nEND\n");
    EXPECT_NE(status, 0);
    EXPECT_NE(output.find("broken.rc:4: error: unterminated string"), std::string::npos) << output;
}

TEST(CompilerTool, SucceedsOnAGoodScript) {
    auto [status, output] = run_tool("1 RCDATA { 1 }\n");
    EXPECT_EQ(status, 0) << output;
}

// Text that a header brings in is skipped; the script around it is read.
TEST(CompilerInput, SkipsHeaderDeclarations) {
    auto result = compile_script("# 1 \"ids.h\" 1\nextern int f(void);\n# 2 \"main.rc\" 2\n"
                                 "1 RCDATA { 7 }\n",
                                 options_for("main.rc"));
    ASSERT_EQ(result.resources.size(), 1u);
    // A plain number becomes a 16-bit little-endian word.
    EXPECT_EQ(result.resources[0].data, (std::vector<uint8_t>{7, 0}));
}

TEST(CompilerInput, EvaluatesExpressionsAsC) {
    auto result = compile_script("1 RCDATA { (2 + 3) * 4 | 0x100, ~0 & 0xF0, 010, -1 - 1, "
                                 "(DWORD)0x7L, NOT 0xFFFE }\n",
                                 options_for());
    ASSERT_EQ(result.resources.size(), 1u);
    // In order: 20 | 0x100 is 0x114; ~0 & 0xF0 is 0xF0; 010 is octal, so 8; -1 - 1 is -2, stored
    // as FE FF; the long 7 takes four bytes; NOT 0xFFFE leaves 1 in its low word.
    EXPECT_EQ(result.resources[0].data,
              (std::vector<uint8_t>{0x14, 0x01, 0xF0, 0, 8, 0, 0xFE, 0xFF, 7, 0, 0, 0, 1, 0}));
}

// Strings of one language share 16-string blocks across tables; other languages get
// blocks of their own.
TEST(CompilerStrings, BlocksOfSixteenPerLanguage) {
    // The higher id comes first and in a table of its own, so the block must be ordered by id and
    // not by appearance. LANGUAGE 7, 1 makes language 0x0407.
    auto result = compile_script("STRINGTABLE { 17 \"b\" }\nSTRINGTABLE { 16 \"a\" }\n"
                                 "LANGUAGE 7, 1\nSTRINGTABLE { 16 \"x\" }\n",
                                 options_for());
    ASSERT_EQ(result.resources.size(), 2u);
    for (const auto& r : result.resources) {
        EXPECT_EQ(r.type.ordinal, 6);
        // A block's name is (id >> 4) + 1, so 16 and 17 both fall into block 2.
        EXPECT_EQ(r.name.ordinal, 2); // ids 16..31
        // Each of the 16 slots has a length word, 32 bytes together, and each character adds two:
        // "a" and "b" give 36 bytes, "x" alone gives 34.
        ASSERT_EQ(r.data.size(), r.language == 0x0409 ? 16u * 2 + 4 : 16u * 2 + 2);
    }
    // The order in which the two languages come out is left open.
    const auto& english =
        result.resources[0].language == 0x0409 ? result.resources[0] : result.resources[1];
    EXPECT_EQ(english.data[0], 1); // "a": one unit
    EXPECT_EQ(english.data[2], 'a');
    EXPECT_EQ(english.data[4], 1); // "b"
    EXPECT_EQ(english.data[6], 'b');
    EXPECT_EQ(english.data[8], 0); // id 18: no string
}

} // namespace
