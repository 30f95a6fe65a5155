// The splitter that stacks the two display frames with a bar between them, moved with the
// mouse or with F2 and the arrow keys.
#pragma once

#include "win/user.h"

bool RegisterSplitterClasses(HINSTANCE hInstance);
// The border window (with the base id) and its children; 0 on failure.
HWND CreateSplitter(HWND hParent, int nBaseId);
// A pane of the given class: the top pane (id base + 5) or the bottom one (base + 6).
HWND CreateSplitterPane(HWND hSplitter, LPCSTR lpClass, bool bTop);
// The bar's current position (the thumb's top) in the control's client area, for the tests
// to see where a drag or a key moved it.
int SplitterBarPosition(HWND hSplitter);
