// What the print provider's parts share: printer handles, the job list and its settings.
// Process-wide and unlocked: the spooler makes one call at a time.
#pragma once

#include "lpr_link.h"
#include "lpr_names.h"

#include "win/kernel.h"

#include <list>
#include <optional>
#include <string>

namespace kvt::lpr {

inline constexpr uint32_t printer_handle_tag = 0x0051504E; // "NPQ"

struct LprPrinterHandle {
    uint32_t tag = printer_handle_tag;
    HANDLE spool_file = INVALID_HANDLE_VALUE;
    std::string remote_name; // "\\host\queue"
    std::string printer_name;
};

struct LprJob {
    int number = 0;
    int copies = 1;
    HANDLE spool_file = INVALID_HANDLE_VALUE;
    long long data_size = 0;
    std::string device_name;
    std::string spool_file_name;
    std::string host;
    std::string queue;
    std::string remote_name;
    std::string document;
    std::string user;
};

struct ProviderSettings {
    int max_prt_jobs = 20;
};
ProviderSettings& provider_settings();

LprPrinterHandle* ValidatePrinterHandle(HANDLE handle);

// Host and queue of a port as the network router sees its connection, or of a UNC name.
std::optional<RemoteName> ResolveDeviceName(std::string_view name);
// The port's KVTNetwork value; nullopt when it is not connected.
std::optional<std::string> GetConnectionKVT(std::string_view port);
// The remote user name of a host's jobs and removals.
std::string remote_user_name(std::string_view host);

int KVTOpenJob(const std::string& printer, const std::string& document, int copies,
               HANDLE* spool_file);
DWORD KVTWriteJob(HANDLE spool_file, const void* data, DWORD count);
int KVTCloseJob(HANDLE spool_file);
// The spool file name and job number of the next job.
int GetJobNumber(std::string& file_name);
LprJob* FindJobInList(HANDLE spool_file);
void RemoveJobFromList(LprJob* job);
size_t job_count();

int DoLPRrequest(LprJob& job);

} // namespace kvt::lpr
