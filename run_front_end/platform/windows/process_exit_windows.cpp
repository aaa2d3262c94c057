// The process's end (exit, _exit, _Exit, ExitProcess, TerminateProcess of the process itself)
// and its replacement by another program (the C runtime's exec family), intercepted so that
// every call from the program's own code and from the runtimes linked into it reaches the
// handler first:
//
// - exit: every program linked with the run front end is linked with --wrap=exit, so every
//   call of exit in it comes to __wrap_exit, and __real_exit is the C runtime's own.
// - the others: when the handler is set, the executable's import address table gets the
//   interceptions in place of these functions. Every call of an imported function from the
//   executable's code goes through that table, whether the compiler called through the import
//   pointer or through the import library's stub, and whatever name the headers map the call
//   to (execv is the C runtime's _execv, _Exit an inline call of _exit). The interception
//   then calls the function it replaced. Calls inside the system's libraries (the C runtime's
//   exit ending the process) do not pass the table.
//
// (The C runtime of this build has no quick_exit.)

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform.h"
#include "process_end_detail.h"
#include "windows_api.h"

namespace run_front_end::platform {
namespace {

std::atomic<ProcessExitHandler> g_exit_handler{nullptr};
std::atomic<bool> g_seam_ends_process{false};

void notify(const std::string& call) {
    const ProcessExitHandler handler = g_exit_handler.load();
    if (handler != nullptr && !g_seam_ends_process.load())
        handler(call);
}

void notify_end(const char* name, long long status) {
    notify(std::string(name) + "(" + std::to_string(status) + ")");
}

std::string utf8_of(const char* text) {
    return text != nullptr ? std::string(text) : std::string();
}

std::string utf8_of(const wchar_t* text) {
    if (text == nullptr)
        return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1)
        return {};
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), length, nullptr, nullptr);
    out.pop_back();  // the terminating null
    return out;
}

template <typename Char>
void notify_execute(const char* name, const Char* target) {
    notify(std::string(name) + "(\"" + utf8_of(target) + "\", ...)");
}

// A function's name as a template argument, so that each interception keeps the function it
// replaced in a variable of its own.
template <std::size_t Size>
struct ImportName {
    constexpr ImportName(const char (&text)[Size]) { std::copy_n(text, Size, chars); }
    char chars[Size];
};

// The function that the interception of `Name` replaced.
template <ImportName Name>
void* g_replaced = nullptr;

template <ImportName Name, typename Function>
Function replaced() {
    return reinterpret_cast<Function>(g_replaced<Name>);
}

// The function that an exec call with a list of arguments passes its arguments on to, as a
// vector: found in the library that exports the list form.
template <ImportName Name>
void* g_vector_form = nullptr;

void WINAPI intercepted_exit_process(UINT status) {
    notify_end("ExitProcess", status);
    replaced<"ExitProcess", void(WINAPI*)(UINT)>()(status);
}

bool is_this_process(HANDLE process) {
    return GetProcessId(process) == GetCurrentProcessId();
}

BOOL WINAPI intercepted_terminate_process(HANDLE process, UINT status) {
    if (is_this_process(process))
        notify_end("TerminateProcess", status);
    return replaced<"TerminateProcess", BOOL(WINAPI*)(HANDLE, UINT)>()(process, status);
}

void __cdecl intercepted_underscore_exit(int status) {
    notify_end("_exit", status);
    replaced<"_exit", void(__cdecl*)(int)>()(status);
}

// The exec calls that take the arguments as a vector: the target, then the vector and, for
// some, the environment.
template <ImportName Name, typename Char, typename... Rest>
std::intptr_t __cdecl intercepted_execute_vector(const Char* target, Rest... rest) {
    notify_execute(Name.chars, target);
    return replaced<Name, std::intptr_t(__cdecl*)(const Char*, Rest...)>()(target, rest...);
}

// The exec calls that take the arguments as a list ending with a null, and for some the
// environment after it: passed on as a vector to the vector form.
template <ImportName Name, typename Char, bool WithEnvironment>
std::intptr_t __cdecl intercepted_execute_list(const Char* target, const Char* first, ...) {
    notify_execute(Name.chars, target);
    std::vector<const Char*> arguments{first};
    va_list list;
    va_start(list, first);
    while (arguments.back() != nullptr)
        arguments.push_back(va_arg(list, const Char*));
    const Char* const* environment = WithEnvironment ? va_arg(list, const Char* const*) : nullptr;
    va_end(list);
    void* const vector_form = g_vector_form<Name>;
    if (vector_form == nullptr) {
        errno = ENOSYS;
        return -1;
    }
    if constexpr (WithEnvironment) {
        using Execute =
            std::intptr_t(__cdecl*)(const Char*, const Char* const*, const Char* const*);
        return reinterpret_cast<Execute>(vector_form)(target, arguments.data(), environment);
    } else {
        using Execute = std::intptr_t(__cdecl*)(const Char*, const Char* const*);
        return reinterpret_cast<Execute>(vector_form)(target, arguments.data());
    }
}

