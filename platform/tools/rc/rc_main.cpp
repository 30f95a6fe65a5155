// kvtrc: compiles a preprocessed resource script into the C++ source of a module's
// resources.
//
//   kvtrc [-I dir]... [--source script.rc] [--language 0x409] [--depfile out.d] -o out.cpp in
//
// The input is the script after the C preprocessor (line markers kept, so errors name the
// script's own lines). Files that the script names (icons, bitmaps, data) are looked up
// beside the script, then in the include directories; --depfile lists them for the build.
#include "emit_cpp.h"
#include "script_parser.h"

#include <fstream>
#include <iostream>
#include <sstream>

namespace {

bool write_if_changed(const std::string& path, const std::string& text) {
    std::ifstream old(path, std::ios::binary);
    std::stringstream current;
    current << old.rdbuf();
    if (old && current.str() == text) return true;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return bool(out);
}

std::string depfile_escape(const std::string& path) {
    std::string out;
    for (char c : path) {
        if (c == ' ' || c == '#') out += '\\';
        if (c == '$') out += '$';
        out += c;
    }
    return out;
}

int usage() {
    std::cerr << "usage: kvtrc [-I dir]... [--source script.rc] [--language id] [--depfile file] "
                 "-o out.cpp input\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    kvt::rc::CompileOptions options;
    std::string input, output, depfile;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg.rfind("-I", 0) == 0 && arg.size() > 2) {
            options.include_dirs.push_back(arg.substr(2));
        } else if (arg == "-I") {
            const char* v = value();
            if (!v) return usage();
            options.include_dirs.push_back(v);
        } else if (arg == "--source" || arg == "-o" || arg == "--depfile" || arg == "--language") {
            const char* v = value();
            if (!v) return usage();
            if (arg == "--source") options.main_file = v;
            if (arg == "-o") output = v;
            if (arg == "--depfile") depfile = v;
            if (arg == "--language") {
                char* end = nullptr;
                unsigned long id = std::strtoul(v, &end, 0);
                if (*end || id > 0xFFFF) return usage();
                options.default_language = uint16_t(id);
            }
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            return usage();
        } else if (input.empty()) {
            input = arg;
        } else {
            return usage();
        }
    }
    if (input.empty() || output.empty()) return usage();
    if (options.main_file.empty()) options.main_file = input;

    std::stringstream text;
    if (input == "-") {
        text << std::cin.rdbuf();
    } else {
        std::ifstream in(input, std::ios::binary);
        if (!in) {
            std::cerr << input << ": error: cannot open the script\n";
            return 1;
        }
        text << in.rdbuf();
    }
    try {
        kvt::rc::CompileResult result = kvt::rc::compile_script(text.str(), options);
        if (!write_if_changed(output,
                              kvt::rc::emit_cpp(std::move(result.resources), options.main_file))) {
            std::cerr << output << ": error: cannot write\n";
            return 1;
        }
        if (!depfile.empty()) {
            // The script read is named too: a depfile without a single file is not kept by the
            // build, which then runs the compile again every time.
            std::string deps = depfile_escape(output) + ": " + depfile_escape(input);
            for (const std::string& f : result.files_read) deps += " \\\n  " + depfile_escape(f);
            if (!write_if_changed(depfile, deps + "\n")) {
                std::cerr << depfile << ": error: cannot write\n";
                return 1;
            }
        }
    } catch (const kvt::rc::CompileError& e) {
        std::cerr << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << options.main_file << ": error: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
