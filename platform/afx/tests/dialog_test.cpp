// Dialogs and form views: a modal dialog's fields take the members' values and give them back
// on OK, a value that fails its check keeps the dialog open with a message, Cancel changes
// nothing, a modeless dialog lives in the application's loop, and a form view in an MDI child
// hears the frame's commands first.
#include "afx/dialog.h"
#include "fixture.h"
#include "testing/dialog_answer.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>

namespace {

using kvt::testing::DialogAnswer;

// The modal tests register a scripted answer first and then call do_modal, which blocks until the
// script or the time limit ends the dialog. The script sees only the controls, so what it reads
// and what the members hold afterwards show both directions of the data exchange. The modeless and
// form tests have no script: they set control text and send WM_COMMAND themselves, with an App
// object present. Handlers of the form and the frame write to one shared log, which shows who
// received a command.
class NameDialog : public afx::Dialog {
  public:
    NameDialog() : afx::Dialog(IDD_NAME) {}
    std::string name = "first";
    int count = 7;
    bool loud = true;

  protected:
    // One function serves both directions, so each field is listed once. The count accepts 1 to
    // 99, both ends included.
    void do_data_exchange(afx::DataExchange& dx) override {
        dx.text(IDC_NAME_TEXT, name, 12);
        dx.number(IDC_NAME_COUNT, count, 1, 99);
        dx.check(IDC_NAME_LOUD, loud);
    }
};

// Answers registered by an earlier test must not reach the next one's dialogs, and the 1500 ms
// limit keeps a dialog without an answer from hanging the run.
class DialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        kvt::testing::clear_dialog_answers();
        kvt::testing::set_unanswered_limit(std::chrono::milliseconds(1500));
    }
};

TEST_F(DialogTest, ModalDialogExchangesItsFieldsOnOk) {
    std::string seen_name, seen_count;
    UINT seen_loud = 0;
    // The script runs inside do_modal, so capturing these locals by reference works: they outlive
    // the call.
    kvt::testing::answer_dialog("#150", [&](DialogAnswer& a) {
        seen_name = a.text(IDC_NAME_TEXT);
        seen_count = a.text(IDC_NAME_COUNT);
        seen_loud = a.checked(IDC_NAME_LOUD);
        a.set_text(IDC_NAME_TEXT, "second");
        // Blanks around the digits are accepted, so " 42 " is stored as 42.
        a.set_text(IDC_NAME_COUNT, " 42 ");
        a.check(IDC_NAME_LOUD, BST_UNCHECKED);
        a.press(IDOK);
    });
    NameDialog dialog;
    EXPECT_EQ(dialog.do_modal(), IDOK);
    EXPECT_EQ(seen_name, "first");
    EXPECT_EQ(seen_count, "7");
    EXPECT_EQ(seen_loud, UINT(BST_CHECKED));
    EXPECT_EQ(dialog.name, "second");
    EXPECT_EQ(dialog.count, 42);
    EXPECT_FALSE(dialog.loud);
}

TEST_F(DialogTest, CancelLeavesTheMembersAlone) {
    kvt::testing::answer_dialog("#150", [](DialogAnswer& a) {
        a.set_text(IDC_NAME_TEXT, "changed");
        a.press(IDCANCEL);
    });
    NameDialog dialog;
    EXPECT_EQ(dialog.do_modal(), IDCANCEL);
    EXPECT_EQ(dialog.name, "first");
}

TEST_F(DialogTest, AValueOutOfItsRangeKeepsTheDialogOpen) {
    // 0 and 100 lie just outside the range 1 to 99, "12x" has a letter after its digits, and the
    // last value is empty.
    for (const char* bad : {"0", "100", "12x", ""}) {
        kvt::testing::clear_dialog_answers();
        // The message box opens while the script's press of OK is being handled, so its answer has
        // to be registered beforehand.
        kvt::testing::answer_with_button("Please enter an integer between 1 and 99.", IDOK);
        kvt::testing::answer_dialog("#150", [bad](DialogAnswer& a) {
            a.set_text(IDC_NAME_TEXT, "kept out");
            a.set_text(IDC_NAME_COUNT, bad);
            a.press(IDOK);
        });
        NameDialog dialog;
        // Nobody answers again: the time limit ends it with Cancel.
        EXPECT_EQ(dialog.do_modal(), IDCANCEL) << bad;
        EXPECT_EQ(dialog.count, 7) << bad;
        bool told = false;
        for (const auto& shown : kvt::testing::shown_dialogs())
            told = told || (shown.message_box &&
                            shown.message == "Please enter an integer between 1 and 99.");
        EXPECT_TRUE(told) << bad;
    }
}

