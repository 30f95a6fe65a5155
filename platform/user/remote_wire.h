// The packets of window traffic between processes: a request (send, notify, post or a
// forwarded window operation) and its reply, fixed-width little-endian records followed
// by the text they carry.
#pragma once

#include <cstdint>

namespace kvt::user::wire {

enum class Mode : uint16_t { Send = 1, Notify = 2, Post = 3, Operation = 4 };

enum class Operation : uint32_t {
    None = 0,
    ShowWindow = 1,   // args[0]: the show command
    SetWindowPos = 2, // args: insert-after, x, y, cx, cy, flags
    WindowRect = 3,   // reply values: the rectangle
    ClientRect = 4,   // likewise
    IsVisible = 5,
};

enum class Status : uint32_t { Answered = 0, Gone = 1, Hung = 2, Refused = 3 };

constexpr uint16_t flag_abort_if_hung = 0x0001;
constexpr uint16_t flag_has_text = 0x0002; // the request carries a string for lParam

struct Request {
    uint64_t serial;
    uint32_t hwnd;
    uint32_t message;
    uint64_t wparam;
    int64_t lparam;
    uint16_t mode;
    uint16_t flags;
    uint32_t operation;
    int64_t args[6];
    uint32_t text_size;
    uint32_t reserved;
};
static_assert(sizeof(Request) == 96);

struct Reply {
    uint64_t serial;
    int64_t result;
    uint32_t status;
    uint32_t text_size;
    int32_t values[4];
};
static_assert(sizeof(Reply) == 40);

} // namespace kvt::user::wire
