/*
 * Decodes the length field that opens a unit and the attribute values inside it, moving the
 * caller's ByteReader past exactly the bytes each one takes. Values that are offsets, indexes or
 * references are returned as raw numbers tagged with their kind, so resolving them is left to the
 * caller. An empty result means the encoding was refused, but a read past the end of the data may
 * show only in the reader, so ok() must be checked as well.
 */
#include "form_values.h"

namespace run_front_end::debug_info {

std::optional<InitialLength> read_initial_length(ByteReader& reader) {
    const std::uint32_t length = reader.u32();
    if (!reader.ok())
        return std::nullopt;
    // The largest length the 32-bit form can hold is 0xffffffef; 0xfffffff0 to 0xfffffffe are
    // reserved and refused, and 0xffffffff announces a 64-bit length in the next 8 bytes.
    if (length < 0xfffffff0u)
        return InitialLength{length, false};
    if (length != 0xffffffffu)
        return std::nullopt;
    const std::uint64_t length64 = reader.u64();
    if (!reader.ok())
        return std::nullopt;
    // The length is as declared, not compared with the bytes that remain.
    return InitialLength{length64, true};
}

std::optional<FormValue> read_form_value(ByteReader& reader, std::uint64_t form,
                                         const UnitFormat& format, std::int64_t implicit_const) {
    // An indirect form names the real one in the data; it may not name itself again.
    if (form == 0x16)
        form = reader.uleb();
    const auto value = [](ValueKind kind, std::uint64_t number) {
        return std::optional<FormValue>(FormValue{kind, number, {}});
    };
    // Passes over a value whose content is not kept, so that the reader still stands at the next
    // attribute. For blocks the argument reads the length prefix first, and the skip then starts
    // after it; a length beyond the remaining bytes fails the reader.
    const auto skipped = [&](std::uint64_t length) {
        reader.skip(length);
        return value(ValueKind::Other, 0);
    };
    switch (form) {
        case 0x01:  // addr
            // An address size of 0 or above 8 fails the reader and yields 0.
            return value(ValueKind::Address, reader.unsigned_of(format.address_size));
        case 0x03:  // block2
            return skipped(reader.u16());
        case 0x04:  // block4
            return skipped(reader.u32());
        case 0x05:  // data2
            return value(ValueKind::Constant, reader.u16());
        case 0x06:  // data4
            return value(ValueKind::Constant, reader.u32());
        case 0x07:  // data8
            return value(ValueKind::Constant, reader.u64());
        case 0x08: {  // string
            // The text is a view into the reader's bytes and stays valid only as long as they do.
            FormValue text{ValueKind::Text, 0, reader.cstring()};
            return text;
        }
        case 0x09:  // block
        case 0x18:  // exprloc
            return skipped(reader.uleb());
        case 0x0a:  // block1
            return skipped(reader.u8());
        case 0x0b:  // data1
        case 0x0c:  // flag
            return value(ValueKind::Constant, reader.u8());
        case 0x0d:  // sdata
            // The sign survives as two's complement: -1 is stored as 0xffffffffffffffff, and
            // casting the number back to a signed 64-bit integer restores it.
            return value(ValueKind::Constant, static_cast<std::uint64_t>(reader.sleb()));
        case 0x0e:  // strp
            return value(ValueKind::StrOffset, reader.unsigned_of(format.offset_size));
        case 0x0f:  // udata
            return value(ValueKind::Constant, reader.uleb());
        case 0x10:  // ref_addr: an address-sized offset in DWARF 2
            return value(
                ValueKind::GlobalRef,
                reader.unsigned_of(format.version <= 2 ? format.address_size : format.offset_size));
        case 0x11:  // ref1
            return value(ValueKind::Reference, reader.u8());
        case 0x12:  // ref2
            return value(ValueKind::Reference, reader.u16());
        case 0x13:  // ref4
            return value(ValueKind::Reference, reader.u32());
        case 0x14:  // ref8
            return value(ValueKind::Reference, reader.u64());
        case 0x15:  // ref_udata
            return value(ValueKind::Reference, reader.uleb());
        case 0x17:  // sec_offset
            return value(ValueKind::SectionOffset, reader.unsigned_of(format.offset_size));
        case 0x19:  // flag_present
            // The form's presence is the value, so no bytes are read.
            return value(ValueKind::Constant, 1);
        case 0x1a:    // strx
        case 0x1f02:  // GNU_str_index
            return value(ValueKind::StrIndex, reader.uleb());
        case 0x1b:    // addrx
        case 0x1f01:  // GNU_addr_index
            return value(ValueKind::AddressIndex, reader.uleb());
        case 0x1c:  // ref_sup4
            return skipped(4);
        case 0x1d:    // strp_sup
        case 0x1f20:  // GNU_ref_alt
        case 0x1f21:  // GNU_strp_alt
            return skipped(format.offset_size);
        case 0x1e:  // data16
            return skipped(16);
        case 0x1f:  // line_strp
            return value(ValueKind::LineStrOffset, reader.unsigned_of(format.offset_size));
        case 0x20:  // ref_sig8
        case 0x24:  // ref_sup8
            return skipped(8);
        case kFormImplicitConst:
            // The value comes from the caller's argument and takes no bytes from the reader.
            return value(ValueKind::Constant, static_cast<std::uint64_t>(implicit_const));
        case 0x22:  // loclistx
            // The index is tagged Other, yet it must be decoded because its size is known only by
            // reading it.
            return value(ValueKind::Other, reader.uleb());
        case 0x23:  // rnglistx
            return value(ValueKind::RangeIndex, reader.uleb());
        case 0x25:  // strx1
        case 0x26:  // strx2
        case 0x27:  // strx3
        case 0x28:  // strx4
            // The four codes are consecutive, so subtracting 0x24 gives the width in bytes: 0x27
            // reads 3.
            return value(ValueKind::StrIndex, reader.unsigned_of(form - 0x24));
        case 0x29:  // addrx1
        case 0x2a:  // addrx2
        case 0x2b:  // addrx3
        case 0x2c:  // addrx4
            // Same scheme with 0x28 as the base: 0x2c reads 4 bytes.
            return value(ValueKind::AddressIndex, reader.unsigned_of(form - 0x28));
        default:
            // An indirect form that names 0x16 again ends up here, as does one whose code could
            // not be read, since uleb then returns 0. With the size unknown, the attributes after
            // it cannot be located.
            return std::nullopt;
    }
}

}  // namespace run_front_end::debug_info
