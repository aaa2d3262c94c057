#include "run_front_end/source_location.h"

#include <utility>

namespace run_front_end {

SourceLocation SourceLocation::from(const SourcePlace& where) {
    std::string file = where.file_name();
    for (char& c : file)
        c = reported_path_char(c);
    return SourceLocation{std::move(file), where.line(), where.column()};
}

std::string SourceLocation::to_text() const {
    // A position from debug data may know no column.
    if (column == 0)
        return file + ":" + std::to_string(line);
    return file + ":" + std::to_string(line) + ":" + std::to_string(column);
}

}  // namespace run_front_end
