#pragma once

#include <string>
#include <string_view>

namespace run_front_end {

// `text` escaped for the inside of a JSON string: the double quote, the backslash and the
// control bytes 0x00 to 0x1F and 0x7F are escaped (short forms where JSON has them, else
// \u00xx in lower case); every other byte, including those of 0x80 and above, is copied
// unchanged.
std::string json_escape(std::string_view text);

// `text` decoded as UTF-8 (each invalid sequence replaced by U+FFFD), then escaped as above:
// the form of every string member of the JSON lines, so that a strict reader accepts them.
std::string json_string_content(std::string_view text);

}  // namespace run_front_end
