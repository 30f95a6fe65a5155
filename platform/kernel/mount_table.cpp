// The mount table from /proc/self/mountinfo. The file stays open: poll() on it reports a change
// of the namespace's mounts (POLLPRI), and only then is the table read again. Without the file
// every look reads nothing and the type stays unknown.
#include "mount_table.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sstream>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

namespace kvt {
namespace {

struct Mount {
    std::string point;
    std::string type;
};

std::string decode_mount_field(std::string_view field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            std::string_view digits = field.substr(i + 1, 3);
            if (digits.size() == 3 && std::all_of(digits.begin(), digits.end(),
                                                  [](char c) { return c >= '0' && c <= '7'; })) {
                out += char((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0'));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

std::vector<Mount> parse_mounts(const std::string& text) {
    std::vector<Mount> mounts;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, root, mount_point;
        if (!(fields >> id >> parent >> device >> root >> mount_point)) continue;
        size_t separator = line.find(" - ");
        if (separator == std::string::npos) continue;
        std::istringstream tail(line.substr(separator + 3));
        std::string type;
        tail >> type;
        mounts.push_back({decode_mount_field(mount_point), type});
    }
    return mounts;
}

class MountTable {
  public:
    std::string type_of(const std::string& real_path) {
        std::lock_guard lock(mutex_);
        if (changed()) reload();
        std::string best_type;
        size_t best_length = 0;
        for (const Mount& mount : mounts_) {
            const std::string& point = mount.point;
            bool holds = point == "/" || real_path == point ||
                         (real_path.starts_with(point) && real_path.size() > point.size() &&
                          real_path[point.size()] == '/');
            if (holds && point.size() >= best_length) {
                best_length = point.size();
                best_type = mount.type;
            }
        }
        return best_type;
    }

  private:
    bool changed() {
        if (fd_ < 0) return true;
        pollfd look{fd_, POLLPRI, 0};
        int ready;
        do ready = ::poll(&look, 1, 0);
        while (ready < 0 && errno == EINTR);
        return ready != 0;
    }

    // Reads the whole table again; a file that cannot be read leaves it empty, and is opened
    // anew at the next look.
    void reload() {
        mounts_.clear();
        if (fd_ < 0) fd_ = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
        if (fd_ < 0 || ::lseek(fd_, 0, SEEK_SET) != 0) return drop();
        std::string text;
        char piece[8192];
        for (;;) {
            ssize_t n = ::read(fd_, piece, sizeof piece);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return drop();
            if (n == 0) break;
            text.append(piece, size_t(n));
        }
        mounts_ = parse_mounts(text);
    }

    void drop() {
        if (fd_ >= 0) ::close(std::exchange(fd_, -1));
        mounts_.clear();
    }

    std::mutex mutex_;
    int fd_ = -1;
    std::vector<Mount> mounts_;
};

} // namespace

std::string mount_type_of(const std::string& real_path) {
    static auto* table = new MountTable; // asked from any thread until the process ends
    return table->type_of(real_path);
}

} // namespace kvt
