// Fuzzes the compiled terminfo reader with arbitrary file contents, and a terminal built
// from whatever it accepts.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "output_sink.h"
#include "terminal_colour.h"
#include "terminfo_capabilities.h"
#include "terminfo_description.h"

using namespace run_front_end;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto description = parse_terminfo(bytes);
    if (!description)
        return 0;

    // Everything read comes from the file: no section or string is larger than it.
    if (description->booleans.size() > size || description->numbers.size() > size ||
        description->strings.size() > size) {
        std::abort();
    }
    for (const auto& text : description->strings) {
        if (text && text->size() >= size)
            std::abort();
    }
    // Lookups inside and past the stored sections (the first and last standard names).
    for (const auto name : {terminfo::kStringNames.front(), terminfo::kStringNames.back()})
        (void)description->string_capability(name);
    for (const auto name : {terminfo::kNumberNames.front(), terminfo::kNumberNames.back()})
        (void)description->numeric_capability(name);
    for (const auto name : {terminfo::kBooleanNames.front(), terminfo::kBooleanNames.back()})
        (void)description->boolean_capability(name);

    // The colour operations, whose expansions may fail but must not misbehave.
    MemorySink sink;
    DescribedTerminal terminal(sink, std::move(*description));
    for (int colour = 0; colour < 16; ++colour)
        (void)terminal.set_foreground(static_cast<Colour>(colour));
    (void)terminal.reset_colour();
    return 0;
}
