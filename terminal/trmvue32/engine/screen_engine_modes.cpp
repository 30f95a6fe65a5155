// The engine's mode switches (DECSET/DECRST, SM/RM, keypad, family and control-width switches),
// renditions, cursor save and restore, the replies to the host, and the two resets.
#include "screen_engine.h"

#include <algorithm>
#include <string>

namespace trmvue32 {

namespace {

// Sent as it stands and not through reply(), since the VT52 identification starts with ESC / and
// has no CSI in it.
constexpr std::string_view kVt52Identify = "\x1b/Z";
constexpr std::string_view kSevenBitIntro = "\x1b[";
// The one-byte C1 form of CSI. A host on a seven-bit line can't take it, hence the test in
// reply().
constexpr std::string_view kEightBitIntro = "\x9b";

// The primary device-attributes bodies by terminal ID.
constexpr std::array<std::string_view, 4> kDeviceAttributes = {
    "62;1;2;6;8;9c",
    "1;2c",
    "1;0c",
    "6c",
};

// An absent parameter reads as 0, so CSI c and CSI 0 c ask for the same thing.
int first_param(std::span<const int> params) {
    return params.empty() ? 0 : params[0];
}

} // namespace

// Builds introducer, tail and body into one string and sends it in one call. The single-byte CSI
// is used only in VT220 operation with seven-bit replies off; otherwise it is ESC [. For example
// "?" and "1;2c" go out at the VT100 level as ESC [ ? 1 ; 2 c. Status reports that need a question
// mark carry it in the body and pass an empty tail.
void ScreenEngine::reply(std::string_view intro_tail, std::string_view body) {
    std::string text{vt220() && !mode3_bit(mode3::kSevenBitReplies) ? kEightBitIntro
                                                                    : kSevenBitIntro};
    text += intro_tail;
    text += body;
    sinks_.host->send_to_host(text);
}

// Plain text on a reversed screen carries the reverse bit. The value depends on the mode at the
// time of the call, so a reset that changes the screen mode must do that first.
std::uint8_t ScreenEngine::reset_attribute() const {
    return mode1_bit(mode1::kReverseScreen) ? kAttrReverse : 0;
}

// ---- modes ---------------------------------------------------------------------------------

void ScreenEngine::dec_private_mode(bool set) {
    // The parameters apply one by one in the order sent, and an unknown one is skipped without
    // stopping the rest. An empty list changes nothing.
    for (const int mode : Params()) {
        switch (mode) {
        case 1:
            set_mode(ModeWord::first, mode1::kCursorKeys, set);
            break;
        case 2:
            // Only the reset form acts. The ways out of VT52 are vt52_enter_ansi() and
            // conformance_level().
            if (!set) enter_vt52();
            break;
        case 3:
            set_columns(set ? 132 : 80);
            break;
        case 5:
            set_reverse_screen(set);
            break;
        case 6:
            // The cursor is homed even when the mode already had this value, so a host may use the
            // sequence as a move.
            set_mode(ModeWord::first, mode1::kOrigin, set);
            if (set)
                screen_.origin_home();
            else
                screen_.home();
            sinks_.view->update_caret();
            mark_cursor_row();
            break;
        case 7:
            set_mode(ModeWord::first, mode1::kAutowrap, set);
            break;
        case 8:
            set_mode(ModeWord::first, mode1::kAutoRepeat, set);
            break;
        case 9:
            set_mode(ModeWord::first, mode1::kInterlace, set);
            break;
        case 18:
            set_mode(ModeWord::second, mode2::kPrintFormFeed, set);
            break;
        case 19:
            // The bit has the opposite sense of the mode: setting mode 19 clears kPrintRegion and
            // resetting it sets the bit.
            set_mode(ModeWord::second, mode2::kPrintRegion, !set);
            break;
        case 25:
            // The bit stands for hidden, so showing the cursor clears it. The caret comes back in
            // the style kBlockCursor holds, which SetCursorStyle() may have changed in the
            // meantime.
            set_mode(ModeWord::second, mode2::kCursorHidden, !set);
            if (set)
                sinks_.view->create_caret(mode1_bit(mode1::kBlockCursor));
            else
                sinks_.view->destroy_caret();
            break;
        case 42:
            set_national_mode(set);
            break;
        default:
            break;
        }
    }
}

void ScreenEngine::ansi_mode(bool set) {
    for (const int mode : Params()) {
        switch (mode) {
        // With the user features locked the host can neither lock nor unlock the keyboard; the bit
        // keeps its value.
        case 2:
            if (!mode2_bit(mode2::kUserFeaturesLocked))
                set_mode(ModeWord::second, mode2::kKeyboardLocked, set);
            break;
        case 4:
            set_mode(ModeWord::second, mode2::kInsert, set);
            break;
        case 12:
            // Inverted like kPrintRegion: setting mode 12 clears the send-receive-off bit.
            set_mode(ModeWord::second, mode2::kSendReceiveOff, !set);
            break;
        case 20:
            set_mode(ModeWord::first, mode1::kNewLine, set);
            break;
        default:
            break;
        }
    }
}

// When set_size() returns false the erase, the homing and the view's notices are all skipped.
// Otherwise the model gets its new width first, so that the erase and the repaint work on the new
// size.
void ScreenEngine::set_columns(int columns) {
    if (!screen_.set_size(screen_.rows(), columns)) return;
    screen_.erase_rows(0, screen_.rows(), false);
    screen_.home();
    sinks_.view->columns_changed(columns);
    sinks_.view->store_profile_columns(columns);
    sinks_.view->repaint_all();
    sinks_.view->update_caret();
}

void ScreenEngine::set_reverse_screen(bool on) {
    // The view hears of real changes only; a host repeating the mode doesn't cause a second
    // notice.
    if (mode1_bit(mode1::kReverseScreen) == on) return;
    set_mode(ModeWord::first, mode1::kReverseScreen, on);
    sinks_.view->reverse_screen_changed(on);
}

void ScreenEngine::SetCursorStyle(bool block) {
    set_mode(ModeWord::first, mode1::kBlockCursor, block);
    // While the cursor is hidden only the style is remembered, and showing the cursor later
    // creates the caret with it.
    if (mode2_bit(mode2::kCursorHidden))
        sinks_.view->destroy_caret();
    else
        sinks_.view->create_caret(block);
}

// With kVt220 cleared, vt220() is false: control_width() is then ignored and the VT220-only status
// reports go unanswered.
void ScreenEngine::enter_vt52() {
    set_mode(ModeWord::first, mode1::kVt52, true);
    set_mode(ModeWord::second, mode2::kVt220, false);
    screen_.set_family_code(kFamilyVt52);
    sinks_.view->store_profile_emulation(kEmulationVt52);
    SetGroundTable(StateId::Vt52Ground);
}

// The return is to the VT100 level, whichever level was in use before VT52. The kVt220 bit that
// enter_vt52() cleared stays off here; conformance level 62 turns it on.
void ScreenEngine::vt52_enter_ansi() {
    SetGroundTable(StateId::Vt100Ground);
    screen_.set_family_code(kFamilyVt100);
    set_mode(ModeWord::first, mode1::kVt52, false);
}

void ScreenEngine::conformance_level() {
    if (ParamCount() == 0) return;
    const int level = Params()[0];
    // A missing second parameter counts as 0, which for level 62 means eight-bit controls: 62 and
    // 62;2 give the same state, 62;1 the seven-bit one. Another value still enters VT220 operation
    // but leaves the reply width, family code and profile as they were.
    const int control = ParamCount() > 1 ? Params()[1] : 0;
    if (level == 61) {
        set_mode(ModeWord::first, mode1::kVt52, false);
        set_mode(ModeWord::second, mode2::kVt220, false);
        SetGroundTable(StateId::Vt100Ground);
        screen_.set_family_code(kFamilyVt100);
        sinks_.view->store_profile_emulation(kEmulationVt100);
    } else if (level == 62) {
        set_mode(ModeWord::first, mode1::kVt52, false);
        set_mode(ModeWord::second, mode2::kVt220, true);
        SetGroundTable(StateId::Vt220Ground);
        if (control == 1) {
            set_mode(ModeWord::third, mode3::kSevenBitReplies, true);
            screen_.set_family_code(kFamilyVt220Seven);
            sinks_.view->store_profile_emulation(kEmulationVt220Seven);
        } else if (control == 0 || control == 2) {
            set_mode(ModeWord::third, mode3::kSevenBitReplies, false);
            screen_.set_family_code(kFamilyVt220Eight);
            sinks_.view->store_profile_emulation(kEmulationVt220Eight);
        }
    }
}

// The control width is a session choice, not a setting: the profile copy is left alone.
void ScreenEngine::control_width(bool seven_bit) {
    if (!vt220()) return;
    // All three words are copied and loaded back with one bit of the third changed, so every other
    // mode comes through as it was.
    ModeWords words = screen_.mode_words();
    words.word3 = seven_bit ? static_cast<std::uint16_t>(words.word3 | mode3::kSevenBitReplies)
                            : static_cast<std::uint16_t>(words.word3 & ~mode3::kSevenBitReplies);
    screen_.load_mode_words(words);
    screen_.set_family_code(seven_bit ? kFamilyVt220Seven : kFamilyVt220Eight);
}

// ---- renditions ----------------------------------------------------------------------------

void ScreenEngine::select_rendition() {
    // Lets a bare CSI m act as CSI 0 m. It must come before the span is taken, as it can change
    // the list the span looks at.
    ParamsAtLeastOne(0);
    const std::span<const int> params = Params();
    const bool reversed = mode1_bit(mode1::kReverseScreen);
    // Attribute and colour are worked on in local copies and stored once after the loop, so later
    // parameters build on earlier ones.
    std::uint8_t attribute = screen_.current_attribute();
    std::uint8_t colour = screen_.current_colour();
    // Packs the two parameters after i into one colour byte, the first in the high four bits:
    // 7;2;3 gives 0x23. The caller must have checked that i + 2 is inside the list.
    const auto pair_colour = [&](std::size_t i) {
        return static_cast<std::uint8_t>(((params[i + 1] << 4) & 0xFF) | (params[i + 2] & 0xFF));
    };
    const auto set_bit = [&](std::uint8_t bit, bool on) {
        attribute = on ? static_cast<std::uint8_t>(attribute | bit)
                       : static_cast<std::uint8_t>(attribute & ~bit);
    };
    for (std::size_t i = 0; i < params.size(); ++i) {
        const int p = params[i];
        switch (p) {
        // 0 resets the colour with the rendition, and 39 and 49 each half of it, to the
        // session's own colour: hosts end every coloured run so, and a colour kept past it
        // would stay for the rest of the session (its prompts, the screen a clear paints).
        case 0:
            attribute = reset_attribute();
            colour = kDefaultColour;
            break;
        case 39:
            colour = static_cast<std::uint8_t>((colour & 0x0F) | (kDefaultColour & 0xF0));
            break;
        case 49:
            colour = static_cast<std::uint8_t>((colour & 0xF0) | (kDefaultColour & 0x0F));
            break;
        case 1:
            set_bit(kAttrBold, true);
            break;
        case 4:
            set_bit(kAttrUnderline, true);
            break;
        case 5:
            set_bit(kAttrBlink, true);
            break;
        case 22:
            set_bit(kAttrBold, false);
            break;
        case 24:
            set_bit(kAttrUnderline, false);
            break;
        case 25:
            set_bit(kAttrBlink, false);
            break;
        case 7:
            // With at least two parameters after it, 7 takes them as a colour pair and skips them:
            // 7;2;3;4 sets colour 0x23 and reverse, then reads 4 as underline. With fewer, as in
            // 7;1, it is plain reverse and the 1 is bold.
            if (i + 2 < params.size()) {
                colour = pair_colour(i);
                i += 2;
            }
            // Reverse is relative to the screen: where plain text already carries the bit,
            // reversed text is shown by clearing it. Parameter 27 does the opposite.
            set_bit(kAttrReverse, !reversed);
            break;
        case 27:
            set_bit(kAttrReverse, reversed);
            break;
        case 2:
            // Unlike 7, this one does nothing without its two colour values, and with them it
            // drops every attribute bit.
            if (i + 2 < params.size()) {
                colour = pair_colour(i);
                attribute = 0;
                i += 2;
            }
            break;
        case 3:
            // The next parameter is a switch for blink and is used up: 3;1 blinks and isn't bold,
            // 3;0 stops the blinking.
            if (i + 1 < params.size()) {
                set_bit(kAttrBlink, params[i + 1] != 0);
                ++i;
            }
            break;
        case 10:
            // These three change mode bits at once, not the local copies. The feed site reads
            // kPrintAll for the parser, so it affects the bytes that follow.
            set_mode(ModeWord::third, mode3::kPrintAll | mode3::kSgr11, false);
            break;
        case 11:
            set_mode(ModeWord::third, mode3::kSgr11, true);
            break;
        case 12:
            set_mode(ModeWord::third, mode3::kPrintAll, true);
            break;
        default:
            // Foreground is the high half of the colour byte and background the low half, and each
            // leaves the other alone. 31;44 gives 0x10 in the high half, then 4 in the low: 0x14.
            if (p >= 30 && p <= 37)
                colour = static_cast<std::uint8_t>((colour & 0x0F) | ((p - 30) << 4));
            else if (p >= 40 && p <= 47)
                colour = static_cast<std::uint8_t>((colour & 0xF0) | (p - 40));
            break;
        }
    }
    screen_.set_current_attribute(attribute);
    screen_.set_current_colour(colour);
}

void ScreenEngine::select_protection() {
    // Only 1 protects; a missing parameter or any other value ends protection. The remaining
    // attribute bits are kept.
    const bool on = first_param(Params()) == 1;
    const std::uint8_t attribute = screen_.current_attribute();
    screen_.set_current_attribute(on ? static_cast<std::uint8_t>(attribute | kAttrProtected)
                                     : static_cast<std::uint8_t>(attribute & ~kAttrProtected));
}

// ---- cursor save and restore ---------------------------------------------------------------

// The attribute is saved as it is: marking it protected would protect the text written after
// DECRC against selective erase without the host having asked for it.
void ScreenEngine::save_cursor() {
    screen_.save_cursor_position();
    screen_.set_saved_attribute(screen_.current_attribute());
    screen_.set_saved_colour(screen_.current_colour());
    // Of the first mode word only these two bits are saved, so a restore can't bring back an older
    // new-line or cursor-key mode.
    screen_.set_saved_mode_bits(screen_.mode_words().word1 & (mode1::kAutowrap | mode1::kOrigin));
    screen_.set_cursor_saved(true);
    charsets_.save();
}

// With nothing saved the restore goes to the power-on state: home, plain rendition, the
// profile's autowrap and origin mode off. Zeroes in their place would turn autowrap off for good
// and write black on black.
void ScreenEngine::restore_cursor() {
    // The defaults are written into the saved slots, so that both cases share the restore below.
    if (!screen_.cursor_saved()) {
        screen_.clear_saved_position();
        screen_.set_saved_attribute(reset_attribute());
        screen_.set_saved_colour(kDefaultColour);
        screen_.set_saved_mode_bits(screen_.power_on_word1() & mode1::kAutowrap);
        charsets_.forget_saved();
    }
    screen_.restore_cursor_position();
    screen_.set_current_attribute(screen_.saved_attribute());
    screen_.set_current_colour(screen_.saved_colour());
    const std::uint16_t bits = screen_.saved_mode_bits();
    set_mode(ModeWord::first, mode1::kAutowrap, (bits & mode1::kAutowrap) != 0);
    set_mode(ModeWord::first, mode1::kOrigin, (bits & mode1::kOrigin) != 0);
    charsets_.restore();
    sinks_.view->update_caret();
    mark_cursor_row();
}

// ---- resets --------------------------------------------------------------------------------

void ScreenEngine::ris() {
    ClearParams();
    screen_.set_margins(0, screen_.rows() - 1);
    // Must come before the calls of reset_attribute() further down, or the plain rendition would
    // keep the reverse bit of the old screen mode.
    set_reverse_screen(false);
    screen_.set_saved_attribute(screen_.current_attribute());
    screen_.clear_saved_position();
    // A DECRC after this takes the nothing-saved path of restore_cursor(), which gets autowrap
    // from the power-on word and not from the zero stored below.
    screen_.set_cursor_saved(false);
    charsets_.forget_saved();
    set_mode(ModeWord::first, mode1::kMarginBell | mode1::kBlockCursor, true);
    set_mode(ModeWord::second, mode2::kLineFeedOnly | mode2::kVt220, true);
    set_mode(ModeWord::third, mode3::kReset, true);
    screen_.set_saved_mode_bits(0);
    screen_.default_tab_stops();
    SetCursorStyle(true);
    // Rendition and colour are plain before the screen is erased, because a clear paints with the
    // current colour.
    screen_.set_current_attribute(reset_attribute());
    screen_.set_current_colour(kDefaultColour);
    charsets_.reset();
    screen_.home();
    sinks_.view->update_caret();
    screen_.erase_rows(0, screen_.rows(), false);
    sinks_.view->repaint_all();
}

// DECSTR turns autowrap and origin mode off, and the saved copies of both follow: a DECRC after
// it must not turn them on again.
void ScreenEngine::decstr() {
    // Unlike ris(), this calls no erase and no home, and leaves the reverse-screen mode as it is.
    ClearParams();
    screen_.set_margins(0, screen_.rows() - 1);
    screen_.clear_saved_position();
    screen_.set_saved_attribute(0);
    screen_.set_saved_colour(0);
    screen_.set_saved_mode_bits(0);
    screen_.set_cursor_saved(true); // the soft reset's own state is what a restore gives
    set_mode(ModeWord::second, mode2::kCursorHidden | mode2::kInsert | mode2::kKeyboardLocked,
             false);
    set_mode(ModeWord::first,
             mode1::kOrigin | mode1::kAutowrap | mode1::kKeypadApplication | mode1::kCursorKeys,
             false);
    screen_.set_current_attribute(
        static_cast<std::uint8_t>(screen_.current_attribute() & ~kAttrProtected));
    LoadCharSets();
    // As the reverse-screen mode survives, plain may still include the reverse bit. The saved
    // copies get the same values, replacing the zeroes stored above, so a DECRC gives this
    // rendition and not black on black.
    screen_.set_current_attribute(reset_attribute());
    screen_.set_saved_attribute(screen_.current_attribute());
    screen_.set_current_colour(kDefaultColour);
    screen_.set_saved_colour(kDefaultColour);
    // The hidden bit was cleared above, so the caret has to exist again; its style is the one in
    // force before the reset.
    sinks_.view->create_caret(mode1_bit(mode1::kBlockCursor));
}

// ---- replies -------------------------------------------------------------------------------

void ScreenEngine::device_attributes() {
    // Only a request with 0 or no parameter is answered.
    if (first_param(Params()) != 0) return;
    if (mode1_bit(mode1::kVt52)) {
        sinks_.host->send_to_host(kVt52Identify);
        return;
    }
    // The mask keeps the index inside the four bodies whatever the ID is: an ID of 5 picks entry
    // 1, "1;2c".
    reply("?", kDeviceAttributes[static_cast<std::size_t>(screen_.terminal_id() & 3)]);
}

void ScreenEngine::secondary_device_attributes() {
    if (first_param(Params()) != 0) return;
    reply(">", "1;10;0c");
}

void ScreenEngine::device_status_report() {
    switch (first_param(Params())) {
    case 5:
        reply("", "0n");
        break;
    case 6:
        // The model counts from 0 and the host from 1: row 4, column 9 is reported as 5;10R.
        reply("", std::to_string(screen_.cursor_row() + 1) + ";" +
                      std::to_string(screen_.cursor_column() + 1) + "R");
        break;
    case 15:
        reply("", sinks_.printer_keys->default_printer_configured() ? "?10n" : "?13n");
        break;
    case 25:
        // Below VT220 operation the request gets no reply at all.
        if (vt220()) reply("", mode2_bit(mode2::kUserKeysLocked) ? "?21n" : "?20n");
        break;
    case 26:
        // The sets count from 0 here and from 1 in the report, so set 0 answers 27;1n.
        reply("", "27;" + std::to_string(national_set_ + 1) + "n");
        break;
    case 31:
        if (vt220()) reply("", "?256n");
        break;
    default:
        break;
    }
}

void ScreenEngine::answerback() {
    // The text goes out as stored, with no introducer, and only when the mode allows it.
    if (mode3_bit(mode3::kAnswerback)) sinks_.host->send_to_host(screen_.answerback());
}

void ScreenEngine::bell() {
    if (mode3_bit(mode3::kBell)) sinks_.view->beep();
}

} // namespace trmvue32
