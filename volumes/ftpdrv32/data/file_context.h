// The driver's record of an open remote file (the OD's driver state), shared by the file
// streams and the copy paths, and the opening of its data connection.
#pragma once

#include "control/ftp_connection.h"
#include "data/ascii_decoding.h"
#include "session/session.h"

#include "volsw32.h"

#include <array>
#include <string>

namespace ftpdrv {

inline constexpr std::size_t kRecordBlock = 2048;

struct FileContext {
    FtpConnection* connection = nullptr;
    int os_type = FSOS_OTHER;
    std::string name;
    int mode = 0;
    bool first_call = true;
    SOCKET data = INVALID_SOCKET;
    SOCKET listener = INVALID_SOCKET;
    bool restore = false;
    TypeRequest saved_type;
    bool after_cr = false;  // ASCII file structure, both directions
    bool record_cr = false; // ASCII records written: a CR waiting for its LF
    RecordDecoder records;
    std::array<char, kRecordBlock> record_block{};
    std::size_t bytes_left = 0;
    std::size_t offset = 0;
    bool end_of_file = false;
};

// The record of an FTP file descriptor, or null when the descriptor is not one.
FileContext* file_context_of(OD* od);

// Brings the server to the type the open mode asks for (and back at the close), opens the
// data connection and sends RETR, STOR or APPE by the mode; 0 or more, or a negative code.
int open_file_data(FileContext& file);

// The same with the type left as it is: the copy paths choose and switch it themselves.
int open_file_data_as_is(FileContext& file);

// Reads the final reply of a transfer whose data ended early, once its data connection is
// closed, so that the close reads none; FSERR_NOTCONN when the server has gone, else `cut`.
int end_of_cut_transfer(FtpConnection& connection, int cut);

} // namespace ftpdrv
