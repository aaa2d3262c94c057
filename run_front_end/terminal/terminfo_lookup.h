#pragma once

// Finding and loading the terminal description that TERM names.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "environment.h"
#include "terminfo_description.h"

namespace run_front_end {

// The directories searched for descriptions, in order: TERMINFO when set; then the entries
// of TERMINFO_DIRS separated by ':' (an empty entry standing for /usr/share/terminfo);
// or, when TERMINFO_DIRS is not set, {home}/.terminfo (with a known, non-empty home
// directory), /etc/terminfo, /lib/terminfo, /usr/share/terminfo and
// /boot/system/data/terminfo.
std::vector<std::string> terminfo_directories(const Environment& env,
                                              const std::optional<std::string>& home_directory);

// The description file of terminal `name`: in the first of the directories above that
// exists and holds "{first character}/{name}" or else "{hex}/{name}" ({hex}: the first
// character's code point in lower-case hexadecimal). An empty name, a name holding '/' or
// '\' and the names "." and ".." find nothing, so a name never leads outside the
// directories.
std::optional<std::filesystem::path> find_terminfo_file(
    std::string_view name, const Environment& env,
    const std::optional<std::string>& home_directory);

// The description used under MSYSCON=mintty.exe when TERM names none that can be read.
TerminalDescription builtin_mintty_description();

// The description for TERM: the file found for it, parsed; or, when TERM is set but no
// readable description is found and MSYSCON is exactly "mintty.exe", the built-in one.
// Nothing when TERM is not set (or not valid text) and in every other case.
std::optional<TerminalDescription> load_terminal_description(
    const Environment& env, const std::optional<std::string>& home_directory);

}  // namespace run_front_end
