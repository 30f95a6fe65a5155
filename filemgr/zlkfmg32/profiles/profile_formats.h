// The two profile file formats byte by byte: FTP_PROFILE (version 3, 226 bytes; the older
// version 2 of 222 bytes is read and upgraded) and DOS_PROFILE (DOSPROF.PRF, 34 bytes), the
// text scrambling, and the remote-OS bits a profile stores in place of the volume layer's
// type codes.
#pragma once

#include "volsw32.h"
#include "win/types.h"

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zlkfmg32 {

#pragma pack(push, 1)
struct FTP_PROFILE {
    BYTE bVersion;        // 3 (2 for the 222-byte form)
    char achSignature[6]; // "FTPPFX", no terminator
    char szHost[32];      // scrambled, NUL-terminated, zero-padded
    char szUser[32];
    char szPassword[32];
    char szAccount[32];
    char szDirectory[80];
    WORD wRemoteOs;  // one of the remote-OS bits
    DWORD dwOptions; // FTPOPT_*
    BYTE bConnectOnly;
    BYTE bCodeSet; // index of the remote code set, 0 = none
    WORD wPort;
    BYTE bZero;
};

struct DOS_PROFILE {
    BYTE bVersion;        // 3
    char achSignature[6]; // "DOSPFX"
    BYTE bCount;          // 0-26
    char achDrives[26];
};
#pragma pack(pop)

static_assert(sizeof(FTP_PROFILE) == 226);
static_assert(offsetof(FTP_PROFILE, szHost) == 7 && offsetof(FTP_PROFILE, szUser) == 39);
static_assert(offsetof(FTP_PROFILE, szPassword) == 71 && offsetof(FTP_PROFILE, szAccount) == 103);
static_assert(offsetof(FTP_PROFILE, szDirectory) == 135 && offsetof(FTP_PROFILE, wRemoteOs) == 215);
static_assert(offsetof(FTP_PROFILE, dwOptions) == 217 &&
              offsetof(FTP_PROFILE, bConnectOnly) == 221);
static_assert(offsetof(FTP_PROFILE, bCodeSet) == 222 && offsetof(FTP_PROFILE, wPort) == 223);
static_assert(sizeof(DOS_PROFILE) == 34 && offsetof(DOS_PROFILE, achDrives) == 8);

inline constexpr std::size_t kFtpProfileSize = 226;
inline constexpr std::size_t kFtpProfileV2Size = 222;
inline constexpr std::size_t kDosProfileSize = 34;
inline constexpr WORD kDefaultFtpPort = 21;

// The profile's settings in the clear.
struct FtpProfileFields {
    std::string host, user, password, account, directory;
    WORD remote_os_bit = 0x0100; // Auto-Detect
    DWORD options = 0;
    bool connect_only = false;
    BYTE code_set = 0;
    WORD port = kDefaultFtpPort;
};

// What decoding a file's bytes found. Each failed test of the format counts once, so that the
// reader shows its message once for each.
struct FtpProfileCheck {
    bool bad_signature = false;
    bool bad_length = false;
    bool bad_text = false; // a text field without its terminator: not written by this program
    bool ok() const { return !bad_signature && !bad_length && !bad_text; }
};

// Scrambles or unscrambles (the same operation) the five text fields, padding included.
void scramble_text_fields(FTP_PROFILE& record);

// Checks and decodes the bytes of a profile file into a version 3 record (still scrambled).
// A valid version 2 record comes back upgraded: port 21, code set 0, FTPOPT_DEFAULTPORT.
FtpProfileCheck decode_ftp_profile(std::span<const BYTE> bytes, FTP_PROFILE& record);

// A version 3 record from clear fields: texts cut to their widths, then scrambled.
FTP_PROFILE encode_ftp_profile(const FtpProfileFields& fields);
// The clear fields of a (scrambled) record.
FtpProfileFields fields_of(const FTP_PROFILE& record);

// DOSPROF.PRF: accepted when either its signature or its length is right (the drive count is
// clamped to what the bytes hold, so a short file yields only the drives it carries).
std::optional<DOS_PROFILE> decode_dos_profile(std::span<const BYTE> bytes);
DOS_PROFILE encode_dos_profile(std::string_view drive_letters);
std::string drive_letters_of(const DOS_PROFILE& record);

// Remote-OS bits and their list texts and type codes.
struct RemoteOsBit {
    WORD bit;
    const char* text;
    BYTE type;
};
inline constexpr std::array kRemoteOsBits{
    RemoteOsBit{0x0001, "DOS", FSOS_DOS},
    RemoteOsBit{0x0002, "OS/2", FSOS_OS2},
    RemoteOsBit{0x0004, "UNIX", FSOS_UNIX},
    RemoteOsBit{0x0008, "VMS", FSOS_VMS},
    RemoteOsBit{0x0010, "VM", FSOS_VM},
    RemoteOsBit{0x0020, "MVS", FSOS_MVS},
    RemoteOsBit{0x0040, "Other", FSOS_OTHER},
    RemoteOsBit{0x0080, "Kestrix", FSOS_KESTRIX},
    RemoteOsBit{0x0100, "Auto-Detect", FSOS_AUTODETECT},
    RemoteOsBit{0x0200, "MS-Windows NT Dos", FSOS_NT_DOS},
    RemoteOsBit{0x0400, "MS-Windows NT Unix", FSOS_NT_UNIX},
    RemoteOsBit{0x0800, "Macintosh", FSOS_MACINTOSH},
    RemoteOsBit{0x1000, "MS-Windows 95", FSOS_WIN95},
};

// Of several bits, the editor and the connection dialog show the highest; the start-up
// opening takes the lowest. None known: nullptr.
const RemoteOsBit* highest_os_bit(WORD bits);
const RemoteOsBit* lowest_os_bit(WORD bits);
WORD os_bit_of_type(int type); // 0 for a type without a bit
const RemoteOsBit* os_bit_of_text(std::string_view list_text);

} // namespace zlkfmg32
