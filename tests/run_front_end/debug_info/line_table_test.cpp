#include "line_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace run_front_end::debug_info {
namespace {

using ByteList = std::vector<std::uint8_t>;

// Little-endian bytes of a value.
void put(ByteList& out, std::uint64_t value, std::size_t size) {
    // `size` may be at most 8, since a shift by 64 or more is undefined. Bytes above `size` are
    // dropped: 0x1000 in two bytes is 00 10.
    for (std::size_t i = 0; i < size; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
void put_text(ByteList& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

// The header fields the tests use: line_base -5, line_range 14, opcode_base 13 (the
// standard opcodes of DWARF 4 and 5), or 14 with one opcode beyond them taking two operands.
struct Program {
    // Only the thresholds 4 and 5 change the layout, so version 6 is written just like 5 and
    // differs in nothing but its number.
    int version = 5;
    bool dwarf64 = false;
    // special() assumes 13 here. A program with 14 has to use other opcodes, because its special
    // opcodes begin one higher.
    std::uint8_t opcode_base = 13;
    // The divisor when a special opcode is split into its address and line advances, which is why
    // 0 cannot be decoded.
    std::uint8_t line_range = 14;
    ByteList opcodes;
};

// A whole .debug_line unit: directories "/root" and "src", files "a.cpp" (in "src") and
// "b.h" (in "/root"); DWARF 5 numbers them from 0 with "a.cpp" as file 0 and 1, earlier
// versions from 1.
ByteList unit_of(const Program& program) {
    ByteList header;
    header.push_back(1);  // minimum instruction length
    // DWARF 3 lacks this byte; writing it there would shift each later field by one.
    if (program.version >= 4)
        header.push_back(1);  // maximum operations per instruction
    header.push_back(1);      // default is_stmt
    // A signed byte, stored as 0xfb.
    header.push_back(static_cast<std::uint8_t>(-5));
    header.push_back(program.line_range);
    header.push_back(program.opcode_base);
    // Operand counts of opcodes 1 to 13. The header takes the first opcode_base - 1 of them, so a
    // base above 14 would run past the end of this list.
    const ByteList standard = {0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 1, 2};
    header.insert(header.end(), standard.begin(), standard.begin() + (program.opcode_base - 1));
    if (program.version >= 5) {
        header.insert(header.end(), {1, 1, 0x08});  // directories: a path, as a string
        header.push_back(2);
        put_text(header, "/root");
        put_text(header, "src");
        header.insert(header.end(), {2, 1, 0x08, 2, 0x0b});  // files: path, directory (data1)
        // Must equal the number of entries below. A line program starts with file register 1, so
        // listing "a.cpp" as both 0 and 1 makes it the default file here as in DWARF 4.
        header.push_back(3);
        for (const auto& [name, directory] :
             {std::pair<const char*, int>{"a.cpp", 1}, {"a.cpp", 1}, {"b.h", 0}}) {
            put_text(header, name);
            header.push_back(static_cast<std::uint8_t>(directory));
        }
    } else {
        put_text(header, "src");  // directory 1; 0 is the unit's own
        header.push_back(0);
        for (const auto& [name, directory] :
             {std::pair<const char*, int>{"a.cpp", 1}, {"b.h", 0}}) {
            put_text(header, name);
            // Directory, modification time and length are ULEB128 numbers; each fits one byte
            // while it is below 128.
            header.insert(header.end(), {static_cast<std::uint8_t>(directory), 0, 0});
        }
        // Before DWARF 5 the tables carry no counts: an empty name ends each of them.
        header.push_back(0);
    }

    const std::size_t offset_size = program.dwarf64 ? 8 : 4;
    ByteList body;
    put(body, static_cast<std::uint64_t>(program.version), 2);
    if (program.version >= 5)
        body.insert(body.end(), {8, 0});  // address size, segment selector size
    // Counts the bytes from just after this field to the first opcode, so the header has to be
    // complete before its size is written.
    put(body, header.size(), offset_size);
    body.insert(body.end(), header.begin(), header.end());
    body.insert(body.end(), program.opcodes.begin(), program.opcodes.end());

    ByteList unit;
    // This escape value in the 4-byte length marks 64-bit DWARF; the real length follows in 8
    // bytes.
    if (program.dwarf64)
        put(unit, 0xffffffffu, 4);
    // The unit length leaves out itself and the escape.
    put(unit, body.size(), offset_size);
    unit.insert(unit.end(), body.begin(), body.end());
    return unit;
}

// Opcodes.
ByteList set_address(std::uint64_t address) {
    // Extended opcode: 0, then the length 9 (one opcode byte and eight address bytes), then opcode
    // 2.
    ByteList out = {0, 9, 2};
    put(out, address, 8);
    return out;
}
const ByteList kEndSequence = {0, 1, 1};
const ByteList kCopy = {1};
ByteList special(int address_advance, int line_advance) {
    // Inverts the decoding for base 13, line base -5 and range 14. special(4, 2) is 13 + 7 + 56 =
    // 76; back again, 63 / 14 = 4 and 63 % 14 - 5 = 2. The line advance must lie in -5 to 8 and
    // the sum must not pass 255, for the cast would wrap it silently.
    return {static_cast<std::uint8_t>(13 + (line_advance + 5) + 14 * address_advance)};
}
// A braced part such as {2, 4} is a list of those two bytes, not two copies of 4, and {8} is the
// single byte 8.
ByteList join(std::initializer_list<ByteList> parts) {
    ByteList all;
    for (const ByteList& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

struct Position {
    std::string file;
    std::uint32_t line = 0;
    std::uint32_t column = 0;
    bool operator==(const Position&) const = default;
};

std::optional<Position> position_at(const ByteList& unit, std::uint64_t address) {
    DebugSections sections;
    sections.line = unit;
    // "/build" stands for the unit's own directory, to which DWARF 4 files in directory 0 are
    // relative.
    const std::optional<LineTable> table = LineTable::read(sections, {}, 0, "/build");
    if (!table)
        return std::nullopt;
    const LineRow* row = table->find(address);
    if (row == nullptr)
        return Position{"<none>", 0, 0};
    // The name is copied into a string because the table ends with this function.
    return Position{std::string(table->file_name(row->file)), row->line, row->column};
}

TEST(LineTable, RunsTheLineProgram) {
    const struct {
        const char* what;
        Program program;
        std::uint64_t address;
        std::optional<Position> expected;  // nothing: the header is refused
    } cases[] = {
        {"a special opcode moves address and line and adds a row",
         {5, false, 13, 14,
          join({set_address(0x1000), special(0, 8), special(4, 2), special(8, 0), kEndSequence})},
         0x1005,
         Position{"src/a.cpp", 11, 0}},
        {"the last row at or before the address counts",
         {5, false, 13, 14,
          join({set_address(0x1000), special(0, 8), special(4, 2), special(8, 0), kEndSequence})},
         0x1003,
         Position{"src/a.cpp", 9, 0}},
        {"advance_pc, a negative advance_line, set_column and copy",
         {5, false, 13, 14,
          join({set_address(0x2000),
                {3, 0x28},
                kCopy,  // line 41
                {2, 0x10},
                {3, 0x7d},
                {5, 7},
                kCopy,  // +16, line 38, column 7
                {2, 4},
                kEndSequence})},
         0x2012,
         Position{"src/a.cpp", 38, 7}},
        {"const_add_pc advances by the address advance of opcode 255 (17 here)",
         {5, false, 13, 14,
          join({set_address(0x3000), kCopy, {8}, special(0, 3), {2, 1}, kEndSequence})},
         0x3011,
         Position{"src/a.cpp", 4, 0}},
        {"fixed_advance_pc takes a two-byte operand",
         {5, false, 13, 14,
          join({set_address(0x4000), kCopy, {9, 0x00, 0x01}, special(0, 1), {2, 1}, kEndSequence})},
         0x4100,
         Position{"src/a.cpp", 2, 0}},
        {"set_file picks a file with an absolute directory",
         {5, false, 13, 14, join({set_address(0x5000), {4, 2}, kCopy, {2, 2}, kEndSequence})},
         0x5001,
         Position{"/root/b.h", 1, 0}},
        {"DWARF 4: file 2, and directory 0 is the unit's",
         {4, false, 13, 14, join({set_address(0x5000), {4, 2}, kCopy, {2, 2}, kEndSequence})},
         0x5001,
         Position{"/build/b.h", 1, 0}},
        {"DWARF 4 numbers files from 1",
         {4, false, 13, 14, join({set_address(0x5000), kCopy, {2, 2}, kEndSequence})},
         0x5000,
         Position{"src/a.cpp", 1, 0}},
        {"DWARF 3 has no maximum of operations in its header",
         {3, false, 13, 14, join({set_address(0x5000), special(0, 4), {2, 2}, kEndSequence})},
         0x5001,
         Position{"src/a.cpp", 5, 0}},
        {"define_file adds a file after the header's",
         {4, false, 13, 14,
          join({set_address(0x6000),
                {0, 8, 3, 'n', '.', 'h', 0, 0, 0, 0},
                {4, 3},
                kCopy,
                {2, 2},
                kEndSequence})},
         0x6001,
         Position{"n.h", 1, 0}},
        {"an opcode past the standard ones skips the operands its length gives",
         {5, false, 14, 14,
          join({set_address(0x7000), {13, 0x81, 0x01, 0x05}, {1}, {2, 2}, kEndSequence})},
         0x7000,
         Position{"src/a.cpp", 1, 0}},
        {"an unknown extended opcode is skipped whole",
         {5, false, 13, 14,
          join({set_address(0x7000),
                {0, 3, 0x80, 0xaa, 0xbb},
                special(0, 2),
                {2, 2},
                kEndSequence})},
         0x7001,
         Position{"src/a.cpp", 3, 0}},
        {"the end of a sequence is past its code",
         {5, false, 13, 14, join({set_address(0x8000), kCopy, {2, 4}, kEndSequence})},
         0x8004,
         Position{"<none>", 0, 0}},
        {"an address before every sequence has no row",
         {5, false, 13, 14, join({set_address(0x8000), kCopy, {2, 4}, kEndSequence})},
         0x7fff,
         Position{"<none>", 0, 0}},
        {"rows after the last end of a sequence belong to none",
         {5, false, 13, 14, join({set_address(0x9000), kCopy, {2, 4}, kCopy})},
         0x9000,
         Position{"<none>", 0, 0}},
        {"sequences out of address order, and one of a dropped routine at 0",
         {5, false, 13, 14,
          join({set_address(0xb000),
                {3, 20},
                kCopy,
                {2, 8},
                kEndSequence,  //
                set_address(0),
                kCopy,
                {2, 0x20},
                kEndSequence,  //
                set_address(0xa000),
                {3, 10},
                kCopy,
                {2, 8},
                kEndSequence})},
         0xa004,
         Position{"src/a.cpp", 11, 0}},
        {"64-bit DWARF",
         {5, true, 13, 14, join({set_address(0xc000), special(0, 6), {2, 2}, kEndSequence})},
         0xc001,
         Position{"src/a.cpp", 7, 0}},
        {"a line range of 0 is refused",
         {5, false, 13, 0, join({set_address(0xc000), kCopy, kEndSequence})},
         0xc000,
         std::nullopt},
        {"an unknown version is refused",
         {6, false, 13, 14, join({set_address(0xc000), kCopy, kEndSequence})},
         0xc000,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<Position> found = position_at(unit_of(c.program), c.address);
        // A mismatch ends the whole test here, so below both optionals are known to hold a value.
        ASSERT_EQ(found.has_value(), c.expected.has_value());
        if (found) {
            EXPECT_EQ(found->file, c.expected->file);
            EXPECT_EQ(found->line, c.expected->line);
            EXPECT_EQ(found->column, c.expected->column);
        }
    }
}

TEST(LineTable, SurvivesEveryCutOfAUnit) {
    const ByteList unit =
        unit_of({5, false, 13, 14,
                 join({set_address(0x1000), special(0, 8), special(4, 2), kEndSequence})});
    for (std::size_t size = 0; size < unit.size(); ++size) {
        DebugSections sections;
        // A vector of just `size` bytes, so the rest of the unit does not lie behind the cut for a
        // reader to find.
        const ByteList cut(unit.begin(), unit.begin() + static_cast<std::ptrdiff_t>(size));
        sections.line = cut;
        const std::optional<LineTable> table = LineTable::read(sections, {}, 0, "");
        // A unit cut short claims more bytes than there are, so nothing is read.
        EXPECT_FALSE(table.has_value()) << size;
    }
}

}  // namespace
}  // namespace run_front_end::debug_info