// One import the interception replaces: its name in the import table, the interception, where
// the replaced function is kept, and for a list form the name of its vector form.
struct Replacement {
    const char* name;
    void* interception;
    void** replaced;
    const char* vector_form = nullptr;
    void** vector_form_found = nullptr;
};

template <ImportName Name, typename Char, typename... Rest>
Replacement vector_exec() {
    return {Name.chars, reinterpret_cast<void*>(&intercepted_execute_vector<Name, Char, Rest...>),
            &g_replaced<Name>};
}

template <ImportName Name, ImportName VectorForm, typename Char, bool WithEnvironment>
Replacement list_exec() {
    return {Name.chars,
            reinterpret_cast<void*>(&intercepted_execute_list<Name, Char, WithEnvironment>),
            &g_replaced<Name>, VectorForm.chars, &g_vector_form<Name>};
}

template <typename Char>
using Vector = const Char* const*;

std::vector<Replacement> replacements() {
    return {
        {"ExitProcess", reinterpret_cast<void*>(&intercepted_exit_process),
         &g_replaced<"ExitProcess">},
        {"TerminateProcess", reinterpret_cast<void*>(&intercepted_terminate_process),
         &g_replaced<"TerminateProcess">},
        {"_exit", reinterpret_cast<void*>(&intercepted_underscore_exit), &g_replaced<"_exit">},
        vector_exec<"_execv", char, Vector<char>>(),
        vector_exec<"_execve", char, Vector<char>, Vector<char>>(),
        vector_exec<"_execvp", char, Vector<char>>(),
        vector_exec<"_execvpe", char, Vector<char>, Vector<char>>(),
        list_exec<"_execl", "_execv", char, false>(),
        list_exec<"_execle", "_execve", char, true>(),
        list_exec<"_execlp", "_execvp", char, false>(),
        list_exec<"_execlpe", "_execvpe", char, true>(),
        vector_exec<"_wexecv", wchar_t, Vector<wchar_t>>(),
        vector_exec<"_wexecve", wchar_t, Vector<wchar_t>, Vector<wchar_t>>(),
        vector_exec<"_wexecvp", wchar_t, Vector<wchar_t>>(),
        vector_exec<"_wexecvpe", wchar_t, Vector<wchar_t>, Vector<wchar_t>>(),
        list_exec<"_wexecl", "_wexecv", wchar_t, false>(),
        list_exec<"_wexecle", "_wexecve", wchar_t, true>(),
        list_exec<"_wexeclp", "_wexecvp", wchar_t, false>(),
        list_exec<"_wexeclpe", "_wexecvpe", wchar_t, true>(),
    };
}

void replace_slot(ULONG_PTR* slot, const Replacement& replacement) {
    void* const original = reinterpret_cast<void*>(*slot);
    if (original == replacement.interception)
        return;
    *replacement.replaced = original;
    if (replacement.vector_form != nullptr) {
        HMODULE library = nullptr;
        if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                   GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                               static_cast<LPCWSTR>(original), &library)) {
            *replacement.vector_form_found =
                reinterpret_cast<void*>(GetProcAddress(library, replacement.vector_form));
        }
    }
    DWORD protection = 0;
    if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection))
        return;
    *slot = reinterpret_cast<ULONG_PTR>(replacement.interception);
    VirtualProtect(slot, sizeof *slot, protection, &protection);
}

// Puts the interceptions into the executable's import address table, in every slot of a
// function they replace (the same function may be imported more than once).
void replace_imports() {
    auto* const image = reinterpret_cast<unsigned char*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
    const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(image + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0)
        return;
    const std::vector<Replacement> wanted = replacements();
    for (auto* library =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(image + imports.VirtualAddress);
         library->Name != 0; ++library) {
        // Without the names, the bound table alone cannot say which slot holds what.
        if (library->OriginalFirstThunk == 0)
            continue;
        const auto* names =
            reinterpret_cast<const IMAGE_THUNK_DATA*>(image + library->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(image + library->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            const auto* by_name =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(image + names->u1.AddressOfData);
            const char* const name = reinterpret_cast<const char*>(by_name->Name);
            for (const Replacement& replacement : wanted) {
                if (std::strcmp(name, replacement.name) == 0)
                    replace_slot(&slots->u1.Function, replacement);
            }
        }
    }
}

}  // namespace

void set_process_exit_handler(ProcessExitHandler handler) {
    static const bool replaced = (replace_imports(), true);
    (void)replaced;
    g_exit_handler.store(handler);
}

namespace detail {

void seam_ends_process() {
    g_seam_ends_process.store(true);
}

}  // namespace detail

}  // namespace run_front_end::platform

extern "C" [[noreturn]] void __real_exit(int status);

extern "C" [[noreturn]] void __wrap_exit(int status) {
    run_front_end::platform::notify_end("exit", status);
    __real_exit(status);
}
