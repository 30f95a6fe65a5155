// The operating-system test: the Windows version, the display's resolution and abilities, and
// the video driver the registry names.
#include "survey_state.h"

namespace sysprobe {
namespace {

// Checks the Windows version and the display, then logs the video driver. note_error stores the
// user's answer in the survey state, and failed() reads it after the version check and again after
// the resolution check. Leaving the survey skips the remaining steps, while continuing goes on
// despite the problem. The closing log line is written in both cases.
constexpr int minimum_width = 640;
constexpr int minimum_height = 480;

bool failed() {
    return state().survey_state == SURVEY_FAILED;
}

void check_version(HWND parent) {
    OSVERSIONINFOA version{};
    // GetVersionExA recognizes the structure by this size and fails when it is not set.
    version.dwOSVersionInfoSize = sizeof version;
    GetVersionExA(&version);
    int major = int(version.dwMajorVersion);
    int minor = int(version.dwMinorVersion);
    // Version 3.50 passes and 3.11 does not; from 4 on the major number alone is enough.
    if (major < 3 || (major == 3 && minor < 50))
        note_error(parent, "Unsupported Windows Version", nullptr,
                   "\n\n\nPC-Ombrix has detected that your PC is currently running Microsoft "
                   "Windows Version %d.%02d.  Microsoft Windows NT Version 3.5 is required.",
                   major, minor);
    // Comes before the failed() check, so the log holds the version even when the user leaves the
    // survey.
    log_note("Windows version %d.%02d", major, minor);
    if (failed()) return;
    // The platform has to be tested first, because Windows NT 4.0 also has major version 4 and
    // would be logged as Windows 95.
    if (version.dwPlatformId == VER_PLATFORM_WIN32_NT)
        log_note("Windows NT detected");
    else if (major == 4)
        log_note("Windows 95 (Chicago) detected");
    else
        log_note("Windows 3.x with WIN32S detected");
}

struct Display {
    int driver_version;
    int raster_caps;
    int width;
    int height;
    int palette_size;
};

Display read_display() {
    // A null window gives the device context of the whole screen, which must be released after the
    // queries.
    HDC screen = GetDC(nullptr);
    Display d{GetDeviceCaps(screen, DRIVERVERSION), GetDeviceCaps(screen, RASTERCAPS),
              GetDeviceCaps(screen, HORZRES), GetDeviceCaps(screen, VERTRES), 0};
    // The palette size has a meaning only for a palette device; for others it stays 0.
    if (d.raster_caps & RC_PALETTE) d.palette_size = GetDeviceCaps(screen, SIZEPALETTE);
    ReleaseDC(nullptr, screen);
    return d;
}

void check_display(HWND parent, const Display& d) {
    // The low byte is the major version and the next one the minor: 0x0A03 is logged as 3.10.
    log_note("Display driver version is %d.%02d", d.driver_version & 0xFF,
             (d.driver_version >> 8) & 0xFF);
    // Both dimensions must reach the minimum: 640x480 passes, 800x400 does not.
    if (d.width < minimum_width || d.height < minimum_height)
        note_error(parent, "Inadequate Display Resolution", nullptr,
                   "\n\n\nPC-Ombrix has detected a display resolution of %dx%d.  A minimum "
                   "display resolution of %dx%d is required.",
                   d.width, d.height, minimum_width, minimum_height);
    log_note("Display is %dx%d (minimum is %dx%d)", d.width, d.height, minimum_width,
             minimum_height);
}

void check_display_abilities(HWND parent, const Display& d) {
    if (d.raster_caps & RC_BITMAP64) {
        log_note("Display supports > 64k bitmaps");
    } else {
        note_warning(parent, "Outdated Display Driver", nullptr,
                     "\n\n\n\nPC-Ombrix has detected that the display driver does not support "
                     "bitmaps greater than 64k in size.");
        log_note("Display does not support > 64k bitmaps");
    }
    if (d.raster_caps & RC_PALETTE)
        log_note("Display driver has Palette Capabilities (%d colors)", d.palette_size);
    else
        log_note("Display driver does NOT have Palette Capabilities");
}

// Each key is opened below the one before, and the first failure ends the chain. The line is then
// still logged, with an empty entry.
void log_video_driver() {
    char value[255] = "";
    HKEY hardware = nullptr, devicemap = nullptr, video = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "hardware", 0, KEY_READ, &hardware) == ERROR_SUCCESS &&
        RegOpenKeyExA(hardware, "devicemap", 0, KEY_READ, &devicemap) == ERROR_SUCCESS &&
        RegOpenKeyExA(devicemap, "video", 0, KEY_READ, &video) == ERROR_SUCCESS) {
        // One byte less than the buffer, which keeps room for a terminator that the registry data
        // may lack.
        DWORD size = sizeof value - 1;
        DWORD type = 0;
        if (RegQueryValueExA(video, "\\device\\video0", nullptr, &type,
                             reinterpret_cast<LPBYTE>(value), &size) != ERROR_SUCCESS)
            value[0] = '\0';
        value[sizeof value - 1] = '\0';
    }
    // Keys that were never opened are still null and are skipped.
    for (HKEY key : {video, devicemap, hardware})
        if (key) RegCloseKey(key);
    log_note("Registry Entry for Video Driver:  %s", value);
}

} // namespace

void operating_system_test(HWND parent) {
    log_print("Operating System Test\n");
    check_version(parent);
    if (!failed()) {
        Display display = read_display();
        check_display(parent, display);
        if (!failed()) {
            // The warning in here can also set the failed state, but the video driver is logged
            // all the same.
            check_display_abilities(parent, display);
            log_video_driver();
        }
    }
    log_print("Operating System Test completed\n\n");
}

} // namespace sysprobe
