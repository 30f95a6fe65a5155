// The copy options, the engine callback with its name policy, COPYINFO and the rename
// dialogs, and the copy runs.
#include "copy_run.h"

#include "../operation_ids.h"
#include "message_texts.h"
#include "name_kinds.h"
#include "progress.h"
#include "server_refusal.h"

#include "kvtut32.h"
#include "win/user.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ranges>
#include <string>
#include <utility>
#include <vector>

namespace zlkfmg32 {

namespace {

constexpr const char* kSection = "Zelkor FTP";
constexpr int kGenerateTries = 10;

// State of the running copy.
struct CopyRun {
    CopyRunFlags flags;
    DWORD expected_size = 0;
    bool size_known = false;
    DWORD bytes = 0;
    int last_problem = 0;
    HGLOBAL source = nullptr;
    HGLOBAL destination = nullptr;
    // Files passed over as unreadable, told once the copy ends, each with what the server
    // answered when it refused it (empty for a local file).
    std::vector<std::pair<std::string, std::string>> unreadable;
} g_run;

// What a rename dialog is asked about and answers with.
struct RenameAsk {
    const char* name;
    int error;
    std::string new_name;
};

// GenerateNewFileName tried while it answers 0; the name, or empty when it failed.
std::string generated_name(const char* name, int error) {
    char buffer[FS_NAME_PROBLEM_NAME_SIZE] = {};
    for (int i = 0; i < kGenerateTries; ++i) {
        const int result = GenerateNewFileName(name, FSOS_DOS, error, buffer, sizeof buffer);
        if (result > 0) return buffer;
        if (result < 0) break;
    }
    return {};
}

std::string dialog_text(HWND dialog, int id) {
    char buffer[FS_NAME_PROBLEM_NAME_SIZE] = {};
    GetDlgItemTextA(dialog, id, buffer, sizeof buffer);
    return buffer;
}

INT_PTR CALLBACK CopyRenameDP(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* ask = reinterpret_cast<RenameAsk*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        ask = reinterpret_cast<RenameAsk*>(lparam);
        SetWindowLongPtrA(dialog, DWLP_USER, lparam);
        SetDlgItemTextA(dialog, IDC_OP_NAME, ask->name);
        place_clear_of_progress(dialog);
        std::string proposal = generated_name(ask->name, ask->error);
        SetDlgItemTextA(dialog, IDC_OP_NEW_NAME, proposal.empty() ? ask->name : proposal.c_str());
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDC_OP_YES:
        case IDC_OP_ALL:
            if (LOWORD(wparam) == IDC_OP_ALL) g_run.flags.rename_all = true;
            ask->new_name = dialog_text(dialog, IDC_OP_NEW_NAME);
            EndDialog(dialog, FSCB_RENAME);
            return TRUE;
        case IDC_OP_NO:
            ask->new_name = dialog_text(dialog, IDC_OP_NEW_NAME);
            EndDialog(dialog, ask->error == FSERR_BADNAME ? FSCB_SKIP : FSCB_OVERWRITE);
            return TRUE;
        case IDCANCEL: {
            // The proposal consumed a number of the generator; give it back.
            char buffer[FS_NAME_PROBLEM_NAME_SIZE] = {};
            GenerateNewFileName(ask->name, FSOS_DOS, FSERR_NOEXPAND, buffer, sizeof buffer);
            EndDialog(dialog, FSERR_CANCELLED);
            return TRUE;
        }
        }
        break;
    }
    return FALSE;
}

INT_PTR CALLBACK CopyInfoDP(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    return progress_cancel_procedure(dialog, message, wparam, {.abort_fs = &g_run.source});
}

int put_new_name(LPARAM b, const std::string& name) {
    auto* problem = reinterpret_cast<LPFS_NAME_PROBLEM>(b);
    std::snprintf(problem->szNewName, sizeof problem->szNewName, "%s", name.c_str());
    return FSCB_RENAME;
}

