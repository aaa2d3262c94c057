// What the runners of a row test need at run time: the rows' names and their values in
// failure messages.

#include <string>

#include "run_front_end/test_registration.h"
#include "thread_context.h"

namespace run_front_end::detail {

std::string row_name(std::string_view name, std::size_t index, std::size_t last) {
    const std::string digits = std::to_string(index);
    const std::size_t width = std::to_string(last).size();
    std::string text(name);
    text += "::";
    text.append(width - digits.size(), '0');
    text += digits;
    return text;
}

void note_row_values(std::string text) {
    if (TestRecord* test = this_thread::test())
        test->set_row_text(std::move(text));
}

}  // namespace run_front_end::detail
