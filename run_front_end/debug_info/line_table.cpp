/*
 * Decodes one unit of .debug_line into rows that map addresses to file, line and column, then
 * answers lookups by address. LineTable::read parses the header, builds the file paths, and runs
 * the opcodes over a set of registers, appending a row at each emit. Each end of sequence hands
 * the rows since the last one to add_sequence, which orders them and records their address range.
 * finish must run after the last sequence, because find relies on the order and the running
 * highest_end that it sets up.
 */
#include "line_table.h"

#include <algorithm>

#include "form_values.h"

namespace run_front_end::debug_info {
namespace {

// Unix and Windows forms both count, whatever the host: "/usr/a.h", "\a.h" and "C:\a.h". The drive
// letter itself is not checked, so "C:a.h" counts too.
bool is_absolute(std::string_view path) {
    return path.starts_with('/') || path.starts_with('\\') || (path.size() >= 2 && path[1] == ':');
}

// "src" and "a.c" give "src/a.c", and so does "src/" with "a.c". An empty directory leaves the
// name as it is, and an empty name stays empty instead of turning into the directory's path.
std::string joined(std::string_view directory, std::string_view name) {
    if (name.empty() || directory.empty() || is_absolute(name))
        return std::string(name);
    std::string path(directory);
    if (!path.ends_with('/') && !path.ends_with('\\'))
        path += '/';
    path += name;
    return path;
}

// The text a path attribute of a DWARF 5 header holds.
std::string_view path_text(const FormValue& value, const StringSections& strings) {
    switch (value.kind) {
        case ValueKind::Text:
            return value.text;
        case ValueKind::LineStrOffset:
            return strings.line_str.at(value.number);
        case ValueKind::StrOffset:
            return strings.str.at(value.number);
        // An empty path still fills its entry's place in the list, so the numbers of later files
        // stay right.
        default:
            return {};
    }
}

constexpr std::uint64_t kPathContent = 1;       // DW_LNCT_path
constexpr std::uint64_t kDirectoryContent = 2;  // DW_LNCT_directory_index

// A DWARF 5 entry list (directories or files): its format, then its entries. Each entry
// gives a path and a directory index.
struct Entry {
    // A view, not a copy: it is good only while the section it came from stays in memory. joined
    // makes the owned string that the table keeps.
    std::string_view path;
    // Stays 0, the first directory, when the format has no directory field.
    std::uint64_t directory = 0;
};
// Leaves `header` just after the list, so read calls it twice in a row: directories first, then
// files. One unreadable value drops the whole list, since the start of the next value would be
// unknown.
std::optional<std::vector<Entry>> read_entries(ByteReader& header, const StringSections& strings,
                                               const UnitFormat& format) {
    const std::uint8_t format_count = header.u8();
    std::vector<std::pair<std::uint64_t, std::uint64_t>> fields;  // content, form
    for (std::uint8_t i = 0; i < format_count && header.ok(); ++i) {
        // Read in its own statement because C++ does not fix the order in which a call's arguments
        // are evaluated; two uleb() calls in one argument list could swap content and form.
        const std::uint64_t content = header.uleb();
        fields.emplace_back(content, header.uleb());
    }
    const std::uint64_t count = header.uleb();
    // Every entry takes at least a byte unless it has no fields at all.
    if (!header.ok() || (format_count != 0 && count > header.remaining()) ||
        (format_count == 0 && count > 0)) {
        return std::nullopt;
    }
    std::vector<Entry> entries;
    // The check above keeps `count` within the bytes left in the header, so a corrupt count cannot
    // ask for an arbitrary amount of memory.
    entries.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
        Entry entry;
        for (const auto& [content, form] : fields) {
            // Read even when the content type is not used below, because the next field starts
            // where this one ends.
            const std::optional<FormValue> value = read_form_value(header, form, format);
            if (!value || !header.ok())
                return std::nullopt;
            if (content == kPathContent)
                entry.path = path_text(*value, strings);
            else if (content == kDirectoryContent)
                entry.directory = value->number;
        }
        entries.push_back(entry);
    }
    return entries;
}

// The line program's registers (DWARF 5, 6.2.2).
struct Registers {
    std::uint64_t address = 0;
    // The operation slot within a VLIW instruction; stays 0 when an instruction holds a single
    // operation.
    std::uint64_t op_index = 0;
    std::uint64_t file = 1;
    std::uint64_t line = 1;
    std::uint64_t column = 0;
};

}  // namespace

