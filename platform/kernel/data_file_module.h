// Libraries loaded as data only: the image that the resource compiler placed in the file's
// ".kvtrsrc" section is read into memory and its resources served from that copy; none of
// its code runs.
#pragma once

#include "abi/module_abi.h"
#include "win/types.h"

#include <memory>
#include <string>
#include <vector>

namespace kvt {

// The copy of a file's resource image and the module record that describes it; the copy
// goes with the object.
class DataFileImage {
    struct Private {};

  public:
    explicit DataFileImage(Private) {}
    DataFileImage(const DataFileImage&) = delete;
    DataFileImage& operator=(const DataFileImage&) = delete;
    ~DataFileImage();

    // The file's resources, or null with the Win32 error set: ERROR_FILE_NOT_FOUND (or another
    // error of open) when it cannot be opened, ERROR_BAD_FORMAT when it is no well-formed
    // 64-bit ELF file or its resource image is damaged.
    static std::unique_ptr<DataFileImage> open(const std::string& path,
                                               const std::string& module_name);

    // The record, without exports or DllMain; its resources point into the copy.
    KvtModuleRecord* record() { return &record_; }

  private:
    std::vector<BYTE> section_;
    std::string name_;
    std::vector<KvtResourceEntry> entries_;
    KvtResourceDirectory directory_{};
    KvtModuleRecord record_{};
};

} // namespace kvt
