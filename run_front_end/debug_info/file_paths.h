#pragma once

#include <string>
#include <string_view>

namespace run_front_end::debug_info {

// Paths as the loaded file's place and the debug data give them, with '/' or (on Windows)
// '\' between folders.

// The folder that holds `path`, without a separator at its end; empty for a bare name.
std::string_view folder_of(std::string_view path);
// The last part of `path`.
std::string_view last_part_of(std::string_view path);
// `name` inside `folder`; `name` alone when it is absolute or `folder` is empty.
std::string joined_path(std::string_view folder, std::string_view name);
bool is_absolute_path(std::string_view path);

}  // namespace run_front_end::debug_info