int name_problem(HWND dialog, LPARAM a, LPARAM b) {
    const char* name = reinterpret_cast<const char*>(a);
    auto* problem = reinterpret_cast<LPFS_NAME_PROBLEM>(b);
    const int error = int(problem->lError);
    SetDlgItemTextA(dialog, IDC_OP_FILE, name);
    // No answer mends these: the name is shown with the reason and the copy ends (a missing
    // name is a destination folder removed after it was shown, or a link that leads nowhere;
    // a directory is a link to one, which a server cannot hold).
    if (error == FSERR_NOSPC || error == FSERR_NOENT || error == FSERR_ISDIR) {
        show_error_text(operation_host().main_window,
                        format_message(message_string(kMsgNoCopyFile), name), error);
        set_cancel(true);
        return FSERR_CANCELLED;
    }
    // A file that cannot be read is passed over; the user hears of all of them at the end,
    // not in a box for each that would hold up the rest of the tree.
    if (error == FSERR_SRCOPEN) {
        g_run.unreadable.emplace_back(name, server_refusal(g_run.source));
        return FSCB_SKIP;
    }
    if (error == FSERR_BADNAME || error == FSERR_EXIST) g_run.last_problem = error;
    NameDecision decision = decide_name_problem(copy_options(), g_run.flags, error, name);
    if (!decision.ask) {
        if (decision.reply == FSCB_RENAME) return put_new_name(b, decision.new_name);
        if (decision.reply == FSCB_OVERWRITE) put_new_name(b, name);
        return decision.reply;
    }
    RenameAsk ask{name, error, {}};
    const char* template_name = error == FSERR_BADNAME ? "COPYRENAME_ILLNAME" : "COPYRENAME_EXIST";
    const int answer = int(ask_modal(template_name, CopyRenameDP, LPARAM(&ask)));
    if (answer == FSCB_RENAME || answer == FSCB_OVERWRITE) {
        put_new_name(b, ask.new_name);
        return answer;
    }
    if (answer == FSCB_SKIP) return FSCB_SKIP;
    return FSERR_CANCELLED;
}

void show_progress(HWND dialog) {
    char text[64];
    if (g_run.size_known && g_run.expected_size > 0)
        std::snprintf(text, sizeof text, "%lu - %lu%%", (unsigned long)g_run.bytes,
                      (unsigned long)(std::uint64_t(g_run.bytes) * 100 / g_run.expected_size));
    else
        std::snprintf(text, sizeof text, "%lu", (unsigned long)g_run.bytes);
    SetDlgItemTextA(dialog, IDC_OP_BYTES, text);
}

// A destination that cannot be listed after the copy told its fault (a folder removed under
// the pane) is the same fault: it is not told twice.
void refresh_other(unsigned errors_before) {
    auto& host = operation_host();
    if (!host.refresh_display) return;
    const int result = host.refresh_display(DisplaySide::Other, RefreshMode::Copy);
    if (result < 0 && errors_shown() == errors_before)
        show_error(host.main_window, kMsgNoDestRefresh, result);
}

// The files passed over as unreadable, in one box for each answer the server gave.
void tell_unreadable() {
    std::vector<std::string> told;
    for (const std::string& reply : g_run.unreadable | std::views::values) {
        if (std::find(told.begin(), told.end(), reply) != told.end()) continue;
        told.push_back(reply);
        std::string listed;
        for (const auto& [name, its_reply] : g_run.unreadable)
            if (its_reply == reply) listed += (listed.empty() ? "" : ", ") + name;
        const std::string text = format_message(message_string(kMsgNoCopyFile), listed);
        if (reply.empty())
            show_error_text(operation_host().main_window, text, FSERR_SRCOPEN);
        else
            show_refusal_text(operation_host().main_window, text, FSERR_SRCOPEN, reply);
    }
}

template <typename Engine>
int copy_under_progress(HGLOBAL source, HGLOBAL destination, Engine&& engine) {
    g_run = CopyRun{};
    g_run.flags = run_flags_for(copy_options());
    g_run.source = source;
    g_run.destination = destination;
    int flags = copy_options().recursive ? RCOPY_RECURSIVE : 0;
    if (g_run.flags.overwrite_all) flags |= RCOPY_OVERWRITE;
    int result = 0;
    {
        ProgressRun run(create_progress_dialog("COPYINFO", CopyInfoDP));
        result = engine(flags, LPARAM(run.dialog()));
        if (result < 0) {
            // A server that refused the file is told in its own words: the destination's
            // refusal of a file sent, else the source's of a file fetched.
            std::string reply = server_refusal(destination);
            if (reply.empty()) reply = server_refusal(source);
            show_refusal(operation_host().main_window, kMsgNoCopy, result, reply);
        }
    }
    tell_unreadable();
    g_run.source = nullptr;
    g_run.destination = nullptr;
    return result;
}

} // namespace

CopyOptions& copy_options() {
    static CopyOptions options;
    return options;
}

