// The ONINIT/ONEXIT interpreter against real answer and INI files in the test's root, and
// the answer-file helpers. Expected results follow the command table worked by hand.
#include "screens/screen_rules.h"

#include "testing/testing.h"

#include <gtest/gtest.h>

using namespace regwiz;

namespace {

// The answer file, flow, stack and services last for a whole test, so a second run sees what the
// first one left behind. Rule variables are not kept here; they belong to a single run.
struct RulesFixture : ::testing::Test {
    WizardDirectories dirs{"C:\\WIZ\\", "C:\\WIZ", "C:\\PROG"};
    IniFile answers{"C:\\WIZ\\MARLDLG.DAT"};
    FlowState flow;
    std::vector<std::string> stack;
    RuleServices services;

    void SetUp() override {
        kvt::testing::write_root_file("c/WIZ/MARLDLG.DAT",
                                      "[Defaults]\r\nExitcode=10\r\nName=Ann\r\n");
        // The file's content does not matter: it makes C:\PROG exist, so that a rule can write an
        // INI file there.
        kvt::testing::write_root_file("c/PROG/keep.txt", "");
    }

    // Returns nothing when the list ran to its end and the error when a rule stopped it, which is
    // why a test of good rules reads EXPECT_FALSE(run(...)). The rules are parsed from memory;
    // RULES.FRM is just the name that errors quote.
    std::optional<WizardError> run(const std::string& rules, RuleList list = RuleList::on_exit) {
        auto text = ProfileText::parse("C:\\WIZ\\RULES.FRM", rules);
        EXPECT_TRUE(text) << text.error().describe();
        screen = std::move(text.value());
        RuleContext context{screen, answers, dirs, flow, stack, services};
        return run_rules(list, context);
    }
    std::string answer(const char* section, const char* key) const {
        return answers.read(section, key);
    }

    ProfileText screen;
};

} // namespace

TEST_F(RulesFixture, ConditionsAndFlowCommands) {
    // The third field is the condition: 10 asks for that value, @ for a value that is present, and
    // * holds without looking, so x,y need not exist. Missing has no value, so Item3 does not fire
    // and the screen stays Help.
    EXPECT_FALSE(run(
        "[ONEXIT]\nItem1=Defaults,Exitcode,10,SCREEN,Help\nItem2=Defaults,Name,@,SEQUENCE,NEXT."
        "SEQ\n"
        "Item3=Defaults,Missing,@,SCREEN,Wrong\nItem4=Defaults,Name,ANN,WRITEDAT,Defaults,Hit,1\n"
        "Item5=Defaults,Name,Bob,WRITEDAT,Defaults,Miss,1\n"));
    EXPECT_EQ(flow.next_screen, "Help");
    EXPECT_EQ(flow.next_sequence, "NEXT.SEQ");
    EXPECT_EQ(answer("Defaults", "Hit"), "1") << "values compare without regard to case";
    EXPECT_EQ(answer("Defaults", "Miss"), "");

    // Item3 is left out, so Item4 is not reached although its condition would hold. The flow still
    // carries NEXT.SEQ and Help from the first run, and both must be replaced.
    EXPECT_FALSE(run("[ONINIT]\nItem1=x,y,*,SEQUENCE,SECOND.SEQ\nItem2=x,y,*,SCREEN,Two\nItem4=x,y,"
                     "*,SCREEN,Four\n",
                     RuleList::on_init));
    EXPECT_EQ(flow.next_sequence, "SECOND.SEQ");
    EXPECT_EQ(flow.next_screen, "Two") << "the list ends at the first missing item";
}

