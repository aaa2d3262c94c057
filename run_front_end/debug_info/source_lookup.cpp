/*
 * Turns a code address into source frames, innermost routine first, from DWARF units read on
 * demand. frames_at goes through the units for the address, using a nested lookup where a
 * skeleton's routines lie in a split unit; append_frames joins a line table row with the chain of
 * inlined scopes, and name_routine supplies the names. What is read of a unit is cached by its
 * offset and stamped with the lookup's number. The cache is trimmed only at the start of a lookup,
 * so references into it hold until that lookup ends.
 */
#include "source_lookup.h"

#include <algorithm>
#include <limits>

#include "split_units.h"

namespace run_front_end::debug_info {
namespace {

// Saturates instead of wrapping, since a wrapped number would look like a real line: 4294967297
// would become 1.
std::uint32_t clamped(std::uint64_t value) {
    return value > std::numeric_limits<std::uint32_t>::max()
               ? std::numeric_limits<std::uint32_t>::max()
               : static_cast<std::uint32_t>(value);
}

// How many origins or declarations a name is followed through; real chains are short,
// and a longer one is taken for a loop.
constexpr int kNameHops = 16;

}  // namespace

// line_strings_ is taken from units_, so units_ must be declared before it: members are
// initialised in declaration order, whatever the order written here.
SourceLookup::SourceLookup(const DebugSections& sections, SplitUnits* split_units,
                           std::size_t unit_data_budget)
    : units_(sections),
      line_sections_(sections),
      line_strings_(&units_.strings()),
      unit_data_budget_(unit_data_budget),
      split_units_(split_units) {}

// The lookup for one split unit: entries come from the split sections, line tables and their
// strings from the executable. Only a pointer to the strings is kept, so their owner must outlive
// this object; split_lookup passes those of the lookup that owns it.
SourceLookup::SourceLookup(const DebugSections& split, const Unit& skeleton,
                           const DebugSections& executable,
                           const StringSections& executable_strings)
    : units_(split, skeleton), line_sections_(executable), line_strings_(&executable_strings) {}

SourceLookup::~SourceLookup() = default;

SourceLookup* SourceLookup::split_lookup(const Unit& skeleton) {
    const auto known = split_lookups_.find(skeleton.offset);
    if (known != split_lookups_.end())
        return known->second.get();
    // The map entry is made, still null, before the search, so a failure is remembered and the
    // next call returns null without searching again.
    std::unique_ptr<SourceLookup>& lookup = split_lookups_[skeleton.offset];
    const std::optional<DebugSections> split =
        split_units_ != nullptr
            ? split_units_->find(skeleton.dwo_name, skeleton.comp_dir, skeleton.dwo_id)
            : std::nullopt;
    if (!split)
        return nullptr;
    // Addresses and DWARF 4 range lists stay in the executable.
    DebugSections sections = *split;
    sections.addr = units_.sections().addr;
    sections.ranges = units_.sections().ranges;
    lookup.reset(new SourceLookup(sections, skeleton, units_.sections(), units_.strings()));
    // frames_at takes the first unit of a split lookup unchecked, so one without units must not be
    // handed out.
    if (lookup->units_.all().empty())
        lookup.reset();
    return lookup.get();
}

// Reads a unit's line table and scopes at first use and serves them from the cache afterwards. The
// map holds pointers, so the returned reference survives the adding of other units, which happens
// when a name leads into a unit not read yet.
SourceLookup::UnitData& SourceLookup::unit_data(const Unit& unit) {
    std::unique_ptr<UnitData>& data = unit_data_[unit.offset];
    if (!data) {
        data = std::make_unique<UnitData>();
        if (unit.stmt_list)
            data->lines =
                LineTable::read(line_sections_, *line_strings_, *unit.stmt_list, unit.comp_dir);
        read_scopes(unit, *data);
        // Kept beyond this lookup: without the room that growing left.
        data->scopes.shrink_to_fit();
        data->ranges.shrink_to_fit();
        data->name_scopes.shrink_to_fit();
        // An estimate from capacities, stored because the eviction must subtract exactly what is
        // added here.
        data->size = sizeof(UnitData) + (data->lines ? data->lines->memory_size() : 0) +
                     data->scopes.capacity() * sizeof(Scope) +
                     data->ranges.capacity() * sizeof(AddressRange) +
                     data->name_scopes.capacity() * sizeof(NameScope);
        unit_data_size_ += data->size;
        ++units_read_;
    }
    data->last_use = lookups_;
    return *data;
}

// Counts readings, not distinct units: one dropped from the cache and read again counts twice.
std::uint64_t SourceLookup::units_read() const {
    std::uint64_t count = units_read_;
    for (const auto& [skeleton, split] : split_lookups_) {
        if (split)
            count += split->units_read_;
    }
    return count;
}

// Drops the least recently used unit data, whole units at a time, until the total fits. With a
// budget of 100 and units of 60, 50 and 30, used in that order, dropping the 60 leaves 80 and ends
// the loop. What a lookup reads after this may exceed the budget until the next lookup.
void SourceLookup::keep_unit_data_in_budget() {
    // The split units' data counts with the lookup's own units' (their lookups count the
    // uses in this one's numbers).
    std::vector<SourceLookup*> holders = {this};
    std::size_t total = unit_data_size_;
    for (const auto& [skeleton, split] : split_lookups_) {
        if (split) {
            holders.push_back(split.get());
            total += split->unit_data_size_;
        }
    }
    while (total > unit_data_budget_) {
        SourceLookup* holder = nullptr;
        std::map<std::uint64_t, std::unique_ptr<UnitData>>::iterator oldest;
        for (SourceLookup* candidate : holders) {
            for (auto at = candidate->unit_data_.begin(); at != candidate->unit_data_.end(); ++at) {
                if (holder == nullptr || at->second->last_use < oldest->second->last_use) {
                    holder = candidate;
                    oldest = at;
                }
            }
        }
        if (holder == nullptr)
            return;
        // Both counts are lowered before the erase, which destroys the size they are read from.
        total -= oldest->second->size;
        holder->unit_data_size_ -= oldest->second->size;
        holder->unit_data_.erase(oldest);
    }
}

// Walks the unit's entries once, in file order, and flattens the tree into scopes with code, for
// finding addresses, and name scopes, for building names. Parents are thus stored before their
// children, and name scopes are sorted by offset; innermost_scope, append_frames and name_scope
// rely on this order. A failed read ends the walk and keeps what was gathered.
void SourceLookup::read_scopes(const Unit& unit, UnitData& data) {
    ByteReader reader(units_.sections().info.first(static_cast<std::size_t>(unit.end)),
                      unit.first_die);
    // For each open entry with children: the code scope and the name scope its children
    // stand in (its own, or those around it).
    struct Open {
        // -1 stands for none, as 0 is a valid index into the scopes.
        std::ptrdiff_t scope = -1;
        // 0 stands for none: a unit header lies at the section's start, so no entry has that
        // offset.
        std::uint64_t name_scope = 0;
    };
    std::vector<Open> open;
    while (reader.ok() && !reader.at_end()) {
        const std::uint64_t entry = reader.offset();
        const Abbreviation* abbreviation = nullptr;
        CodeRanges code;
        Scope scope;
        scope.entry = entry;
        NameScope names;
        std::optional<FormValue> name;
        std::optional<FormValue> origin;
        const bool read =
            units_.read_entry(unit, reader, abbreviation,
                              [&](const AttributeForm& attribute, const FormValue& value) {
                                  code.note(attribute, value);
                                  if (attribute.name == dw::kAtCallFile)
                                      scope.call_file = value.number;
                                  else if (attribute.name == dw::kAtCallLine)
                                      scope.call_line = clamped(value.number);
                                  else if (attribute.name == dw::kAtCallColumn)
                                      scope.call_column = clamped(value.number);
                                  else if (attribute.name == dw::kAtName)
                                      name = value;
                                  else if (attribute.name == dw::kAtAbstractOrigin ||
                                           attribute.name == dw::kAtDeclarationOf)
                                      origin = value;
                              });
        if (!read)
            return;
        if (abbreviation == nullptr) {  // the end of a list of children
            if (open.empty())
                return;
            open.pop_back();
            continue;
        }
        const Open around = open.empty() ? Open{} : open.back();
        // Entries that are no scope themselves, such as lexical blocks, hand on the surrounding
        // scopes unchanged.
        Open inside = around;
        const std::uint64_t tag = abbreviation->tag;
        if (tag == dw::kTagSubprogram || tag == dw::kTagNamespace || tag == dw::kTagClass ||
            tag == dw::kTagStructure || tag == dw::kTagUnion) {
            names.tag = tag;
            names.name = name ? units_.text(unit, *name) : std::string_view();
            names.parent = around.name_scope;
            names.origin = origin ? units_.reference(unit, *origin).value_or(0) : 0;
            names.entry = entry;
            data.name_scopes.push_back(names);
            inside.name_scope = entry;
        }
        if (tag == dw::kTagSubprogram || tag == dw::kTagInlinedSubroutine) {
            // Resolved only once the whole entry is read, since its attributes come in no fixed
            // order. A routine without code, such as a declaration, gets no scope, and its
            // children keep the one around it.
            const std::vector<AddressRange> ranges = code.resolve(units_, unit);
            if (!ranges.empty()) {
                scope.inlined = tag == dw::kTagInlinedSubroutine;
                scope.parent = around.scope;
                // All scopes share one list of ranges, each owning a slice of it, so the start is
                // noted before the ranges are appended.
                scope.first_range = data.ranges.size();
                scope.range_count = ranges.size();
                data.ranges.insert(data.ranges.end(), ranges.begin(), ranges.end());
                inside.scope = static_cast<std::ptrdiff_t>(data.scopes.size());
                data.scopes.push_back(scope);
            }
        }
        // Only an entry with children has an end marker to pop it; pushing any other would shift
        // the nesting of what follows.
        if (abbreviation->has_children)
            open.push_back(inside);
    }
}

// Searches backwards and returns an index into the scopes. With a routine at [0x100, 0x200) and a
// call inlined into it at [0x140, 0x150), 0x148 gives the call, but 0x150 gives the routine,
// because range ends are exclusive.
std::optional<std::size_t> SourceLookup::innermost_scope(const UnitData& data,
                                                         std::uint64_t address) const {
    // An inner scope comes after the scopes around it, so the last one that holds the
    // address is the innermost.
    for (std::size_t i = data.scopes.size(); i-- > 0;) {
        const Scope& scope = data.scopes[i];
        for (std::size_t r = 0; r < scope.range_count; ++r) {
            const AddressRange& range = data.ranges[scope.first_range + r];
            if (address >= range.start && address < range.end)
                return i;
        }
    }
    return std::nullopt;
}

// Prefers a linkage name, looked for on the entry and then along its origins and declarations: an
// inlined call leads to the routine it stands for, and that one perhaps to a declaration in a
// class. Such a name is marked as mangled. Without one, the name is composed from the starting
// entry, not from where the chain stopped.
void SourceLookup::name_routine(std::uint64_t entry, SourceFrame& frame) {
    const std::uint64_t first = entry;
    for (int hop = 0; hop < kNameHops; ++hop) {
        // Looked up again at each hop, as a reference may lead into another unit.
        const Unit* unit = units_.unit_holding(entry);
        if (unit == nullptr)
            break;
        ByteReader reader(units_.sections().info.first(static_cast<std::size_t>(unit->end)), entry);
        const Abbreviation* abbreviation = nullptr;
        std::optional<FormValue> linkage;
        std::optional<FormValue> origin;
        const bool read =
            units_.read_entry(*unit, reader, abbreviation,
                              [&](const AttributeForm& attribute, const FormValue& value) {
                                  if (attribute.name == dw::kAtLinkageName ||
                                      attribute.name == dw::kAtMipsLinkageName)
                                      linkage = value;
                                  else if (attribute.name == dw::kAtAbstractOrigin ||
                                           attribute.name == dw::kAtDeclarationOf)
                                      origin = value;
                              });
        if (!read || abbreviation == nullptr)
            break;
        if (linkage) {
            const std::string_view text = units_.text(*unit, *linkage);
            if (!text.empty()) {
                frame.routine = std::string(text);
                frame.mangled = true;
                return;
            }
        }
        const std::optional<std::uint64_t> next =
            origin ? units_.reference(*unit, *origin) : std::nullopt;
        if (!next || *next == entry)
            break;
        entry = *next;
    }
    // Routines with internal linkage (and those only ever inlined) often have no linkage
    // name: the name is put together from the entries around the declaration.
    frame.routine = qualified_name(first, 0);
    frame.mangled = false;
}

// Finds a name scope by its exact offset, with null for an entry of another kind, such as an
// inlined call. This may read and cache the unit that holds the entry.
const SourceLookup::NameScope* SourceLookup::name_scope(std::uint64_t entry) {
    const Unit* unit = units_.unit_holding(entry);
    if (unit == nullptr)
        return nullptr;
    const UnitData& data = unit_data(*unit);
    const auto found = std::lower_bound(
        data.name_scopes.begin(), data.name_scopes.end(), entry,
        [](const NameScope& scope, std::uint64_t offset) { return scope.entry < offset; });
    return found != data.name_scopes.end() && found->entry == entry ? &*found : nullptr;
}

// Puts the names of the surrounding scopes in front by recursion on the parent. A call operator in
// an unnamed class inside main gives "main::{lambda}::operator()". The depth limit ends a chain
// that is too long or runs in a loop, leaving out the outermost names.
std::string SourceLookup::qualified_name(std::uint64_t entry, int depth) {
    // Inlined calls are no name scopes: start at the routine they call.
    const NameScope* scope = name_scope(entry);
    if (scope == nullptr) {
        const Unit* unit = units_.unit_holding(entry);
        if (unit == nullptr)
            return {};
        ByteReader reader(units_.sections().info.first(static_cast<std::size_t>(unit->end)), entry);
        const Abbreviation* abbreviation = nullptr;
        std::optional<std::uint64_t> origin;
        (void)units_.read_entry(*unit, reader, abbreviation,
                                [&](const AttributeForm& attribute, const FormValue& value) {
                                    if (attribute.name == dw::kAtAbstractOrigin)
                                        origin = units_.reference(*unit, value);
                                });
        scope = origin && *origin != entry ? name_scope(*origin) : nullptr;
    }
    // The declaration, where the name and the scope around it are, may be an origin or a
    // declaration link away.
    for (int hop = 0;
         scope != nullptr && scope->name.empty() && scope->origin != 0 && hop < kNameHops; ++hop) {
        // The whole scope is replaced, not just its name, so the parent used below is the
        // declaration's: a method defined outside its class still gets the class in its name.
        scope = name_scope(scope->origin);
    }
    if (scope == nullptr || depth > kNameHops)
        return {};
    std::string name(scope->name);
    if (name.empty()) {
        // A class without a name inside a routine is, as compilers make them, a lambda's.
        const NameScope* parent = scope->parent != 0 ? name_scope(scope->parent) : nullptr;
        if (scope->tag == dw::kTagNamespace)
            name = "(anonymous namespace)";
        else if (parent != nullptr && parent->tag == dw::kTagSubprogram)
            name = "{lambda}";
        else if (scope->tag != dw::kTagSubprogram)
            name = "{unnamed type}";
    }
    if (scope->parent == 0)
        return name;
    const std::string outer = qualified_name(scope->parent, depth + 1);
    return outer.empty() ? name : outer + "::" + name;
}

std::vector<SourceFrame> SourceLookup::frames_at(std::uint64_t address) {
    // Must come before unit data is fetched: append_frames holds a reference into the cache while
    // naming a routine may read more units.
    keep_unit_data_in_budget();
    ++lookups_;
    std::vector<SourceFrame> frames;
    for (const Unit* unit : units_.units_at(address)) {
        if (unit->skeleton) {
            // Positions of a unit whose routines cannot be read are left out, not guessed.
            SourceLookup* split = split_lookup(*unit);
            // A split lookup is entered through append_frames, which does not advance its count,
            // so the number is handed over here.
            if (split != nullptr)
                split->lookups_ = lookups_;
            if (split != nullptr &&
                split->append_frames(split->units_.all().front(), address, frames))
                return frames;
            continue;
        }
        if (append_frames(*unit, address, frames))
            return frames;
    }
    return frames;
}

bool SourceLookup::append_frames(const Unit& unit, std::uint64_t address,
                                 std::vector<SourceFrame>& frames) {
    UnitData& data = unit_data(unit);
    const LineRow* row = data.lines ? data.lines->find(address) : nullptr;
    const std::optional<std::size_t> innermost = innermost_scope(data, address);
    if (row == nullptr && !innermost)
        return false;
    // The innermost routine stands at the address's own line; each routine around an
    // inlined one stands at that one's call.
    SourceFrame frame;
    // Without a row the frame still gets its routine, but no position.
    if (row != nullptr) {
        frame.file = std::string(data.lines->file_name(row->file));
        frame.line = row->line;
        frame.column = row->column;
    }
    if (!innermost) {
        frames.push_back(std::move(frame));
        return true;
    }
    // Parents come before their children, so the chain ends; its length is bounded by the
    // number of scopes all the same.
    const std::size_t first = frames.size();
    for (std::ptrdiff_t at = static_cast<std::ptrdiff_t>(*innermost);
         at >= 0 && frames.size() - first <= data.scopes.size();) {
        const Scope& scope = data.scopes[static_cast<std::size_t>(at)];
        name_routine(scope.entry, frame);
        frames.push_back(std::move(frame));
        // Starts afresh after the move, so nothing of the inner routine remains when the call's
        // position is filled in.
        frame = SourceFrame{};
        // A routine that is not inlined ends the chain: its scope records no call position, and
        // its caller is not in this data.
        if (!scope.inlined)
            break;
        if (data.lines)
            frame.file = std::string(data.lines->file_name(scope.call_file));
        frame.line = scope.call_line;
        frame.column = scope.call_column;
        at = scope.parent;
        if (at < 0)  // an inlined call outside any routine: its caller is unknown
            frames.push_back(std::move(frame));
    }
    return true;
}

}  // namespace run_front_end::debug_info
