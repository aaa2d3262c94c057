#pragma once

#include <string>

#include "option_table.h"

namespace run_front_end {

// One row of the option listing, without a line end: the names and hint, then the
// description re-flowed into lines of at most 54 bytes from column 24 on. When no entry of
// the table has a short name, rows leave out the room for one.
std::string help_row(const OptionEntry& entry, bool table_has_short_names);

// Every listed entry of the option table as a help row, each followed by a line end.
std::string option_listing();

}  // namespace run_front_end
