/*
 * Decodes compiled terminfo data into lists of booleans, numbers and strings, and answers queries
 * by capability name. Parsing walks the sections strictly in file order through a bounds-checked
 * reader, since each section starts where the previous one ended. Malformed input yields no
 * description rather than a partial one. The accessors turn a name into a standard index and look
 * that up in the lists, which may be shorter than the set of standard names.
 */
#include "terminfo_description.h"

#include <fstream>

#include "terminfo_capabilities.h"

namespace run_front_end {
namespace {

// Octal for 0x011a, stored low byte first, so such data begins with the bytes 0x1a 0x01.
constexpr std::uint16_t kLegacyMagic = 0432;
constexpr std::uint16_t kExtendedNumberMagic = 01036;
constexpr std::int32_t kAbsent = -1;
constexpr std::int32_t kCancelled = -2;
// This is 254, the same bit pattern as -2 in a signed byte.
constexpr unsigned char kCancelledBoolean = 0376;

// Reads little-endian integers from a byte range, refusing to go past its end.
class ByteReader {
  public:
    explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}

    std::size_t position() const { return position_; }

    std::optional<std::string_view> take(std::size_t count) {
        // position_ never passes the end, so this subtraction cannot wrap, whereas position_ +
        // count could overflow. A refused request leaves the position where it was.
        if (count > bytes_.size() - position_)
            return std::nullopt;
        const std::string_view taken = bytes_.substr(position_, count);
        position_ += count;
        return taken;
    }

    std::optional<std::int32_t> signed_little_endian(std::size_t width) {
        const auto taken = take(width);
        if (!taken)
            return std::nullopt;
        std::uint32_t value = 0;
        // Goes from the last byte to the first: 0x1a 0x01 gives 0x01, then 0x011a.
        for (std::size_t i = width; i-- > 0;)
            value = value << 8 | static_cast<unsigned char>((*taken)[i]);
        // The bytes 0xfe 0xff form 0xfffe, which must become -2 for the marker checks to recognise
        // it.
        if (width == 2)  // sign-extend a 16-bit value
            return static_cast<std::int32_t>(static_cast<std::int16_t>(value));
        return static_cast<std::int32_t>(value);
    }

  private:
    std::string_view bytes_;
    std::size_t position_ = 0;
};

std::vector<std::string> split_names(std::string_view text) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (true) {
        const std::size_t bar = text.find('|', start);
        // At the last name bar is npos; the length is then larger than what remains, and substr
        // cuts it to the end. Text without a bar gives a single name.
        names.emplace_back(text.substr(start, bar - start));
        if (bar == std::string_view::npos)
            break;
        start = bar + 1;
    }
    return names;
}

// A value of the numbers or strings section: non-negative, or one of the two markers.
bool is_valid_entry(std::int32_t value) {
    return value >= 0 || value == kAbsent || value == kCancelled;
}

// Returns null both for an unknown name and for a standard one past the end of the list. The
// pointer goes stale when the vector grows.
template <typename T>
const T* at(const std::vector<T>& values, std::optional<std::size_t> index) {
    if (!index || *index >= values.size())
        return nullptr;
    return &values[*index];
}

template <typename T, typename V>
bool store(std::vector<T>& values, std::optional<std::size_t> index, V&& value, T empty) {
    if (!index)
        return false;
    // Storing at index 13 in an empty list grows it to 14 entries, the first 13 of them filled
    // with the empty value.
    if (*index >= values.size())
        values.resize(*index + 1, empty);
    values[*index] = std::forward<V>(value);
    return true;
}

}  // namespace

bool TerminalDescription::boolean_capability(std::string_view name) const {
    const auto index = terminfo::boolean_index(name);
    // False can mean an unknown name, an entry the description does not store, or a flag that is
    // off.
    return index && *index < booleans.size() && booleans[*index];
}

std::optional<std::int32_t> TerminalDescription::numeric_capability(std::string_view name) const {
    const auto* value = at(numbers, terminfo::number_index(name));
    return value != nullptr ? *value : std::nullopt;
}

std::optional<std::string_view> TerminalDescription::string_capability(
    std::string_view name) const {
    const auto* value = at(strings, terminfo::string_index(name));
    if (value == nullptr || !value->has_value())
        return std::nullopt;
    // The view points into this description's own string, so it must not outlive the description
    // or a later change to that entry.
    return std::string_view(**value);
}

