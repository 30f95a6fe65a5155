// Reading a spool file's name: "cf" or "df", a letter, the client job number, "." and the server
// job number (cfa12.7); received files have the incoming mark in front until their job is handed
// over.
#pragma once

#include "lpdcom32.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

struct SpoolFileName {
    bool control = false;
    bool incoming = false; // still being received, or cut short
    char letter = 'a';
    int client_job = 0;
    int server_job = 0;
};

// Nothing for a name this server does not give its spool files.
inline std::optional<SpoolFileName> parse_spool_file_name(std::string name) {
    const bool incoming = name.starts_with(LPD_INCOMING_MARK);
    if (incoming) name.erase(0, std::strlen(LPD_INCOMING_MARK));
    if (name.size() < 6) return std::nullopt;
    const char c0 = char(std::tolower((unsigned char)name[0]));
    const char c1 = char(std::tolower((unsigned char)name[1]));
    if ((c0 != 'c' && c0 != 'd') || c1 != 'f' || !std::isalpha((unsigned char)name[2]))
        return std::nullopt;
    const size_t dot = name.find('.', 3);
    if (dot == std::string::npos || dot == 3 || dot + 1 == name.size() || dot - 3 > 3)
        return std::nullopt;
    for (size_t i = 3; i < name.size(); ++i)
        if (i != dot && !std::isdigit((unsigned char)name[i])) return std::nullopt;
    SpoolFileName parsed;
    parsed.control = c0 == 'c';
    parsed.incoming = incoming;
    parsed.letter = char(std::tolower((unsigned char)name[2]));
    parsed.client_job = std::atoi(name.substr(3, dot - 3).c_str());
    parsed.server_job = std::atoi(name.substr(dot + 1).c_str());
    if (parsed.server_job > 999) return std::nullopt;
    return parsed;
}
