// What the tests of a row test need: their names, checked when the program starts, and their
// row's values in failure messages.

#include "run_front_end/test_rows.h"

#include <string>
#include <unordered_map>

#include "run_front_end/test_registration.h"
#include "thread_context.h"

namespace run_front_end::detail {

// Pads to the width of the last index, count - 1, so that byte order of the results matches row
// order: index 3 of 11 rows gives "03", of 10 rows "3". A count of 0 is handled apart because 0 -
// 1 would wrap to a huge unsigned number.
std::string padded_row_index(std::size_t index, std::size_t count) {
    const std::string digits = std::to_string(index);
    const std::size_t width = std::to_string(count > 0 ? count - 1 : 0).size();
    return std::string(width > digits.size() ? width - digits.size() : 0, '0') + digits;
}

std::optional<std::string> row_name_error(std::string_view test,
                                          const std::vector<std::string>& names,
                                          std::string_view place) {
    // The keys are views into `names`, which must stay unchanged while the map lives.
    std::unordered_map<std::string_view, std::size_t> first_row;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i].empty()) {
            return "the row " + std::to_string(i) + " of the test `" + std::string(test) +
                   "` marked at " + std::string(place) + " has an empty name";
        }
        // emplace leaves an existing entry alone, so `seen` gives the earlier row: names x, y, x
        // report rows 0 and 2.
        const auto [seen, added] = first_row.emplace(names[i], i);
        if (!added) {
            return "the row name `" + names[i] + "` is given twice in the test `" +
                   std::string(test) + "` marked at " + std::string(place) + ": rows " +
                   std::to_string(seen->second) + " and " + std::to_string(i);
        }
    }
    return std::nullopt;
}

void note_row_values(std::string text) {
    // On a thread without a test the text is dropped.
    if (TestRecord* test = this_thread::test())
        test->set_row_text(std::move(text));
}

}  // namespace run_front_end::detail
