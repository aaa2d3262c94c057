#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "byte_reader.h"

namespace run_front_end::debug_info {

// One attribute of an abbreviation: what it is and how its value is encoded.
struct AttributeForm {
    std::uint64_t name = 0;
    std::uint64_t form = 0;
    std::int64_t implicit_const = 0;
};

// The shape of a debugging information entry: its tag, whether children follow it, and
// its attributes in the order their values follow the entry's code.
struct Abbreviation {
    std::uint64_t code = 0;
    std::uint64_t tag = 0;
    bool has_children = false;
    std::span<const AttributeForm> attributes;  // in its table's list of every attribute
};

// The abbreviations of one table of .debug_abbrev, found by code.
class AbbreviationTable {
  public:
    // Reads the table at `offset`; a table cut short keeps the abbreviations read whole.
    AbbreviationTable(Bytes abbrev_section, std::uint64_t offset);

    const Abbreviation* find(std::uint64_t code) const;

    // The abbreviation of `code` in the table at `offset`, read without reading the table
    // whole: the ones before it are only passed over. Its attributes are kept in `storage`.
    // For the one entry of a unit that is read before anything else of it, so that a file of
    // many units does not hold every unit's table.
    static std::optional<Abbreviation> read_one(Bytes abbrev_section, std::uint64_t offset,
                                                std::uint64_t code,
                                                std::vector<AttributeForm>& storage);

    AbbreviationTable(const AbbreviationTable&) = delete;
    AbbreviationTable& operator=(const AbbreviationTable&) = delete;

  private:
    std::vector<Abbreviation> abbreviations_;  // by code
    // The attributes of every abbreviation, one after another: one allocation for a table
    // rather than one for each of its (often thousands of) abbreviations.
    std::vector<AttributeForm> attributes_;
    bool dense_ = true;  // abbreviations_[i] has code i + 1, as compilers number them
};

}  // namespace run_front_end::debug_info