bool TerminalDescription::set_boolean(std::string_view name, bool value) {
    const auto index = terminfo::boolean_index(name);
    if (!index)
        return false;
    if (*index >= booleans.size())
        booleans.resize(*index + 1, false);
    booleans[*index] = value;
    return true;
}

bool TerminalDescription::set_number(std::string_view name, std::optional<std::int32_t> value) {
    return store(numbers, terminfo::number_index(name), value, std::optional<std::int32_t>());
}

bool TerminalDescription::set_string(std::string_view name, std::optional<std::string> value) {
    return store(strings, terminfo::string_index(name), std::move(value),
                 std::optional<std::string>());
}

std::optional<TerminalDescription> parse_terminfo(std::string_view bytes) {
    ByteReader reader(bytes);

    const auto magic = reader.signed_little_endian(2);
    if (!magic)
        return std::nullopt;
    std::size_t number_width = 0;
    if (*magic == kLegacyMagic)
        number_width = 2;
    else if (*magic == kExtendedNumberMagic)
        number_width = 4;
    else
        return std::nullopt;

    std::size_t sizes[5] = {};  // names size, booleans, numbers, strings, string table size
    for (std::size_t& size : sizes) {
        const auto value = reader.signed_little_endian(2);
        // Refusing negative sizes keeps the cast from producing huge counts; what passes is at
        // most 32767.
        if (!value || *value < 0)
            return std::nullopt;
        size = static_cast<std::size_t>(*value);
    }
    const auto [names_size, boolean_count, number_count, string_count, table_size] = sizes;

    TerminalDescription description;

    const auto names = reader.take(names_size);
    if (!names)
        return std::nullopt;
    // The name list must end with a NUL inside its own section; bytes after that NUL are ignored.
    const std::size_t names_end = names->find('\0');
    if (names_end == std::string_view::npos)
        return std::nullopt;
    description.names = split_names(names->substr(0, names_end));

    const auto flags = reader.take(boolean_count);
    if (!flags)
        return std::nullopt;
    description.booleans.reserve(boolean_count);
    for (const char flag : *flags) {
        const auto value = static_cast<unsigned char>(flag);
        if (value != 0 && value != 1 && value != kCancelledBoolean)
            return std::nullopt;
        // A cancelled flag is accepted but stored as false, just like an absent one.
        description.booleans.push_back(value == 1);
    }

    // The numbers start on an even byte.
    if (reader.position() % 2 != 0 && !reader.take(1))
        return std::nullopt;

    description.numbers.reserve(number_count);
    for (std::size_t i = 0; i < number_count; ++i) {
        const auto value = reader.signed_little_endian(number_width);
        if (!value || !is_valid_entry(*value))
            return std::nullopt;
        // Absent and cancelled numbers both become an empty entry, which keeps the later ones at
        // their standard index.
        description.numbers.push_back(*value >= 0 ? value : std::nullopt);
    }

    // The string table follows all the offsets, so they are collected first and resolved once it
    // has been read.
    std::vector<std::int32_t> offsets;
    offsets.reserve(string_count);
    for (std::size_t i = 0; i < string_count; ++i) {
        // Offsets take two bytes in both formats; only the numbers section uses number_width.
        const auto offset = reader.signed_little_endian(2);
        if (!offset || !is_valid_entry(*offset))
            return std::nullopt;
        offsets.push_back(*offset);
    }

    const auto table = reader.take(table_size);
    if (!table)
        return std::nullopt;
    description.strings.reserve(string_count);
    for (const std::int32_t offset : offsets) {
        if (offset < 0) {
            // The empty entry holds the place, so later strings keep their index.
            description.strings.emplace_back();
            continue;
        }
        const auto start = static_cast<std::size_t>(offset);
        if (start >= table->size())
            return std::nullopt;
        // In a table of a, b, NUL, c, d, NUL, offset 3 finds its end at 5 and yields "cd". A
        // string without a NUL before the table ends rejects the whole description.
        const std::size_t end = table->find('\0', start);
        if (end == std::string_view::npos)
            return std::nullopt;
        description.strings.emplace_back(std::string(table->substr(start, end - start)));
    }
    return description;
}

std::optional<TerminalDescription> read_terminfo_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    // Only the standard sections are read, and they never need more than this.
    std::string bytes(kMaxStandardSectionsSize, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file shorter than the buffer sets the end and fail flags but not bad, so it is accepted
    // here.
    if (file.bad())
        return std::nullopt;
    // Cuts the buffer to the bytes really read; otherwise the zero padding would be parsed as file
    // content.
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    return parse_terminfo(bytes);
}

}  // namespace run_front_end