TEST_F(RulesFixture, VariablesMoveValuesWithinOneRun) {
    // WRITEVAR takes a start counted from 0 and a length: 2,3 on ABCDEFG gives CDE, and 2,0 gives
    // the rest, CDEFG. A start of 9 lies past the end of far and gives an empty value. VARX names
    // no variable, and loading it passes without an error.
    EXPECT_FALSE(run("[ONEXIT]\n"
                     "Item1=x,y,*,LOADVAR,VAR1,ABC\n"
                     "Item2=x,y,*,WRITEDAT,Defaults,Code,VAR1\n"
                     "Item3=x,y,*,LOADVAR,VAR2,ABCDEFG\n"
                     "Item4=x,y,*,WRITEVAR,Defaults,Part,VAR2,2,3\n"
                     "Item5=x,y,*,WRITEVAR,Defaults,After,VAR2,2,3\n"
                     "Item6=x,y,*,LOADVAR,VAR3,ABCDEFG\n"
                     "Item7=x,y,*,WRITEVAR,Defaults,Rest,VAR3,2,0\n"
                     "Item8=x,y,*,READVAR,Defaults,Name,VAR4\n"
                     "Item9=x,y,*,APPENDVAR,VAR4,-x\n"
                     "Item10=x,y,*,APPENDDAT,Defaults,Name,VAR4\n"
                     "Item11=x,y,*,LOADVAR,VAR5,far\n"
                     "Item12=x,y,*,WRITEVAR,Defaults,Beyond,VAR5,9,1\n"
                     "Item13=x,y,*,WRITEDAT,Defaults,Literal,VAR12\n"
                     "Item14=x,y,*,LOADVAR,VARX,lost\n"));
    EXPECT_EQ(answer("Defaults", "Code"), "ABC");
    EXPECT_EQ(answer("Defaults", "Part"), "CDE");
    EXPECT_EQ(answer("Defaults", "After"), "") << "WRITEVAR releases the variable";
    EXPECT_EQ(answer("Defaults", "Rest"), "CDEFG");
    // READVAR fetches Ann, APPENDVAR makes it Ann-x, and APPENDDAT adds that to the stored Ann.
    EXPECT_EQ(answer("Defaults", "Name"), "AnnAnn-x");
    EXPECT_EQ(answer("Defaults", "Beyond"), "");
    // VAR12 is not one of the variables, so it is written as plain text.
    EXPECT_EQ(answer("Defaults", "Literal"), "VAR12");

    // A new run starts with every variable empty, so VAR1 stays as written.
    EXPECT_FALSE(run("[ONINIT]\nItem1=x,y,*,WRITEDAT,Defaults,Again,VAR1\n", RuleList::on_init));
    EXPECT_EQ(answer("Defaults", "Again"), "VAR1");
}

TEST_F(RulesFixture, DialogCommandsSkiptoAndSystemInformation) {
    std::vector<std::uint16_t> disabled;
    int registered = 0;
    // The callbacks are still unset, as they are when rules run without a dialog, so DISABLE has
    // to pass without an error even though its condition holds.
    EXPECT_FALSE(run("[ONINIT]\nItem1=Defaults,Name,@,DISABLE,25\n", RuleList::on_init))
        << "no dialog: no effect";
    services.disable_control = [&](std::uint16_t id) { disabled.push_back(id); };
    services.register_without_system_info = [&] { ++registered; };
    kvt::testing::write_root_file(
        "c/WIZ/MARLDLG.DAT",
        "[Defaults]\r\nName=Ann\r\n[System]\r\nCPU=x\r\n[Modem Diagnostics]\r\nModel=y\r\n");
    // SECOND matches entries 1 and 3 because case is ignored, and the later one is taken. The
    // empty last entry must not upset the search.
    stack = {"FIRST", "SECOND", "third", "Second", ""};
    EXPECT_FALSE(run("[ONINIT]\nItem1=Defaults,Name,@,DISABLE,25\nItem2=x,y,*,SKIPTO,SECOND\n"
                     "Item3=x,y,*,NOSYSINFO\n",
                     RuleList::on_init));
    EXPECT_EQ(disabled, std::vector<std::uint16_t>{25});
    EXPECT_EQ(flow.skipto_target, 3) << "the last match wins";
    // The name is kept as the rule spells it, not as the matching stack entry does.
    EXPECT_EQ(flow.next_screen, "SECOND");
    EXPECT_EQ(registered, 1);
    // NOSYSINFO empties both report sections besides calling the callback, and leaves [Defaults]
    // alone.
    EXPECT_EQ(answer("System", "CPU"), "");
    EXPECT_EQ(answer("Modem Diagnostics", "Model"), "");
    EXPECT_EQ(answer("Defaults", "Name"), "Ann");

    EXPECT_FALSE(run("[ONEXIT]\nItem1=x,y,*,SKIPTO,first\n"));
    // The run before left 3 here, so the 0 also shows that the old target is gone.
    EXPECT_EQ(flow.skipto_target, 0) << "entry 0 cannot be told from no target";
    EXPECT_EQ(flow.next_screen, "first");
}

TEST_F(RulesFixture, IniRulesStayInTheWizardsDirectories) {
    kvt::testing::write_root_file("c/WIZ/SETTINGS.INI", "[Net]\r\nHost=example\r\n");
    // Without a source, WRITEINI stores the value its condition looked at, here Ann. Item2 has a
    // condition on nothing and so names Defaults,Name as its source. A bare file name such as
    // OUT.INI lands in the wizard's directory.
    EXPECT_FALSE(run("[ONEXIT]\nItem1=Defaults,Name,@,WRITEINI,User,Who,OUT.INI\n"
                     "Item2=x,y,*,WRITEINI,User,Code,C:\\PROG\\PROG.INI,Defaults,Name\n"
                     "Item3=x,y,*,READINI,Net,Host,SETTINGS.INI,Defaults,Host\n"));
    EXPECT_EQ(IniFile("C:\\WIZ\\OUT.INI").read("User", "Who"), "Ann");
    EXPECT_EQ(IniFile("C:\\PROG\\PROG.INI").read("User", "Code"), "Ann");
    EXPECT_EQ(answer("Defaults", "Host"), "example");

    // Each path breaks the rule in its own way: a foreign directory, a climb with two dots out of
    // an allowed one, two wrong extensions, and a subdirectory, which is refused although its
    // parent is allowed.
    for (const char* file : {"C:\\OTHER\\X.INI", "C:\\WIZ\\..\\WIN.INI", "C:\\WIZ\\AUTOEXEC.BAT",
                             "NOTINI.TXT", "C:\\WIZ\\SUB\\X.INI"}) {
        auto error = run(std::string("\n[ONEXIT]\nItem1=x,y,*,WRITEINI,A,B,") + file + "\n");
        ASSERT_TRUE(error) << file;
        EXPECT_EQ(error->line, 3);
        EXPECT_NE(error->describe().find("C:\\WIZ\\RULES.FRM, line 3: WRITEINI may write only"),
                  std::string::npos)
            << error->describe();
    }
}

