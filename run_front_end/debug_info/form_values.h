#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "byte_reader.h"

namespace run_front_end::debug_info {

// What the encoding of a unit's fields depends on.
struct UnitFormat {
    std::uint16_t version = 0;
    std::uint8_t address_size = 8;
    std::uint8_t offset_size = 4;  // 8 in 64-bit DWARF
};

// A unit's length field: the length of the rest, and 64-bit DWARF when it says so. Nothing
// for a reserved value.
struct InitialLength {
    std::uint64_t length = 0;
    bool dwarf64 = false;
};
std::optional<InitialLength> read_initial_length(ByteReader& reader);

// The kind of value an attribute form holds.
enum class ValueKind {
    Constant,       // data, flag, udata, sdata, implicit const
    Address,        // addr
    AddressIndex,   // addrx: an entry of .debug_addr
    Reference,      // a reference into the unit (ref1 ... ref_udata): relative to the unit
    GlobalRef,      // ref_addr: an offset in .debug_info
    SectionOffset,  // sec_offset: an offset in another section (lines, ranges)
    RangeIndex,     // rnglistx
    Text,           // string: in place
    StrOffset,      // strp: an offset in .debug_str
    LineStrOffset,  // line_strp: an offset in .debug_line_str
    StrIndex,       // strx: an entry of .debug_str_offsets
    Other,          // blocks, expressions, signatures and what this reader does not use
};

struct FormValue {
    ValueKind kind = ValueKind::Other;
    std::uint64_t number = 0;
    std::string_view text;  // for Text
};

// Reads one value of `form` (indirect forms resolved); nothing for a form this reader does
// not know, whose size is then unknown too.
std::optional<FormValue> read_form_value(ByteReader& reader, std::uint64_t form,
                                         const UnitFormat& format, std::int64_t implicit_const = 0);

// The form code of implicit constants, whose value stands in the abbreviation.
inline constexpr std::uint64_t kFormImplicitConst = 0x21;

}  // namespace run_front_end::debug_info
