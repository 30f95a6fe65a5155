// The message box texts: error codes against the error table of the file manager's messages
// (rows copied from that table by hand), composition of a message and an error, the unknown
// error string, and the formatting of a message string's one conversion.
#include "message_texts.h"

#include "testing/dialog_answer.h"

#include <gtest/gtest.h>

namespace zlkfmg32 {
namespace {

TEST(ErrorTexts, CodesGiveTheirTableTexts) {
    const struct {
        int code;
        const char* text;
    } rows[] = {
        {-2, "No such file or directory."},
        {-17, "The file already exists."},
        {-57, "The connection to the server was lost."},
        {-72, "Invalid file name format."},
        {-152, "The operation was cancelled."},
        {-157, "The list box has run out of space."},
        {-164, "Destination file write permission denied."},
        {-244, "Network device fault from redirected DOS device."},
    };
    for (const auto& row : rows) EXPECT_EQ(error_text(row.code), row.text) << row.code;
}

// These codes have no string of their own, so the fallback text carries the number itself, sign
// included.
TEST(ErrorTexts, CodeWithoutStringUsesUnknownErrorText) {
    EXPECT_EQ(error_text(-3), "Unknown error -3 encountered.");
    EXPECT_EQ(error_text(-217), "Unknown error -217 encountered.");
}

// The error text follows the message after a single blank, and a missing half leaves no stray
// blank behind.
TEST(ErrorTexts, MessageAndErrorAreJoinedByOneBlank) {
    EXPECT_EQ(compose_error_message(message_string(kMsgNoCopy), -13),
              "Could not copy files. Permission to perform the operation was denied.");
    // Id 0 shows only the error; no error shows only the message.
    EXPECT_EQ(compose_error_message(message_string(kMsgNone), -2), "No such file or directory.");
    EXPECT_EQ(compose_error_message(message_string(kMsgNoCopy), 0), "Could not copy files.");
    // The joined text is cut to 256 characters: 300 of message, a blank and 26 of error text would
    // make 327.
    EXPECT_EQ(compose_error_message(std::string(300, 'x'), -2).size(), 256u);
}

// The code is -13 in each row, so only the reply decides the text. A reply without a final full
// stop gets one, a reply that has one gets no second, and an empty reply falls back to the error
// text of the code.
TEST(ErrorTexts, ARefusalShowsTheServersReplyInPlaceOfTheErrorText) {
    const struct {
        const char* reply;
        const char* shown;
    } rows[] = {
        {"550 Directory not empty.",
         "Could not complete delete request. The server said: 550 Directory not empty."},
        {"550 Directory not empty",
         "Could not complete delete request. The server said: 550 Directory not empty."},
        {"", "Could not complete delete request. Permission to perform the operation was denied."},
    };
    for (const auto& row : rows)
        EXPECT_EQ(compose_refusal_message(message_string(kMsgNoDelete), -13, row.reply), row.shown)
            << row.reply;
    // The 256 character limit holds for a long server reply too.
    EXPECT_EQ(compose_refusal_message("x", -13, std::string(300, 'r')).size(), 256u);
}

// The argument goes in as plain data: the %s and %n inside a file name must come out as typed and
// never be read as conversions.
TEST(ErrorTexts, FormattingFillsOnlyTheFirstConversion) {
    EXPECT_EQ(format_message(message_string(kMsgNoView), "a%s%n.txt"),
              "Could not view: a%s%n.txt.");
    EXPECT_EQ(format_message(message_string(kStrFoundMany), 12L), "Found 12 occurrences.");
    // A text argument fills the first %lu although that is a number conversion. The second %lu
    // stays as written, while the doubled percent sign still shrinks to one.
    EXPECT_EQ(format_message("%lu - %lu%%", "7"), "7 - %lu%");
}

// The answer is set up before show_error, since the box opens and closes within that call. It is
// matched to the whole composed message, here the text of kMsgNoCopy joined to that of -28.
TEST(ErrorBox, ShowsCaptionIconAndText) {
    kvt::testing::answer_with_button("Could not copy files. No space left.", IDOK);
    show_error(nullptr, kMsgNoCopy, -28);
    const auto shown = kvt::testing::shown_dialogs();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Zelkor FTP");
    // The mask leaves only the icon bits of the box type, so its button bits don't matter here.
    EXPECT_EQ(shown[0].message_box_type & MB_ICONMASK, UINT(MB_ICONEXCLAMATION));
}

} // namespace
} // namespace zlkfmg32
