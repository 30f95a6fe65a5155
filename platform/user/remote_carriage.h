// How a message's parameters cross to a window of another process: as plain values, with a
// string or a text buffer carried in the packet, or not at all. An address means nothing in
// another process, so a message that carries one it cannot carry is refused, never passed.
#pragma once

#include "win/user.h"

namespace kvt::user {

enum class Carriage {
    Values,  // both parameters are numbers, handles or atoms
    TextIn,  // lParam: a string the receiver reads (or null)
    TextOut, // lParam: a buffer of wParam characters the receiver fills (WM_GETTEXT)
    Refused, // a pointer that is not carried: the call fails and the receiver never sees it
};

// The carriage of a message. The system messages (below WM_USER) that carry no pointer, and
// those whose pointer is carried, are listed; every other one below WM_USER is refused.
// Messages from WM_USER on mean what the two programs agree, and cross as values.
Carriage carriage_of(UINT message);

} // namespace kvt::user