TEST_F(RulesFixture, RulesPastTheirLimitsStopTheListNamingTheLine) {
    struct Case {
        std::string item;
        const char* says;
    };
    // Each entry is a good Item1 followed by a faulty Item2, just over its limit or well past it:
    // 24 characters with the star against 23, a 25-letter screen name against 23, a 14-character
    // variable against 11, and a path of 7 + 60 + 4 = 71 against 67. The quotes case has three
    // marks where one pair is allowed.
    const Case cases[] = {
        {"x,y,*,WRITEDAT,Defaults,A,1\nItem2=x,y,*12345678901234567890123,SCREEN,X",
         "condition value longer than 23"},
        {"x,y,*,WRITEDAT,Defaults,A,1\nItem2=x,y,*,SCREEN,ABCDEFGHIJKLMNOPQRSTUVWXY",
         "screen name longer than 23"},
        {"x,y,*,WRITEDAT,Defaults,A,1\nItem2=x,y,*,\"SCR\"EEN\",X", "More than 1 pair of quotes"},
        {"x,y,*,WRITEDAT,Defaults,A,1\nItem2=x,y,*,LOADVAR,VARIABLE_NAME1,X",
         "variable longer than 11"},
        {"x,y,*,WRITEDAT,Defaults,A,1\nItem2=x,y,*,WRITEINI,A,B,C:\\WIZ\\" + std::string(60, 'L') +
             ".INI",
         "INI file path longer than 67"},
        {"x,y,*,WRITEDAT,Defaults,A,1\nItem2=x,y,*,WRITEDAT,A,B," + std::string(1100, 'v'),
         "longer than 1023"},
    };
    for (const auto& c : cases) {
        auto error = run("[ONEXIT]\nItem1=" + c.item + "\nItem3=x,y,*,WRITEDAT,Defaults,Late,1\n");
        ASSERT_TRUE(error) << c.says;
        EXPECT_EQ(error->line, 3) << c.says;
        EXPECT_NE(error->text.find(c.says), std::string::npos) << error->describe();
        // What ran before the fault stays written; stopping the list undoes nothing.
        EXPECT_EQ(answer("Defaults", "A"), "1");
        EXPECT_EQ(answer("Defaults", "Late"), "") << "the list stops at the faulty rule";
    }
}

TEST(AnswerFile, BackupCopiesTheSectionAndLongValuesReadWhole) {
    // 700 characters is long enough to catch a copy that goes through a small fixed buffer.
    std::string long_value(700, 'q');
    kvt::testing::write_root_file("c/WIZ/MARLDLG.DAT", "[User]\r\nName=Ann\r\nEmpty=\r\nLong=" +
                                                           long_value + "\r\n[Other]\r\nX=1\r\n");
    AnswerFiles files("C:\\WIZ\\");
    EXPECT_TRUE(files.save_to_backup("User"));
    // A section that does not exist is reported as false.
    EXPECT_FALSE(files.save_to_backup("Absent"));
    EXPECT_EQ(files.backup.read("User", "Name"), "Ann");
    EXPECT_EQ(ini_key_names("User", files.backup.path()),
              (std::vector<std::string>{"Name", "Long"}))
        << "empty values are not copied";
    // The larger size leaves room for the whole 700 characters, so a short result would mean that
    // the copy itself was cut.
    EXPECT_EQ(files.backup.read("User", "Long", 0x1000), long_value);
    EXPECT_EQ(files.backup.read("Other", "X"), "");
    EXPECT_EQ(GetIniStringAlloc("User", "Long", "", files.answers.path()), long_value);
    EXPECT_EQ(GetIniStringAlloc("User", "None", "dflt", files.answers.path()), "dflt");
    // The source keeps its empty key and its order; leaving out empty values applies to the backup
    // alone.
    EXPECT_EQ(ini_key_names("User", files.answers.path()),
              (std::vector<std::string>{"Name", "Empty", "Long"}));
}