std::optional<LineTable> LineTable::read(const DebugSections& sections,
                                         const StringSections& strings, std::uint64_t offset,
                                         std::string_view comp_dir) {
    ByteReader unit(sections.line, offset);
    const std::optional<InitialLength> length = read_initial_length(unit);
    if (!length || !unit.ok())
        return std::nullopt;
    // A reader over this unit alone, so that a faulty program cannot run on into the next unit.
    ByteReader program(unit.take(length->length));
    if (!unit.ok())
        return std::nullopt;
    UnitFormat format;
    format.offset_size = length->dwarf64 ? 8 : 4;
    format.version = program.u16();
    if (format.version < 2 || format.version > 5)
        return std::nullopt;
    if (format.version >= 5) {
        format.address_size = program.u8();
        program.skip(1);  // segment selector size
    }
    const std::uint64_t header_length = program.unsigned_of(format.offset_size);
    // The header gets its own reader of header_length bytes. `program` then stands at the first
    // opcode, even if the header ends with data that is not read here.
    ByteReader header(program.take(header_length));
    const std::uint8_t min_instruction_length = header.u8();
    // The field exists only from version 4 on; older programs have one operation per instruction.
    const std::uint8_t max_operations = format.version >= 4 ? header.u8() : 1;
    header.skip(1);  // default is_stmt: every row counts here
    // Signed, so that a special opcode can also move the line back: the byte 0xfb is -5.
    const auto line_base = static_cast<std::int8_t>(header.u8());
    const std::uint8_t line_range = header.u8();
    const std::uint8_t opcode_base = header.u8();
    // line_range is a divisor below, and an opcode_base of 0 would wrap the length of the next
    // take to a huge number.
    if (!header.ok() || !program.ok() || line_range == 0 || opcode_base == 0)
        return std::nullopt;
    // One operand count for each standard opcode. Opcodes start at 1, so the count for opcode n is
    // at index n - 1.
    const Bytes standard_lengths = header.take(opcode_base - 1u);
    if (!header.ok())
        return std::nullopt;

    LineTable table;
    if (format.version >= 5) {
        const auto directories = read_entries(header, strings, format);
        if (!directories)
            return std::nullopt;
        const auto files = read_entries(header, strings, format);
        if (!files)
            return std::nullopt;
        for (const Entry& file : *files) {
            // A directory number past the list leaves the file with its name alone instead of
            // failing the table.
            const std::string_view directory = file.directory < directories->size()
                                                   ? (*directories)[file.directory].path
                                                   : std::string_view();
            table.files_.push_back(joined(directory, file.path));
        }
    } else {
        // comp_dir takes place 0, so the header's own directories count from 1, as file entries
        // refer to them. An empty string ends the list.
        std::vector<std::string_view> directories = {comp_dir};
        for (std::string_view directory = header.cstring(); header.ok() && !directory.empty();
             directory = header.cstring()) {
            directories.push_back(directory);
        }
        table.files_.emplace_back();  // files count from 1 before DWARF 5
        for (std::string_view name = header.cstring(); header.ok() && !name.empty();
             name = header.cstring()) {
            const std::uint64_t directory = header.uleb();
            header.uleb();  // modification time
            header.uleb();  // length
            table.files_.push_back(
                joined(directory < directories.size() ? directories[directory] : "", name));
        }
        if (!header.ok())
            return std::nullopt;
    }

    Registers registers;
    std::size_t sequence_start = 0;
    // Appends the current registers as a row. File, line and column keep their low 32 bits.
    const auto emit = [&] {
        table.rows_.push_back(LineRow{registers.address, static_cast<std::uint32_t>(registers.file),
                                      static_cast<std::uint32_t>(registers.line),
                                      static_cast<std::uint32_t>(registers.column)});
    };
    // Moves the address by an operation advance (for VLIW machines, over operation slots).
    const auto advance = [&](std::uint64_t operations) {
        // A max_operations of 0 also comes here, which keeps it from being a divisor below.
        if (max_operations <= 1) {
            registers.address += min_instruction_length * operations;
        } else {
            // With 3 operations per instruction and op_index 2, an advance of 2 gives 4 slots: the
            // address moves by one instruction and op_index becomes 1.
            const std::uint64_t slots = registers.op_index + operations;
            registers.address += min_instruction_length * (slots / max_operations);
            registers.op_index = slots % max_operations;
        }
    };
    const std::uint8_t special_advance_of_255 = static_cast<std::uint8_t>(255 - opcode_base);
    while (!program.at_end()) {
        const std::uint8_t opcode = program.u8();
        // Tested before the switch because opcode_base decides what is special: with a base of 10,
        // opcodes 10 and 11 are special and must not reach their standard cases.
        if (opcode >= opcode_base) {
            // One byte moves both address and line. With opcode_base 13, line_base -5 and
            // line_range 14, opcode 75 gives 62: the address advances by 62 / 14 = 4 operations
            // and the line by -5 + 62 % 14 = 1.
            const std::uint8_t adjusted = static_cast<std::uint8_t>(opcode - opcode_base);
            advance(adjusted / line_range);
            // A negative step becomes a large unsigned number, and the addition wraps round to the
            // smaller line.
            registers.line += static_cast<std::uint64_t>(line_base + adjusted % line_range);
            emit();
            continue;
        }
        switch (opcode) {
            case 0: {  // extended
                const std::uint64_t operation_length = program.uleb();
                // The operation reads from its own slice, so `program` goes on after it even when
                // its operands are unknown or only partly read.
                ByteReader operation(program.take(operation_length));
                if (!program.ok() || operation_length == 0)
                    break;
                switch (operation.u8()) {
                    case 1:  // end_sequence
                        // This row marks the end address. find does not return it, since a
                        // sequence covers only addresses below its end.
                        emit();
                        table.add_sequence(sequence_start, registers.address);
                        sequence_start = table.rows_.size();
                        registers = Registers{};
                        break;
                    case 2:  // set_address
                        // The operation's length sets the address width: whatever follows the
                        // opcode byte is the address.
                        registers.address = operation.unsigned_of(operation.remaining());
                        registers.op_index = 0;
                        break;
                    case 3: {  // define_file
                        const std::string_view name = operation.cstring();
                        operation.uleb();  // directory: names defined here are used as given
                        if (operation.ok())
                            table.files_.emplace_back(name);
                        break;
                    }
                    default:  // set_discriminator and others: skipped with their operands
                        break;
                }
                break;
            }
            case 1:  // copy
                emit();
                break;
            case 2:  // advance_pc
                advance(program.uleb());
                break;
            case 3:  // advance_line
                registers.line += static_cast<std::uint64_t>(program.sleb());
                break;
            case 4:  // set_file
                registers.file = program.uleb();
                break;
            case 5:  // set_column
                registers.column = program.uleb();
                break;
            case 8:  // const_add_pc
                // Advances the address as special opcode 255 would, but leaves the line alone and
                // adds no row. With opcode_base 13 and line_range 14 that is 242 / 14 = 17
                // operations.
                advance(special_advance_of_255 / line_range);
                break;
            case 9:  // fixed_advance_pc
                // The operand is added as it is, not scaled by min_instruction_length.
                registers.address += program.u16();
                registers.op_index = 0;
                break;
            case 6:   // negate_stmt
            case 7:   // set_basic_block
            case 10:  // set_prologue_end
            case 11:  // set_epilogue_begin
            default:  // set_isa, and opcodes this reader does not know: their operands
                // The index is in range: 0 has its own case, and opcodes from opcode_base up were
                // handled before the switch.
                for (std::uint8_t i = 0; i < standard_lengths[opcode - 1u]; ++i)
                    program.uleb();
                break;
        }
    }
    // Rows after the last end of a sequence belong to no complete sequence.
    table.rows_.resize(sequence_start);
    table.finish();
    return table;
}

