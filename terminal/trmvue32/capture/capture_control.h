// The terminal's capture: copying the screen or the whole scroll-back into a file at once, or
// every character from now on (continuous), or the final N characters seen before the stop,
// in one of three kinds: as the host sent them, displayable in host form, displayable in PC
// form. The Capture dialog, the DDE capture commands and the File menu drive one capture
// state, whose characters gather in the emulator's capture sink.
#pragma once

#include "win/user.h"

#include <string>

namespace trmvue32 {

// Open modes: ask before overwriting, overwrite without asking, append to an existing file.
inline constexpr int kCaptureAsk = 0;
inline constexpr int kCaptureOverwrite = 1;
inline constexpr int kCaptureAppend = 742;

// Results of opening.
inline constexpr int kCaptureOpened = 0;
inline constexpr int kCaptureRefused = -1;
inline constexpr int kCaptureCannotCreate = -2;
// The file took not every character (a full disk): the capture stopped and the user was told.
inline constexpr int kCaptureWriteFailed = -3;

struct CaptureSettings {
    int amount = 723; // 721 final, 722 continuous, 723 screen, 724 entire buffer
    int kind = 732;   // 730 all, 731 host form, 732 PC form
    std::string count_text;
    std::string file; // a DOS path, 255 characters at most
};

CaptureSettings& capture_settings();

// Opens a capture of the current settings; kCaptureOpened, kCaptureRefused (continuous
// printing runs, overwriting declined, no usable count), kCaptureCannotCreate or, for a
// screen or buffer written at once, kCaptureWriteFailed.
int CaptureOpen(int open_mode);
// Stores the file, amount, kind and count and opens (the DDE commands' entry).
int CaptureStart(const std::string& file, int amount, int kind, int count, int open_mode);
// Writes what the ring still holds and ends the capture: 0, or kCaptureWriteFailed when a
// write of the capture failed (then or while it ran).
int CaptureStop();
// A final or continuous capture is running (not continuous printing's).
bool Capturing();
// Whether a running capture other than this terminal's own holds the file.
bool CaptureFileHeldElsewhere(const std::string& file);
// The file the Capture dialog offers first: "default.cap" in the temporary folder, or, while
// another terminal's capture holds that, the first of default2.cap .. default9.cap free.
std::string DefaultCaptureFile();

// The Capture dialog (File menu Capture).
void ShowCaptureDialog();
INT_PTR CALLBACK CaptureDialog(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

} // namespace trmvue32