// The dialog is not handed the application, yet appears in its list. Being declared after app, it
// is also destroyed before it.
TEST_F(DialogTest, ModelessDialogEndsWithoutEndingTheLoop) {
    afx::App app;
    NameDialog dialog;
    ASSERT_TRUE(dialog.create_modeless());
    ASSERT_NE(dialog.hwnd(), nullptr);
    EXPECT_EQ(app.modeless_dialogs(), std::vector<HWND>{dialog.hwnd()});
    EXPECT_EQ(GetDlgItemInt(dialog.hwnd(), IDC_NAME_COUNT, nullptr, FALSE), 7u);
    SetDlgItemTextA(dialog.hwnd(), IDC_NAME_COUNT, "9");
    // SendMessage returns only after the command is handled, so the member and the closed window
    // can be checked at once.
    SendMessageA(dialog.hwnd(), WM_COMMAND, IDOK, 0);
    EXPECT_EQ(dialog.count, 9);
    EXPECT_EQ(dialog.hwnd(), nullptr);
    EXPECT_TRUE(app.modeless_dialogs().empty()) << "the loop no longer offers it keys";
}

// Nothing in these tests empties this log, so another test that compares it must clear it first.
std::vector<std::string>& heard() {
    static std::vector<std::string> log;
    return log;
}

class Form : public afx::Mapped<Form, afx::FormView> {
  public:
    Form() : Mapped(UINT(IDD_FORM)) {}
    static std::span<const afx::MapEntry<Form>> message_map() {
        // The array has to be static because the returned span only refers to it.
        static constexpr std::array map{
            afx::on_command(IDC_FORM_APPLY, &Form::on_apply),
            afx::on_command(IDM_ALPHA, &Form::on_alpha),
        };
        return map;
    }
    void on_apply() {
        // Without this the member would keep its old value and the log would read "apply start"
        // instead of "apply typed".
        update_data(true);
        heard().push_back("apply " + text);
    }
    void on_alpha() { heard().push_back("form alpha"); }
    std::string text = "start";

  protected:
    void do_data_exchange(afx::DataExchange& dx) override { dx.text(IDC_FORM_TEXT, text); }
};

class Frame : public afx::Mapped<Frame, afx::MdiFrame> {
  public:
    static std::span<const afx::MapEntry<Frame>> message_map() {
        static constexpr std::array map{afx::on_command(IDM_ALPHA, &Frame::on_alpha)};
        return map;
    }
    void on_alpha() { heard().push_back("frame alpha"); }
};

TEST_F(DialogTest, FormViewFillsItsChildAndHearsCommandsFirst) {
    afx::App app;
    auto owned = std::make_unique<Frame>();
    // Ownership moves to the application below, so the plain pointer is taken first; the form is
    // handled the same way.
    Frame* frame = owned.get();
    app.set_main_frame(std::move(owned));
    RECT r{0, 0, 600, 400};
    ASSERT_TRUE(
        frame->create_frame("Forms", afx_test::work_menu(), nullptr, WS_OVERLAPPEDWINDOW, &r));
    RECT place{0, 0, 300, 200};
    afx::MdiChild* child = frame->create_child(std::make_unique<afx::MdiChild>(), "form", &place);
    ASSERT_NE(child, nullptr);
    auto form = std::make_unique<Form>();
    ASSERT_TRUE(form->create(child->hwnd()));
    Form* view = form.get();
    child->set_view(std::move(form));
    char text[32] = {};
    GetDlgItemTextA(view->hwnd(), IDC_FORM_TEXT, text, int(sizeof text));
    EXPECT_STREQ(text, "start");
    RECT client{}, filled{};
    GetClientRect(child->hwnd(), &client);
    GetClientRect(view->hwnd(), &filled);
    EXPECT_EQ(filled.right, client.right);
    EXPECT_EQ(filled.bottom, client.bottom);

    SetDlgItemTextA(view->hwnd(), IDC_FORM_TEXT, "typed");
    // This imitates a button's own notification: id in the low word, BN_CLICKED in the high word,
    // the control's handle in lParam.
    SendMessageA(view->hwnd(), WM_COMMAND, MAKEWPARAM(IDC_FORM_APPLY, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(view->hwnd(), IDC_FORM_APPLY)));
    // Sent to the frame, which has its own handler for this id; only "form alpha" may be logged.
    SendMessageA(frame->hwnd(), WM_COMMAND, IDM_ALPHA, 0);
    EXPECT_EQ(heard(), (std::vector<std::string>{"apply typed", "form alpha"}));

    // A pop-up template is no view.
    afx::FormView popup(UINT(IDD_NAME));
    EXPECT_FALSE(popup.create(child->hwnd()));
}

} // namespace
