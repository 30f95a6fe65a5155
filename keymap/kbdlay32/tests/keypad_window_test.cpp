// The keypad window: cells laid out from the keypad file, Active cells sent with the keypad's
// names, the arrow keys wrapping round the grid, its edit operations and its close.
#include "mapper_windows.h"
#include "windows/mapper_ids.h"

using namespace mapper_test;

namespace {

// The tests pick their grid with use_keypad before a keypad window opens, because the window lays
// its cells out from the file that the session record names.
class KeypadWindow : public MapperWindowTest {
  protected:
    void SetUp() override {
        MapperWindowTest::SetUp();
        load_map("US101.KQV");
    }
    // A keypad file (see write_keypad) that the session's record names, so that the next keypad
    // window opens it.
    void use_keypad(const std::string& file, int n, int m) {
        write_keypad(file, n, m);
        std::snprintf(record.pad_file_name, KM_NAME_SIZE, "C:\\MAPS\\%s", file.c_str());
    }
    int focused_cell() const { return GetDlgCtrlID(GetFocus()); }
};

TEST_F(KeypadWindow, EveryCellOfASevenBySevenPadSendsItsEntryWithTheKeypadNames) {
    use_keypad("BIG.DQV", 7, 7);
    ASSERT_NE(open_keypad(0), nullptr);
    EXPECT_EQ(text_of(keypad), "(01) - Active BIG.DQV");
    ASSERT_NE(record.keypad, nullptr);
    // Grown to the whole grid (the default window shows only part of it).
    SetWindowPos(keypad, nullptr, 0, 0, 800, 600, SWP_NOZORDER);
    kvt::testing::pump_messages();
    // The pad is filled in reading order from 'A', so cell 48 must send 'A' + 48 = 'q'. The lParam
    // of 1 sets these messages apart from the keyboard's, which carry 0 for the same KM_DOKEY.
    for (int i = 0; i < 49; ++i) {
        ASSERT_NE(cell(i), nullptr) << i;
        kvt::testing::click(cell(i), {3, 3});
    }
    kvt::testing::pump_messages();
    const auto sent = received_of(KM_DOKEY);
    ASSERT_EQ(sent.size(), 49u);
    for (int i = 0; i < 49; ++i) {
        EXPECT_EQ(sent[size_t(i)].wp, WPARAM(KME_MAKE(KMK_CHARACTER, 'A' + i)));
        EXPECT_EQ(sent[size_t(i)].lp, 1);
    }
    SendMessageA(keypad, WM_CLOSE, 0, 0);
    kvt::testing::pump_messages();
    // The record points at the keypad only while its window is open, so code that reads
    // record.keypad has to do so before the close.
    EXPECT_EQ(record.keypad, nullptr);
    ASSERT_EQ(received_of(KM_KEYPADCLOSE).size(), 1u);
    EXPECT_EQ(received_of(KM_KEYPADCLOSE)[0].wp, 0u);
}

// Up and Down stay in their column: in a grid 7 wide, cell 45 is row 6, column 3, and Down leads
// to row 0, column 3, which is cell 3. Left and Right run through the grid in reading order
// instead, so Right from cell 5 of a 3 by 2 pad gives 0, not 3, the start of its own row.
TEST_F(KeypadWindow, ArrowKeysWrapRoundTheGridAndOtherKeysBeep) {
    struct Case {
        int n, m, from;
        WPARAM key;
        int to;
    };
    const Case cases[] = {
        {7, 7, 45, VK_DOWN, 3}, {7, 7, 3, VK_UP, 45}, {3, 2, 5, VK_RIGHT, 0},
        {3, 2, 0, VK_LEFT, 5},  {3, 2, 1, VK_UP, 4},  {3, 2, 1, VK_DOWN, 4},
    };
    for (const Case& c : cases) {
        use_keypad("GRID.DQV", c.n, c.m);
        ASSERT_NE(open_keypad(1), nullptr);
        SetFocus(cell(c.from));
        kvt::testing::click(cell(c.from), {3, 3});
        kvt::testing::pump_messages();
        SendMessageA(GetFocus(), WM_KEYDOWN, c.key, 0);
        EXPECT_EQ(focused_cell(), c.to) << c.n << "x" << c.m << " from " << c.from;
        DestroyWindow(keypad);
    }
    use_keypad("GRID.DQV", 2, 2);
    ASSERT_NE(open_keypad(0), nullptr);
    // Beeps are counted from here, so that the loop above cannot add to the two expected below.
    kvt::testing::clear_stand_in_records();
    SendMessageA(GetFocus(), WM_KEYDOWN, VK_BACK, 0);
    SendMessageA(GetFocus(), WM_KEYDOWN, 'Q', 0);
    EXPECT_EQ(kvt::testing::beeps().size(), 2u);
}

// Copy fills only the buffer, yet it is an undo step of its own. The six cells are copied out
// beforehand because pad_map is edited in place.
TEST_F(KeypadWindow, CopyThenUndoChangesNoCellAndCutPasteMovesOne) {
    use_keypad("EDIT.DQV", 3, 2);
    ASSERT_NE(open_keypad(1), nullptr);
    const std::vector<KEYMAPENTRY> before(record.keypad->pad_map, record.keypad->pad_map + 6);
    kvt::testing::click(cell(1), {3, 3});
    kvt::testing::pump_messages();
    command(keypad, IDM_COPY);
    command(keypad, IDM_UNDO);
    EXPECT_EQ(std::vector<KEYMAPENTRY>(record.keypad->pad_map, record.keypad->pad_map + 6), before);

    command(keypad, IDM_CUT);
    EXPECT_EQ(record.keypad->pad_map[1], KM_EMPTY_CELL);
    // The edit commands act on the focused cell, so the click is what turns cell 4 into the target
    // of the paste.
    kvt::testing::click(cell(4), {3, 3});
    kvt::testing::pump_messages();
    command(keypad, IDM_PASTE);
    EXPECT_EQ(record.keypad->pad_map[4], before[1]);
}

// Cells 0 to 3 start as A to D. Copy puts A in the buffer, and Exchange on cell 3 leaves A in the
// cell and D in the buffer. One Undo takes back both halves of the exchange but not the copy
// before it, so the buffer shows A again rather than nothing.
TEST_F(KeypadWindow, ExchangeTradesCellAndBufferAndUndoTradesBack) {
    use_keypad("SWAP.DQV", 2, 2);
    ASSERT_NE(open_keypad(1), nullptr);
    HWND buffer = GetDlgItem(keypad, IDC_PAD_BUFFER);
    kvt::testing::click(cell(0), {3, 3});
    kvt::testing::pump_messages();
    command(keypad, IDM_COPY);
    kvt::testing::click(cell(3), {3, 3});
    kvt::testing::pump_messages();
    command(keypad, IDM_EXCHANGE);
    EXPECT_EQ(record.keypad->pad_map[3], KME_MAKE(KMK_CHARACTER, 'A'));
    EXPECT_EQ(text_of(cell(3)), "A");
    EXPECT_EQ(text_of(buffer), "D");
    command(keypad, IDM_UNDO);
    EXPECT_EQ(record.keypad->pad_map[3], KME_MAKE(KMK_CHARACTER, 'D'));
    EXPECT_EQ(text_of(cell(3)), "D");
    EXPECT_EQ(text_of(buffer), "A");
}

TEST_F(KeypadWindow, AKeyboardBindingDraggedOntoACellIsBoundThere) {
    use_keypad("DROP.DQV", 3, 3);
    ASSERT_NE(open_keyboard(1), nullptr);
    command(keyboard, IDM_KEYPAD);             // the keypad from the keyboard's Display menu
    // open_keypad is not used here, so the handle has to be found from the focus: two parents up
    // from the focused cell is the keypad window.
    keypad = GetParent(GetParent(GetFocus())); // the new keypad focuses its first cell
    ASSERT_NE(keypad, nullptr);
    kvt::testing::pump_messages();
    drag(key(0x1E), cell(2));
    EXPECT_EQ(record.keypad->pad_map[2], record.key_map[0x1E]);
    // Opened from the keyboard: closing the keypad sends nothing to the terminal.
    kvt::testing::answer_with_button("File DROP.DQV has been modified. Save it before exit?", IDNO);
    SendMessageA(keypad, WM_CLOSE, 0, 0);
    kvt::testing::pump_messages();
    EXPECT_TRUE(received_of(KM_KEYPADCLOSE).empty());
}

TEST_F(KeypadWindow, ClosingAChangedUntitledKeypadOffersSaveAsAndCancelKeepsTheRecord) {
    use_keypad("UNNAMED.DQV", 2, 2);
    ASSERT_NE(open_keypad(1), nullptr);
    record.keypad->pad_file_name[0] = 0; // as after New
    // The two names differ on purpose: the empty one in the keypad record makes the pad untitled,
    // while OLD.DQV in the session record would show an overwrite by the cancelled save.
    std::strcpy(record.pad_file_name, "OLD.DQV");
    kvt::testing::click(cell(0), {3, 3});
    kvt::testing::pump_messages();
    command(keypad, IDM_CUT);
    std::string file_field;
    // Both answers are set up before WM_CLOSE is sent, since SendMessage does not return until the
    // question and the save dialog have ended.
    kvt::testing::answer_with_button("New file has not been saved. Save it before exit?", IDYES);
    kvt::testing::answer_dialog("(01) - Save Keypad File", [&](kvt::testing::DialogAnswer& a) {
        file_field = a.text(edt1);
        a.press(IDCANCEL);
    });
    SendMessageA(keypad, WM_CLOSE, 0, 0);
    EXPECT_EQ(file_field, "*.dqv");
    EXPECT_STREQ(record.pad_file_name, "OLD.DQV");
    // Cancelling the save dialog does not call off the close; the window goes and the cut is not
    // saved.
    EXPECT_FALSE(IsWindow(keypad));
}

} // namespace
