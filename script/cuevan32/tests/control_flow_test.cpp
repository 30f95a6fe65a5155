// Variables, labels and jumps: declarations and their errors, backward and forward GOTO,
// labels found by a search, the one-line IF, and the ways a run ends (label errors, Cancel,
// step mode). Expected texts and line numbers are worked out by hand for each fixture.
#include "script_fixture.h"

namespace cuevan::test {
namespace {

// The body runs before its test, so the loop leaves when #i reaches 100. The last line then
// doubles #i after END, which proves that END lets the run continue.
TEST_F(CuevanScriptTest, LoopOfLabelAndConditionalGoto) {
    ASSERT_EQ(run("DECLARE #i #sum\n"
                  ":top:\n"
                  "#i = #i + 1\n"
                  "#sum = #sum + #i\n"
                  "IF (#i < 100) GOTO :top:\n"
                  "END\n"
                  "#i = #i * 2 ; END does not stop the run\n"),
              0)
        << only_error();
    // The sum 1 + 2 + ... + 100 is 100 * 101 / 2 = 5050.
    EXPECT_EQ(integer("#sum"), 5050);
    EXPECT_EQ(integer("#i"), 200);
}

TEST_F(CuevanScriptTest, ForwardJumpRegistersEveryLabelItPasses) {
    ASSERT_EQ(run("DECLARE #a\n"              // 1
                  "GOTO :far:\n"              // 2
                  ":one:\n"                   // 3
                  "#a = #a + 10\n"            // 4
                  "GOTO :done:\n"             // 5
                  ":two\\066:\n"              // 6: the name is "twoB"
                  "#a = #a + 1\n"             // 7
                  ":far:\n"                   // 8
                  "IF (#a == 0) GOTO :one:\n" // 9: backward, no search needed
                  ":done:\n"),                // 10
              0)
        << only_error();
    EXPECT_EQ(integer("#a"), 10);
    // The size is asserted first because the next lines index the table, and an index past its end
    // would be undefined.
    ASSERT_GE(interpreter.labels().size(), 4u);
    EXPECT_EQ(interpreter.labels()[0].name, "one");
    EXPECT_EQ(interpreter.labels()[0].line_number, 3);
    EXPECT_EQ(interpreter.labels()[1].name, "twoB");
    EXPECT_EQ(interpreter.labels()[2].name, "far");
    EXPECT_EQ(interpreter.labels()[2].line_number, 8);
}

TEST_F(CuevanScriptTest, JumpsAcrossAScriptLargerThanOneReadBlock) {
    std::string filler;
    // The 400 comment lines come to 7090 bytes, and the script holds them twice, so both jumps
    // cross far more text than one line read holds.
    for (int i = 0; i < 400; ++i) filler += "; filler line " + std::to_string(i) + "\n";
    ASSERT_EQ(run("DECLARE #n #back\n"
                  "GOTO :far:\n" +
                  filler +
                  ":near:\n"
                  "#back = #back + 1\n" +
                  filler +
                  ":far:\n"
                  "#n = #n + 1\n"
                  "IF (#n < 3) GOTO :near:\n"),
              0)
        << only_error();
    // The jump to :far: gives #n = 1, and two trips back through :near: give 2 and 3. The
    // condition then fails, so #back has counted two trips.
    EXPECT_EQ(integer("#n"), 3);
    EXPECT_EQ(integer("#back"), 2);
    // Execution passes :far: three times and :near: twice, yet each is kept once.
    ASSERT_EQ(interpreter.labels().size(), 2u);
    // Comment lines count as lines: 2 + 400 + 1 = 403 for :near:, and one statement and 400 more
    // comments later, 403 + 1 + 400 + 1 = 805 for :far:.
    EXPECT_EQ(interpreter.labels()[0].line_number, 403);
    EXPECT_EQ(interpreter.labels()[1].line_number, 805);
}

// The digits after the backslash are decimal, so \066 is character 66, "B", and the jump looks for
// "AB". Escapes must therefore be resolved before names are compared. The skipped assignment would
// have made the result 3 instead of 2.
TEST_F(CuevanScriptTest, LabelWrittenWithEscapesIsReachedForward) {
    ASSERT_EQ(run("DECLARE #a\nGOTO :A\\066:\n#a = 1\n:AB:\n#a = #a + 2\n"), 0) << only_error();
    EXPECT_EQ(integer("#a"), 2);
}

TEST_F(CuevanScriptTest, FalseIfCutsTheRestOfItsLine) {
    ASSERT_EQ(run("DECLARE #a #b\n"
                  "IF (0) GOTO :skip:\n"
                  "IF (0) :hidden:\n"
                  "IF (1) IF (#a == 0) #b = 7\n"
                  "IF (#a) #b = 9\n"
                  ":skip:\n"),
              0)
        << only_error();
    // The nested IF sets 7 because both conditions hold. The next IF tests #a, which is still 0,
    // so the 9 is never stored.
    EXPECT_EQ(integer("#b"), 7);
    ASSERT_EQ(interpreter.labels().size(), 1u) << "a label on a false IF's line is not defined";
    EXPECT_EQ(interpreter.labels()[0].name, "skip");
}

TEST_F(CuevanScriptTest, FalseIfThatFillsAWholeLineReadPart) {
    // The IF's closing parenthesis is the 256th byte, so the line feed that replaces the rest
    // of the part goes just past it; what follows is a line of its own and runs.
    std::string head = "IF (0" + std::string(250, ' ') + ")";
    // Five characters, 250 blanks and the parenthesis make 256. One blank more or less would move
    // the part's end away from the parenthesis, and the test would no longer reach this edge.
    ASSERT_EQ(head.size(), 256u);
    ASSERT_EQ(run("DECLARE #a\n" + head + "#a = 1\n#a = #a + 2\n"), 0) << only_error();
    // A zero result alone is not enough here, since a run can show a box for an invalid character
    // and still return 0.
    EXPECT_TRUE(host.errors.empty());
    // Both assignments must run: 1 + 2 = 3. If the false IF also swallowed the first one, the
    // result would be 2.
    EXPECT_EQ(integer("#a"), 3);
}

TEST_F(CuevanScriptTest, LabelErrorsEndTheRun) {
    EXPECT_EQ(run("DECLARE #a\nGOTO :missing:\n#a = 1\n:Missing:\n#a = 2\n"), 1);
    EXPECT_EQ(only_error(), "Undefined Label - missing|Line Number = 2|GOTO :missing:");
    EXPECT_EQ(integer("#a"), 0) << "labels compare with their case";

    host.errors.clear();
    // Here no search takes place. The second :twice: is met by plain execution, so the assignment
    // between the two labels has already run.
    EXPECT_EQ(run("DECLARE #a\n:twice:\n#a = 1\n:twice:\n#a = 2\n"), 1);
    EXPECT_EQ(only_error(), "Duplicate LABEL Names Found In Script!");
    EXPECT_EQ(integer("#a"), 1);

    host.errors.clear();
    // The repeated :y: lies between the GOTO and its target, so the search fails before it gets to
    // :x:.
    EXPECT_EQ(run("DECLARE #a\nGOTO :x:\n:y:\n:y:\n:x:\n#a = 2\n"), 1);
    EXPECT_EQ(only_error(), "Duplicate LABEL Names Found In Script!") << "found by the search";
}

struct DeclarationCase {
    const char* script;
    // Only the first line of the box; the line number and script line after it are not compared.
    const char* message;
};

TEST_F(CuevanScriptTest, DeclarationAndReferenceErrors) {
    // The cases show that names ignore case (#A repeats #a), that a 4-byte array takes indexes 0
    // to 3, and that index 0 of an empty string is already out of range.
    const DeclarationCase cases[] = {
        {"DECLARE #a\nDECLARE #A\n", "Integer variable already declared"},
        {"DECLARE $a $a\n", "String variable already declared"},
        {"DECLARE %a[4] %a[2]\n", "Byte variable already declared"},
        {"#a = 1\n", "Undefined integer variable"},
        {"$a = \"x\"\n", "Undefined string variable"},
        {"%a[0] = 1\n", "Undefined byte variable"},
        {"DECLARE %a[4]\n%a[4] = 1\n", "Out of range index or value"},
        {"DECLARE $a #b\n#b = $a[0]\n", "Out of range index or value"},
    };
    for (const auto& c : cases) {
        host.errors.clear();
        EXPECT_EQ(run(c.script), 1) << c.script;
        ASSERT_EQ(host.errors.size(), 1u) << c.script;
        // Without a line feed, find returns npos and substr keeps the whole text, so a one-line
        // box would compare correctly too.
        EXPECT_EQ(host.errors[0].substr(0, host.errors[0].find('\n')), c.message) << c.script;
    }
}

// The three variables share the name x and differ only in the leading sign, which is part of the
// name.
TEST_F(CuevanScriptTest, VariablesByTypeAndElements) {
    ASSERT_EQ(run("DECLARE #x $x %x[4]\n"
                  "#x = 300\n"
                  "$x = \"abc\"\n"
                  "%x[1] = #x\n"
                  "$x[0] = 'z'\n"
                  "#x = %x[1] + $x[0]\n"),
              0)
        << only_error();
    // Storing 300 in a byte element leaves 300 - 256 = 44.
    EXPECT_EQ(integer("#x"), 44 + 'z') << "an element keeps the low 8 bits";
    EXPECT_EQ(text("$x"), "zbc");
    EXPECT_EQ(interpreter.find_variable("%x")->bytes, (std::vector<std::uint8_t>{0, 44, 0, 0}));
}

TEST_F(CuevanScriptTest, CancelEndsAnEndlessLoop) {
    // The loop never ends by itself, so the stop has to come from inside the run. This works only
    // while the interpreter keeps pumping messages between lines; otherwise the test would hang.
    host.on_pump = [this](RecordingHost& h) {
        if (h.pumps == 5000) control.stop_requested = true;
    };
    // A cancelled run returns 0 like a finished one and shows no box.
    EXPECT_EQ(run(":spin:\nGOTO :spin:\n"), 0);
    EXPECT_TRUE(host.errors.empty());
    EXPECT_EQ(host.statuses.back(), "Idle");
}

TEST_F(CuevanScriptTest, StepModeHoldsEachLineUntilStepIsPressed) {
    // The script has four lines, one of them blank, so three holds are expected. The count gets
    // there only if step_pressed is false again at each new hold.
    int held = 0;
    host.on_pump = [&](RecordingHost& h) {
        if (h.pumps == 1) control.step_mode = true; // Step pressed before the first line
        if (!h.statuses.empty() && h.statuses.back() == "Press The Step Button" &&
            !control.step_pressed) {
            ++held;
            control.step_pressed = true;
        }
    };
    ASSERT_EQ(run("DECLARE #a\n\n#a = 1\n#a = 2\n"), 0);
    EXPECT_EQ(held, 3) << "every non-blank line waits for its own Step";
    EXPECT_EQ(integer("#a"), 2);
}

} // namespace
} // namespace cuevan::test
