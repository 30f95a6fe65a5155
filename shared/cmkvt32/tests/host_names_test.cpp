// The recent host-name list: kept in KVT/Hostnames newest first, at most ten, and the combo box
// filled from it.
#include "cmkvt32_library.h"
#include "kvtut32.h"

namespace {

// Checks that the stored host list and the combo box stay in step. Tests seed the profile entry,
// PutHostNamesInCBKVT fills the combo box from it, and AddHostNameToCBKVT puts a name at the head
// of both. stored_list() and listed() then read the two sides back. The stored form ends every
// name with a semicolon, the last one included.
constexpr int combo_id = 300;

class HostNames : public Cmkvt32Test {
  protected:
    void SetUp() override {
        // Settings are written only to a local settings file that exists.
        kvt::testing::write_root_file("c/WINDOWS/KVTPRO.INI", "");
        Cmkvt32Test::SetUp();
        make_parent();
        combo = make_child("ComboBox", CBS_DROPDOWN, combo_id);
    }
    static std::string stored_list() {
        char value[1024] = {};
        // The default differs from every list used here, so a missing entry cannot pass for an
        // empty list.
        GetProfileStringKVT("KVT", "Hostnames", "<none>", value, sizeof(value), 0, 0);
        return value;
    }
    std::vector<std::string> listed() const { return items(combo, CB_GETCOUNT, CB_GETLBTEXT); }
    HWND combo = nullptr;
};

TEST_F(HostNames, ListFillsTheComboBoxNewestFirst) {
    ASSERT_GT(WriteProfileStringKVT("KVT", "Hostnames", "alpha;beta;gamma;"), 0);
    cm.PutHostNamesInCBKVT(parent, combo_id);
    EXPECT_EQ(listed(), (std::vector<std::string>{"alpha", "beta", "gamma"}));
    EXPECT_EQ(window_text(combo), "alpha");
}

TEST_F(HostNames, AnEmptyListLeavesTheComboBoxEmpty) {
    cm.PutHostNamesInCBKVT(parent, combo_id);
    EXPECT_TRUE(listed().empty());
    // A lone separator holds no name and must not produce a blank item.
    ASSERT_GT(WriteProfileStringKVT("KVT", "Hostnames", ";"), 0);
    cm.PutHostNamesInCBKVT(parent, combo_id);
    EXPECT_TRUE(listed().empty());
}

TEST_F(HostNames, AddingMovesOrInsertsAtTheHead) {
    // Names match without regard to case and the newly typed spelling wins, so adding "B" to a;b;c
    // gives B;a;c. With ten names listed, a new one pushes out n10, while adding n10 itself only
    // moves it and loses nothing.
    const struct {
        const char* before;
        const char* added;
        const char* after;
    } cases[] = {
        {"a;b;c;", "d", "d;a;b;c;"},
        {"a;b;c;", "b", "b;a;c;"},
        {"a;b;c;", "a", "a;b;c;"},
        {"a;b;c;", "B", "B;a;c;"},
        {"a;", "a", "a;"},
        {"", "host", "host;"},
        {"n1;n2;n3;n4;n5;n6;n7;n8;n9;n10;", "new", "new;n1;n2;n3;n4;n5;n6;n7;n8;n9;"},
        {"n1;n2;n3;n4;n5;n6;n7;n8;n9;n10;", "n10", "n10;n1;n2;n3;n4;n5;n6;n7;n8;n9;"},
        // A name that only begins a listed one is a host of its own.
        {"abc;x;", "ab", "ab;abc;x;"},
    };
    for (const auto& c : cases) {
        // Empties the box so that items from the previous row do not count towards this one.
        SendMessageA(combo, CB_RESETCONTENT, 0, 0);
        // An empty start is passed as null, the Win32 way to delete an entry, so that row begins
        // with no stored list at all.
        ASSERT_GT(WriteProfileStringKVT("KVT", "Hostnames", *c.before ? c.before : nullptr), 0);
        cm.PutHostNamesInCBKVT(parent, combo_id);
        cm.AddHostNameToCBKVT(parent, c.added, combo_id);
        EXPECT_EQ(stored_list(), c.after) << c.before << " + " << c.added;
        std::string shown;
        for (const std::string& item : listed()) shown += item + ";";
        EXPECT_EQ(shown, c.after) << c.before << " + " << c.added;
    }
}

TEST_F(HostNames, AddedNameBecomesTheEditText) {
    ASSERT_GT(WriteProfileStringKVT("KVT", "Hostnames", "a;b;"), 0);
    cm.PutHostNamesInCBKVT(parent, combo_id);
    cm.AddHostNameToCBKVT(parent, "c", combo_id);
    EXPECT_EQ(window_text(combo), "c");
    EXPECT_EQ(stored_list(), "c;a;b;");
}

TEST_F(HostNames, EditFieldIsLimitedToFiftyCharacters) {
    char list[] = "one;two";
    // No profile entry is seeded here, so "one" and "two" can reach the stored list only from the
    // combo box: adding a name saves the items the box holds.
    cm.DisplayListToComboBoxKVT(parent, combo_id, list, ";");
    std::string typed(60, 'h');
    EXPECT_EQ(listed(), (std::vector<std::string>{"one", "two"}));
    cm.AddHostNameToCBKVT(parent, typed.c_str(), combo_id);
    // Of the 60 characters given, the first 50 are stored.
    EXPECT_EQ(stored_list(), std::string(50, 'h') + ";one;two;");
}

} // namespace
