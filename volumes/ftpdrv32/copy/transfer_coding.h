// The codings a copy applies to the bytes between the local file and the wire: the
// text/binary guess, NVT text (CR LF line ends, CR NUL for a bare CR) to and from local text
// (LF line ends), record structure (FF 01 ends a record, FF 02 the file), LF text made CR LF
// for a server in ASCII type, and the guesses and converters for the stream and
// variable-length record files of VMS servers.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ftpdrv {

// The first bytes of a local file that holds a record-structured image download.
inline constexpr std::string_view kRecordFileTag{"\x78\x56\x34\x12\x21\x43\x65\x87", 8};

// True when the block holds a byte of the binary set (0-8, 14-31, 127-144, 149, 152-159).
bool has_binary_byte(std::string_view block);

// The guess for a download's first block: 1 text, 3 binary, 0 when text without any line end
// leaves the question to the user.
int guess_file_type(std::string_view block);

// The guess for a first block from a VMS server that keeps text in variable-length records
// or stream files: 6 text with LF line ends, 7 text with CR, CR LF or FF line ends, 8 variable
// records holding text, 9 variable records holding binary data, 16 data not in such records;
// 0 when text with mixed or no line ends leaves the question to the user.
int guess_vms_file_type(std::string_view block);

// The converters for data received in image type from a VMS server, by guess: 6 makes each LF
// CR LF, 7 completes CR and FF line ends to CR LF, 8 writes each variable-length record as a
// line; 9 and 16 pass the bytes unchanged. The relay form, bound for a server in ASCII type,
// also sends the CR of LF text as CR NUL. State carries over between blocks; finish completes
// a line end still held when the data ends.
class VmsConverter {
  public:
    VmsConverter(int kind, bool relay) : kind_(kind), relay_(relay) {}
    void convert(std::string_view in, std::string& out);
    void finish(std::string& out);
    // Whether the converter leaves the bytes as they are.
    bool passes_unchanged() const { return kind_ != 6 && kind_ != 7 && kind_ != 8; }

  private:
    enum class Record { length_low, length_high, data, pad };
    int kind_;
    bool relay_;
    bool held_cr_ = false;
    Record record_ = Record::length_low;
    std::uint16_t remaining_ = 0;
    bool odd_ = false;
};

// Local text to NVT text: a local text line ends in LF alone, as the platform's text does, and
// goes out with CR LF (a CR LF already there goes out as it is); a bare CR goes out as CR NUL,
// a Ctrl-Z is dropped. after_cr carries a CR at the end of one block into the next.
void encode_nvt_text(std::string_view in, bool& after_cr, std::string& out);

// NVT text to local text: CR LF becomes LF and CR NUL a bare CR; a CR at the end of a block
// waits for the next in held_cr, and end_nvt_text writes one still held when the data ends.
void decode_nvt_text(std::string_view in, bool& held_cr, std::string& out);
void end_nvt_text(bool& held_cr, std::string& out);

// Local text to ASCII records: CR LF becomes FF 01; a CR at the end of a block waits for the
// next one in pending_cr. end_records drops a CR that ends the file and adds FF 02.
void encode_records(std::string_view in, bool& pending_cr, std::string& out);
void end_records(bool& pending_cr, std::string& out);

// ASCII records to local text: FF 01 and FF 02 become CR LF; an FF at the end of a block waits
// for the next in held_ff. end_record_download writes an FF still held.
void decode_records_to_text(std::string_view in, bool& held_ff, std::string& out);
void end_record_download(bool& held_ff, std::string& out);

// Text with LF line ends to text with CR LF ones: an LF that does not follow a CR becomes CR LF.
void lf_to_crlf(std::string_view in, bool& after_cr, std::string& out);

} // namespace ftpdrv
