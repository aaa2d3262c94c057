/*
 * Splits and joins paths purely as text, without consulting the file system, taking both '/' and
 * '\' as separators on every platform. The splitting functions return views into the caller's
 * text, which must outlive them, while joining builds a new string.
 */
#include "file_paths.h"

namespace run_front_end::debug_info {
namespace {

bool is_separator(char c) {
    return c == '/' || c == '\\';
}

std::size_t last_separator(std::string_view path) {
    return path.find_last_of("/\\");
}

}  // namespace

std::string_view folder_of(std::string_view path) {
    const std::size_t at = last_separator(path);
    if (at == std::string_view::npos)
        return {};
    // The root keeps its separator.
    return at == 0 ? path.substr(0, 1) : path.substr(0, at);
}

std::string_view last_part_of(std::string_view path) {
    const std::size_t at = last_separator(path);
    // A path that ends in a separator, such as "a/b/", gives an empty last part.
    return at == std::string_view::npos ? path : path.substr(at + 1);
}

bool is_absolute_path(std::string_view path) {
    if (!path.empty() && is_separator(path.front()))
        return true;
    // A Windows drive: "C:\...".
    return path.size() >= 3 && path[1] == ':' && is_separator(path[2]);
}

std::string joined_path(std::string_view folder, std::string_view name) {
    if (folder.empty() || is_absolute_path(name))
        return std::string(name);
    std::string path(folder);
    // Folder "/" and name "a" give "/a", not "//a".
    if (!is_separator(path.back()))
        path += '/';
    path += name;
    return path;
}

}  // namespace run_front_end::debug_info
