/*
 * Builds the texts of failed comparison checks from operands that are already rendered as strings.
 * Nothing is compared or reported here.
 */
#include "run_front_end/checks.h"

namespace run_front_end {

std::string_view comparison_operator(Comparison comparison) {
    switch (comparison) {
        case Comparison::Equal:
            return "==";
        case Comparison::NotEqual:
            return "!=";
        case Comparison::Less:
            return "<";
        case Comparison::LessEqual:
            return "<=";
        case Comparison::Greater:
            return ">";
        case Comparison::GreaterEqual:
            return ">=";
    }
    // Reached only by a value outside the enumerators; the switch has no default.
    return "?";
}

// Equal with "1", "2" and the message "sum" gives "assertion `left == right` failed: sum", then
// the two values on lines of their own. A message that is present but empty still adds the ": ".
std::string comparison_failure_message(Comparison comparison, const std::string& left,
                                       const std::string& right,
                                       std::optional<std::string_view> message) {
    std::string text = "assertion `left ";
    text += comparison_operator(comparison);
    text += " right` failed";
    if (message) {
        text += ": ";
        text += *message;
    }
    text += "\n  left: ";
    text += left;
    // One space more than before "left", so that both colons line up.
    text += "\n right: ";
    text += right;
    return text;
}

}  // namespace run_front_end

namespace run_front_end::detail {

std::string approximate_failure_message(const std::string& bound, const std::string& left,
                                        const std::string& right, const std::string& difference) {
    return "assertion `|left - right| <= " + bound + "` failed\n  left: " + left +
           "\n right: " + right + "\n  diff: " + difference;
}

}  // namespace run_front_end::detail