void store_copy_options(const CopyOptions& options) {
    CopyOptions& o = copy_options();
    if (options.recursive != o.recursive)
        WriteIniIntKVT(kSection, "RecursiveCopy", options.recursive ? 1 : 0);
    if (options.auto_rename != o.auto_rename)
        WriteIniIntKVT(kSection, "AutoRename", int(options.auto_rename));
    if (options.overwrite != o.overwrite)
        WriteIniIntKVT(kSection, "Overwrite", int(options.overwrite));
    o = options;
}

CopyRunFlags run_flags_for(const CopyOptions& options) {
    return {options.auto_rename == IllegalNames::Rename,
            options.overwrite == ExistingNames::Overwrite};
}

NameDecision decide_name_problem(const CopyOptions& options, const CopyRunFlags& flags, int error,
                                 const char* name) {
    bool auto_rename = false;
    NameDecision decision;
    if (error == FSERR_BADNAME) {
        switch (options.auto_rename) {
        case IllegalNames::Rename:
            auto_rename = true;
            break;
        case IllegalNames::Prompt:
            auto_rename = flags.rename_all;
            decision.ask = !flags.rename_all;
            break;
        case IllegalNames::Skip:
            decision.reply = FSCB_SKIP;
            break;
        }
    } else if (error == FSERR_EXIST) {
        switch (options.overwrite) {
        case ExistingNames::Rename:
            auto_rename = true;
            break;
        case ExistingNames::Prompt:
            if (flags.overwrite_all || flags.rename_all)
                auto_rename = true;
            else
                decision.ask = true;
            break;
        case ExistingNames::Skip:
            decision.reply = FSCB_SKIP;
            break;
        case ExistingNames::Overwrite:
            decision.reply = FSCB_OVERWRITE;
            decision.new_name = name;
            break;
        }
    } else if (error == FSERR_ACCES) {
        decision.reply = FSERR_ACCES;
    }
    if (auto_rename) {
        decision.new_name = generated_name(name, error);
        if (decision.new_name.empty())
            decision.ask = true;
        else
            decision.reply = FSCB_RENAME;
    }
    return decision;
}

int WINAPI CopyCallBack(LPARAM user, int code, LPARAM a, LPARAM b) {
    HWND dialog = reinterpret_cast<HWND>(user);
    if (cancel_requested()) return FSERR_CANCELLED;
    if (code == FSCB_NAME_PROBLEM) {
        const int reply = name_problem(dialog, a, b);
        return cancel_requested() ? FSERR_CANCELLED : reply;
    }
    switch (code) {
    case FSCB_DIRECTORY:
        SetDlgItemTextA(dialog, IDC_OP_DIRECTORY, reinterpret_cast<const char*>(a));
        SetDlgItemTextA(dialog, IDC_OP_FILE, "");
        break;
    case FSCB_PROGRESS:
        g_run.bytes = DWORD(b);
        show_progress(dialog);
        break;
    case FSCB_TRANSFER_START:
        g_run.expected_size = DWORD(b);
        g_run.size_known = true;
        g_run.bytes = 0;
        break;
    default:
        break;
    }
    drain_queue();
    return cancel_requested() ? FSERR_CANCELLED : 0;
}

int run_copy(HGLOBAL source, HGLOBAL destination, HGLOBAL names, bool refresh) {
    BusyRun busy;
    const unsigned errors_before = errors_shown();
    // The engine passes directories over without a word unless trees are copied: the user
    // hears which were left and where the option is.
    const std::vector<std::string> passed_over =
        copy_options().recursive ? std::vector<std::string>{} : directory_names(source, names);
    const int result = copy_under_progress(source, destination, [&](int flags, LPARAM dialog) {
        return RCopy(names, source, destination, flags, dialog, CopyCallBack);
    });
    if (result >= 0 && !passed_over.empty()) {
        std::string listed;
        for (const auto& name : passed_over) listed += (listed.empty() ? "" : ", ") + name;
        show_information_text(operation_host().main_window,
                              format_message(message_string(kMsgNoRecursiveCopy), listed));
    }
    if (refresh) refresh_other(errors_before);
    return result;
}

int run_copy_one(HGLOBAL source, HGLOBAL destination, const char* from, const char* to) {
    BusyRun busy;
    const unsigned errors_before = errors_shown();
    const int result = copy_under_progress(source, destination, [&](int flags, LPARAM dialog) {
        return CopyOneFile(source, destination, from, to, flags, dialog, CopyCallBack);
    });
    refresh_other(errors_before);
    return result;
}

} // namespace zlkfmg32
