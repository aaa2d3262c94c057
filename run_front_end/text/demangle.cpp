#include "demangle.h"

#include <cxxabi.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace run_front_end {
namespace {

std::string demangled_or_same(const char* name) {
    int status = -1;
    std::unique_ptr<char, void (*)(void*)> readable(
        abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
    return status == 0 && readable ? std::string(readable.get()) : std::string(name);
}

}  // namespace

std::string demangle_symbol(const char* symbol) {
    // Plain names such as "f" would read as type names ("float"): only "_Z" names are C++.
    if (std::strncmp(symbol, "_Z", 2) != 0)
        return symbol;
    return demangled_or_same(symbol);
}

std::string demangle_type(const char* type_name) {
    return demangled_or_same(type_name);
}

}  // namespace run_front_end