// Records the rows from `first_row` to the end of rows_ as one sequence, so it must run before
// rows of the next one are added. A sequence that is turned down leaves its rows in rows_, where
// find does not reach them.
void LineTable::add_sequence(std::size_t first_row, std::uint64_t end) {
    const std::size_t count = rows_.size() - first_row;
    if (count == 0)
        return;
    const std::uint64_t start = rows_[first_row].address;
    if (end < start)
        return;
    // Rows of a sequence rise in address; bytes that say otherwise are put in order.
    const auto begin = rows_.begin() + static_cast<std::ptrdiff_t>(first_row);
    const auto by_address = [](const LineRow& a, const LineRow& b) {
        return a.address < b.address;
    };
    // The sort is stable because find picks the last of several rows at one address, which must
    // stay the last one the program emitted.
    if (!std::is_sorted(begin, rows_.end(), by_address))
        std::stable_sort(begin, rows_.end(), by_address);
    sequences_.push_back(Sequence{start, end, first_row, count, 0});
}

void LineTable::finish() {
    // Kept for the process's life: without the room that growing left.
    rows_.shrink_to_fit();
    sequences_.shrink_to_fit();
    std::stable_sort(sequences_.begin(), sequences_.end(),
                     [](const Sequence& a, const Sequence& b) { return a.start < b.start; });
    // A running maximum lets find stop early. Sequences [0, 0x500) and [0x100, 0x200) both get
    // 0x500, so a search for 0x300 passes the second and still reaches the first.
    std::uint64_t highest = 0;
    for (Sequence& sequence : sequences_) {
        highest = std::max(highest, sequence.end);
        sequence.highest_end = highest;
    }
}

