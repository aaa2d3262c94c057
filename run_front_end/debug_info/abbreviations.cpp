/*
 * Parses DWARF abbreviation lists, either scanning for a single code or loading a whole list for
 * repeated lookups. Both ways go through read_abbreviation, which appends the attributes to a
 * vector its caller supplies. An Abbreviation only holds a span over them, so that vector must
 * outlive it and stay unchanged.
 */
#include "abbreviations.h"

#include <algorithm>

#include "form_values.h"

namespace run_front_end::debug_info {

namespace {

// Reads the abbreviation at the reader's place, its attributes appended to `attributes`.
// Nothing at the table's end (code 0) or when it cannot be read whole; `attributes` is then
// as it was.
std::optional<Abbreviation> read_abbreviation(ByteReader& reader,
                                              std::vector<AttributeForm>& attributes) {
    Abbreviation abbreviation;
    abbreviation.code = reader.uleb();
    if (abbreviation.code == 0 || !reader.ok())
        return std::nullopt;
    abbreviation.tag = reader.uleb();
    abbreviation.has_children = reader.u8() != 0;
    const std::size_t first = attributes.size();
    for (;;) {
        AttributeForm attribute;
        attribute.name = reader.uleb();
        attribute.form = reader.uleb();
        // This form keeps its constant in the abbreviation itself; left unread, its bytes would be
        // taken for the next name and form.
        if (attribute.form == kFormImplicitConst)
            attribute.implicit_const = reader.sleb();
        // Only a pair of two zeros ends the list. A failed read leaves the loop here too and is
        // told apart below.
        if (!reader.ok() || (attribute.name == 0 && attribute.form == 0))
            break;
        attributes.push_back(attribute);
    }
    if (!reader.ok()) {
        attributes.resize(first);
        return std::nullopt;
    }
    return abbreviation;
}

}  // namespace

std::optional<Abbreviation> AbbreviationTable::read_one(Bytes abbrev_section, std::uint64_t offset,
                                                        std::uint64_t code,
                                                        std::vector<AttributeForm>& storage) {
    ByteReader reader(abbrev_section, offset);
    while (reader.ok() && !reader.at_end()) {
        // Clearing before each read means that after a match the storage holds the attributes of
        // that abbreviation alone.
        storage.clear();
        std::optional<Abbreviation> abbreviation = read_abbreviation(reader, storage);
        if (!abbreviation)
            return std::nullopt;
        if (abbreviation->code == code) {
            // The span views the caller's storage, so passing the same vector to another call
            // invalidates this result.
            abbreviation->attributes = storage;
            return abbreviation;
        }
    }
    return std::nullopt;
}

AbbreviationTable::AbbreviationTable(Bytes abbrev_section, std::uint64_t offset) {
    ByteReader reader(abbrev_section, offset);
    // Where each abbreviation's attributes start in attributes_, until the list is whole.
    std::vector<std::size_t> first_attribute;
    while (reader.ok() && !reader.at_end()) {
        // A position is kept instead of a span because later appends can move the vector's
        // elements.
        const std::size_t first = attributes_.size();
        const std::optional<Abbreviation> abbreviation = read_abbreviation(reader, attributes_);
        if (!abbreviation)
            break;
        abbreviations_.push_back(*abbreviation);
        first_attribute.push_back(first);
    }
    // Shrinking can move the elements as well, so it has to happen before the spans are taken.
    attributes_.shrink_to_fit();
    abbreviations_.shrink_to_fit();
    for (std::size_t i = 0; i < abbreviations_.size(); ++i) {
        // Each run of attributes ends where the next begins: starts 0, 3, 3 with five attributes
        // give lengths 3, 0 and 2.
        const std::size_t end =
            i + 1 < abbreviations_.size() ? first_attribute[i + 1] : attributes_.size();
        abbreviations_[i].attributes = std::span<const AttributeForm>(attributes_)
                                           .subspan(first_attribute[i], end - first_attribute[i]);
    }
    // Codes that run 1, 2, 3 and so on in order let find index directly instead of searching.
    for (std::size_t i = 0; i < abbreviations_.size() && dense_; ++i)
        dense_ = abbreviations_[i].code == i + 1;
    if (!dense_) {
        // The stable sort keeps equal codes in section order, so find returns the first of them,
        // as read_one does. The spans stay valid because attributes_ itself is not touched.
        std::stable_sort(
            abbreviations_.begin(), abbreviations_.end(),
            [](const Abbreviation& a, const Abbreviation& b) { return a.code < b.code; });
    }
}

const Abbreviation* AbbreviationTable::find(std::uint64_t code) const {
    // Testing for at least 1 keeps `code - 1` from wrapping around for code 0.
    if (dense_)
        return code >= 1 && code <= abbreviations_.size() ? &abbreviations_[code - 1] : nullptr;
    const auto found = std::lower_bound(abbreviations_.begin(), abbreviations_.end(), code,
                                        [](const Abbreviation& abbreviation, std::uint64_t wanted) {
                                            return abbreviation.code < wanted;
                                        });
    return found != abbreviations_.end() && found->code == code ? &*found : nullptr;
}

}  // namespace run_front_end::debug_info
