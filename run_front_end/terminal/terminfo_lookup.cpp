/*
 * Turns the TERM variable into a terminal description. The environment and home directory give an
 * ordered list of directories, the terminal's name gives two candidate subdirectories in each, and
 * the first regular file found is handed to the parser. If that yields nothing, a small built-in
 * description serves one particular console.
 */
#include "terminfo_lookup.h"

#include <system_error>

#include "utf8.h"

namespace run_front_end {
namespace {

constexpr const char* kTerm = "TERM";
constexpr const char* kTerminfo = "TERMINFO";
constexpr const char* kTerminfoDirs = "TERMINFO_DIRS";
constexpr const char* kMsysConsole = "MSYSCON";
constexpr std::string_view kDefaultDirectory = "/usr/share/terminfo";

// Building from char8_t text makes the path library read the bytes as UTF-8 on every platform,
// where a plain char string would use the native narrow encoding.
std::filesystem::path utf8_path(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// The error_code overload does not throw; a directory that cannot be examined counts as missing
// and the search moves on.
bool directory_exists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

bool file_exists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

bool is_safe_name(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string_view::npos;
}

std::string lower_hex(char32_t value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    // The body runs at least once, so 0 gives "0". The letter 'x' (0x78) gives "78".
    do {
        out.insert(out.begin(), kDigits[value % 16]);
        value /= 16;
    } while (value != 0);
    return out;
}

}  // namespace

std::vector<std::string> terminfo_directories(const Environment& env,
                                              const std::optional<std::string>& home_directory) {
    std::vector<std::string> directories;
    if (auto terminfo = env.get(kTerminfo))
        directories.push_back(std::move(*terminfo));
    if (const auto dirs = env.get(kTerminfoDirs)) {
        std::size_t start = 0;
        while (true) {
            const std::size_t colon = dirs->find(':', start);
            // For the last entry `colon` is npos, and substr cuts the oversized count at the end
            // of the string. ":/a" gives the default directory, then "/a".
            std::string entry = dirs->substr(start, colon - start);
            directories.push_back(entry.empty() ? std::string(kDefaultDirectory) : entry);
            if (colon == std::string::npos)
                break;
            start = colon + 1;
        }
    } else {
        if (home_directory && !home_directory->empty())
            directories.push_back(*home_directory + "/.terminfo");
        directories.insert(directories.end(),
                           {"/etc/terminfo", "/lib/terminfo", std::string(kDefaultDirectory),
                            "/boot/system/data/terminfo"});
    }
    return directories;
}

std::optional<std::filesystem::path> find_terminfo_file(
    std::string_view name, const Environment& env,
    const std::optional<std::string>& home_directory) {
    if (!is_safe_name(name))
        return std::nullopt;
    // The name is known to be non-empty here. Decoding advances `after_first` past the whole first
    // character, so a multi-byte one is kept complete in the subdirectory name.
    std::size_t after_first = 0;
    const char32_t first = decode_utf8(name, after_first).code_point;
    const std::string_view first_character = name.substr(0, after_first);
    for (const std::string& directory : terminfo_directories(env, home_directory)) {
        if (!directory_exists(utf8_path(directory)))
            continue;
        // For "xterm" this tries "x/xterm" and then "78/xterm" before going to the next directory.
        for (const std::string& subdirectory : {std::string(first_character), lower_hex(first)}) {
            std::string file = directory;
            file.append("/").append(subdirectory).append("/").append(name);
            std::filesystem::path path = utf8_path(file);
            if (file_exists(path))
                return path;
        }
    }
    return std::nullopt;
}

TerminalDescription builtin_mintty_description() {
    TerminalDescription description;
    description.names = {"cygwin"};
    description.set_number("colors", 8);
    description.set_string("sgr0", "\x1b[0m");
    description.set_string("bold", "\x1b[1m");
    // The parameter follows a literal 3 or 4: colour 1 expands to "\x1b[31m" as foreground and
    // "\x1b[41m" as background.
    description.set_string("setaf", "\x1b[3%p1%dm");
    description.set_string("setab", "\x1b[4%p1%dm");
    return description;
}

std::optional<TerminalDescription> load_terminal_description(
    const Environment& env, const std::optional<std::string>& home_directory) {
    const auto term = env.get(kTerm);
    if (!term)
        return std::nullopt;
    // Only the first matching file is tried. If it does not parse, later directories are not
    // searched and control falls to the console check below.
    if (const auto path = find_terminfo_file(*term, env, home_directory)) {
        if (auto description = read_terminfo_file(*path))
            return description;
    }
    if (env.get(kMsysConsole) == "mintty.exe")
        return builtin_mintty_description();
    return std::nullopt;
}

}  // namespace run_front_end