// The search starts behind the last sequence whose start is at or before the address and walks
// back from there. The pointer returned is into rows_, so it lasts no longer than the table's
// rows.
const LineRow* LineTable::find(std::uint64_t address) const {
    auto after = std::upper_bound(
        sequences_.begin(), sequences_.end(), address,
        [](std::uint64_t place, const Sequence& sequence) { return place < sequence.start; });
    // Sequences may overlap (those of routines the linker dropped all start at 0): look back
    // as long as an earlier sequence can still reach the address.
    while (after != sequences_.begin() && (after - 1)->highest_end > address) {
        --after;
        if (address >= after->end)
            continue;
        const auto first = rows_.begin() + static_cast<std::ptrdiff_t>(after->first_row);
        const auto last = first + static_cast<std::ptrdiff_t>(after->row_count);
        const auto row = std::upper_bound(first, last, address,
                                          [](std::uint64_t place, const LineRow& candidate) {
                                              return place < candidate.address;
                                          });
        // `row` is the first row past the address, so the one before it covers the address.
        if (row != first)
            return &*(row - 1);
    }
    return nullptr;
}

// The view points into files_ and is good only while the table lives.
std::string_view LineTable::file_name(std::uint64_t file) const {
    return file < files_.size() ? std::string_view(files_[static_cast<std::size_t>(file)])
                                : std::string_view();
}

// Counts capacity rather than size, since that is what the vectors and strings have set aside.
std::size_t LineTable::memory_size() const {
    std::size_t size = rows_.capacity() * sizeof(LineRow) +
                       sequences_.capacity() * sizeof(Sequence) +
                       files_.capacity() * sizeof(std::string);
    for (const std::string& file : files_)
        size += file.capacity();
    return size;
}

}  // namespace run_front_end::debug_info
