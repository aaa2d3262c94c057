#pragma once

// The rows of a TEST_ROWS marking: how the rows are taken from what the marking was given, and
// how each row's test is named.
//
// A row's test is named `name::<row name>`. The row name is the row's own when its type
// offers one, else its index:
//   - a function `row_name(const Row&)` found by argument-dependent lookup (declared in the
//     namespace of Row), returning text (anything that converts to std::string_view);
//   - else a data member `name` that converts to std::string_view;
//   - else the row's index, zero-padded to the width of the last index (name::07 among
//     eleven rows), so that the rows list in their order.
// Row names are given once each in a test, and none is empty: a row name that repeats
// stops the program at start-up, naming the test and the row name.

#include <concepts>
#include <cstddef>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace run_front_end::detail {

namespace row_naming {
// Stands in the way of every other `row_name` of the enclosing namespaces, so that a row's
// name function is found by argument-dependent lookup alone.
void row_name() = delete;

template <typename Row>
concept named_by_function = requires(const Row& row) {
    { row_name(row) } -> std::convertible_to<std::string_view>;
};

template <typename Row>
std::string name_from_function(const Row& row) {
    return std::string(std::string_view(row_name(row)));
}
}  // namespace row_naming

template <typename Row>
concept named_by_member = requires(const Row& row) {
    { row.name } -> std::convertible_to<std::string_view>;
};

// Whether the rows of this type name themselves.
template <typename Row>
inline constexpr bool kRowsNameThemselves =
    row_naming::named_by_function<Row> || named_by_member<Row>;

// The index `index` zero-padded to the width of the last of `count` indexes.
std::string padded_row_index(std::size_t index, std::size_t count);

// The row names of `rows`, in their order: their own, or their padded indexes.
template <typename Row>
std::vector<std::string> row_names(const std::vector<Row>& rows) {
    std::vector<std::string> names;
    names.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if constexpr (row_naming::named_by_function<Row>)
            names.push_back(row_naming::name_from_function(rows[i]));
        else if constexpr (named_by_member<Row>)
            names.push_back(std::string(std::string_view(rows[i].name)));
        else
            names.push_back(padded_row_index(i, rows.size()));
    }
    return names;
}

// The start-up error for the first row name of `names` that is empty or given a second time,
// naming the test `test` marked at `place` and both rows; nothing when every name is good.
std::optional<std::string> row_name_error(std::string_view test,
                                          const std::vector<std::string>& names,
                                          std::string_view place);

// Whether a marking's rows can be made: one braced list of Row, or one expression that
// yields a range of values that convert to Row. Only declared: the marking asks decltype.
template <typename Given, typename Row>
concept range_of_rows = std::ranges::input_range<Given> &&
    std::convertible_to<std::ranges::range_reference_t<Given>, Row>;
// A vector of rows that the expression made is moved from: its rows need not be copyable.
template <typename Given, typename Row>
concept rows_source = std::same_as<Given, std::vector<Row>> || range_of_rows<Given, Row>;

template <typename Row, std::size_t N>
std::true_type rows_accepted(Row (&&rows)[N]);
template <typename Row, typename... Given>
std::bool_constant<sizeof...(Given) == 1 && (rows_source<Given, Row> && ...)> rows_accepted(
    Given&&... given);

// The rows a marking was given, as a vector: a braced list's rows are moved out of it, and so
// is a std::vector<Row> that a function returned (so that rows that cannot be copied may be
// given); any other range's are converted to Row one by one. A refused source gives no rows:
// the marking's own assertion reports it.
template <typename Row, std::size_t N>
std::vector<Row> rows_of(Row (&&rows)[N]) {
    return std::vector<Row>(std::make_move_iterator(std::begin(rows)),
                            std::make_move_iterator(std::end(rows)));
}
template <typename Row, typename... Given>
std::vector<Row> rows_of([[maybe_unused]] Given&&... given) {
    if constexpr (sizeof...(Given) == 1 && (std::same_as<Given, std::vector<Row>> && ...)) {
        return std::move(given...);
    } else {
        std::vector<Row> rows;
        if constexpr (decltype(rows_accepted<Row>(std::forward<Given>(given)...))::value) {
            for (auto&& row : (given, ...))
                rows.push_back(static_cast<Row>(std::forward<decltype(row)>(row)));
        }
        return rows;
    }
}

}  // namespace run_front_end::detail
