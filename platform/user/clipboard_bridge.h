// The hook between the desktop's clipboard and a clipboard outside the desktop (the X
// display's CLIPBOARD selection): the display backend installs a bridge, and tells the
// clipboard when an outside program has taken the selection.
#pragma once

#include <optional>
#include <string>

namespace kvt::user {

class ClipboardBridge {
  public:
    virtual ~ClipboardBridge() = default;
    // The desktop's clipboard has new content (a program closed it after changing it): the
    // bridge may claim the outside selection now.
    virtual void clipboard_changed() = 0;
    // The outside owner's text, asked for when a program reads CF_TEXT (or a format made
    // from it) while the outside owner holds the clipboard; nullopt when there is none.
    virtual std::optional<std::string> fetch_outside_text() = 0;
};

// Installs the process's bridge (null removes it); the bridge outlives its installation.
void set_clipboard_bridge(ClipboardBridge* bridge);

// An outside program owns the selection now: the desktop's clipboard gives up its content
// and offers CF_TEXT rendered on demand from the outside owner.
void outside_clipboard_changed();

// CF_TEXT of the desktop's clipboard (synthesised from the other text formats when needed),
// for answering the outside world's requests; nullopt when it holds no text.
std::optional<std::string> clipboard_text_for_outside();

} // namespace kvt::user
