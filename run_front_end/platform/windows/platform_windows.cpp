// Windows implementation of the platform interface, on the Win32 functions directly.

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <mutex>

#include "demangle.h"
#include "platform.h"
#include "thread_creation.h"
#include "utf8.h"
#include "windows_api.h"

namespace run_front_end::platform {
namespace {

// UTF-16 to UTF-8. Unpaired surrogates become U+FFFD when `lossy`, else fail the conversion.
std::optional<std::string> to_utf8(const wchar_t* text, std::size_t length, bool lossy) {
    std::string out;
    out.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        std::uint32_t c = static_cast<std::uint16_t>(text[i]);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length) {
            const std::uint32_t low = static_cast<std::uint16_t>(text[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (c >= 0xD800 && c <= 0xDFFF) {
            if (!lossy)
                return std::nullopt;
            c = 0xFFFD;
        }
        append_utf8(out, static_cast<char32_t>(c));
    }
    return out;
}

std::wstring to_utf16(std::string_view text) {
    if (text.empty())
        return {};
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length);
    return out;
}

std::string error_text(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text;
    if (length != 0 && buffer != nullptr) {
        text = to_utf8(buffer, length, true).value_or("");
        LocalFree(buffer);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
            text.pop_back();
    }
    if (text.empty())
        text = "unknown error";
    return text + " (os error " + std::to_string(code) + ")";
}

HANDLE standard_handle(StandardStream stream) {
    return GetStdHandle(stream == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

bool is_console(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

class WindowsThread final : public Thread {
  public:
    explicit WindowsThread(HANDLE handle) : handle_(handle) {}
    ~WindowsThread() override { CloseHandle(handle_); }
    void join() override { WaitForSingleObject(handle_, INFINITE); }

  private:
    HANDLE handle_;
};

DWORD WINAPI thread_entry(LPVOID argument) {
    std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(argument));
    (*body)();
    return 0;
}

void set_thread_description(HANDLE thread, const std::string& name) {
    // Present from Windows 10 1607 on; looked up so older systems still run the program.
    using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    static const auto set_description = reinterpret_cast<SetDescription>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
    if (set_description != nullptr)
        set_description(thread, to_utf16(name).c_str());
}

}  // namespace

void set_thread_exit_cleanup(ThreadCleanup cleanup, void* value) {
    // Fiber-local storage calls its callback when a thread ends, on every thread.
    static const DWORD index = FlsAlloc(reinterpret_cast<PFLS_CALLBACK_FUNCTION>(cleanup));
    if (index != FLS_OUT_OF_INDEXES)
        FlsSetValue(index, value);
}

void initialise_process() {
    // The C streams write bytes unchanged too: a line end printed with printf stays one LF,
    // as in everything else the program writes.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

std::vector<std::string> arguments(int, char**) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> result;
    if (wide == nullptr)
        return result;
    for (int i = 0; i < count; ++i) {
        result.push_back(*to_utf8(wide[i], wcslen(wide[i]), true));
    }
    LocalFree(wide);
    return result;
}

std::optional<std::string> environment_variable(std::string_view name) {
    const std::wstring wide_name = to_utf16(name);
    SetLastError(ERROR_SUCCESS);
    DWORD length = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
    if (length == 0) {
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND)
            return std::nullopt;
        return std::string();
    }
    std::wstring value(length, L'\0');
    length = GetEnvironmentVariableW(wide_name.c_str(), value.data(), length);
    value.resize(length);
    return to_utf8(value.data(), value.size(), false);
}

std::optional<std::string> home_directory() {
    auto home = environment_variable("USERPROFILE");
    if (home && home->empty())
        return std::nullopt;
    return home;
}

IoStatus write_standard(StandardStream stream, std::string_view bytes) {
    HANDLE handle = standard_handle(stream);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        // Standard error has nowhere to report to; a missing standard output loses the
        // report, which is an error like any other failed write.
        if (stream == StandardStream::Error)
            return IoStatus::success();
        return IoError{IoError::Kind::Os, "standard output is not available"};
    }
    if (is_console(handle)) {
        const std::wstring text = to_utf16(bytes);
        std::size_t done = 0;
        while (done < text.size()) {
            DWORD written = 0;
            const auto chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 8192));
            if (!WriteConsoleW(handle, text.data() + done, chunk, &written, nullptr)) {
                return IoError{IoError::Kind::Os, error_text(GetLastError())};
            }
            done += written;
        }
        return IoStatus::success();
    }
    while (!bytes.empty()) {
        DWORD written = 0;
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr)) {
            return IoError{IoError::Kind::Os, error_text(GetLastError())};
        }
        bytes.remove_prefix(written);
    }
    return IoStatus::success();
}

void flush_c_streams() {
    std::fflush(nullptr);
}

void exit_now(int status) {
    std::cout.flush();
    std::cerr.flush();
    flush_c_streams();
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
    ExitProcess(static_cast<UINT>(status));
}

void fast_fail_abort() {
    // Ends the process at once with the fast-fail status (STATUS_STACK_BUFFER_OVERRUN):
    // no handler, no clean-up and, unlike raising the fast-fail interrupt, no debugger
    // attaching to the dying process.
    TerminateProcess(GetCurrentProcess(), 0xC0000409);
    std::abort();
}

unsigned processor_count() {
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return static_cast<unsigned>(info.dwNumberOfProcessors);
}

std::uint64_t current_thread_id() {
    return GetCurrentThreadId();
}

ThreadStart start_thread(const std::string& name, std::size_t stack_size,
                         std::function<void()> body) {
    auto* argument = new std::function<void()>(std::move(body));
    DWORD id = 0;
    HANDLE handle = CreateThread(nullptr, stack_size, &thread_entry, argument,
                                 stack_size != 0 ? STACK_SIZE_PARAM_IS_A_RESERVATION : 0, &id);
    if (handle == nullptr) {
        const DWORD code = GetLastError();
        delete argument;
        return ThreadStart{nullptr, ThreadStartFailure{false, error_text(code)}};
    }
    set_thread_description(handle, name);
    return ThreadStart{std::make_unique<WindowsThread>(handle), std::nullopt};
}

std::uint64_t monotonic_nanoseconds() {
    static const std::uint64_t frequency = [] {
        LARGE_INTEGER value{};
        QueryPerformanceFrequency(&value);
        return static_cast<std::uint64_t>(value.QuadPart);
    }();
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    const auto ticks = static_cast<std::uint64_t>(counter.QuadPart);
    return ticks / frequency * 1'000'000'000ULL + ticks % frequency * 1'000'000'000ULL / frequency;
}

std::optional<std::uint64_t> system_time_nanoseconds() {
    FILETIME now{};
    GetSystemTimePreciseAsFileTime(&now);
    const std::uint64_t since_1601 =
        (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    constexpr std::uint64_t k1970 = 116444736000000000ULL;  // 100 ns steps from 1601 to 1970
    if (since_1601 < k1970)
        return std::nullopt;
    return (since_1601 - k1970) * 100;
}

bool stdout_is_terminal() {
    HANDLE handle = standard_handle(StandardStream::Output);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return false;
    if (is_console(handle))
        return true;
    if (GetFileType(handle) != FILE_TYPE_PIPE)
        return false;
    // A terminal emulator's pseudo-terminal shows up as a pipe named like
    // \msys-1888ae32e00d56aa-pty0-to-master.
    constexpr std::size_t kMaxUnits = 260;
    alignas(
        FILE_NAME_INFO) unsigned char buffer[sizeof(FILE_NAME_INFO) + kMaxUnits * sizeof(WCHAR)];
    auto* info = reinterpret_cast<FILE_NAME_INFO*>(buffer);
    if (!GetFileInformationByHandleEx(handle, FileNameInfo, info, sizeof(buffer)))
        return false;
    const std::size_t units =
        std::min<std::size_t>(info->FileNameLength / sizeof(WCHAR), kMaxUnits);
    return is_terminal_pipe_name(*to_utf8(info->FileName, units, true));
}

std::optional<std::uint16_t> console_text_attribute() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(standard_handle(StandardStream::Output), &info)) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(info.wAttributes);
}

void set_console_text_attribute(std::uint16_t attribute) {
    SetConsoleTextAttribute(standard_handle(StandardStream::Output), attribute);
}

namespace {

// The headers of a module as the loader mapped them.
const IMAGE_NT_HEADERS* image_headers(HMODULE module) {
    const auto* base = reinterpret_cast<const unsigned char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE)
        return nullptr;
    const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    return headers->Signature == IMAGE_NT_SIGNATURE ? headers : nullptr;
}

bool read_file_at(HANDLE file, std::uint64_t offset, void* into, std::size_t size) {
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(file, position, nullptr, FILE_BEGIN))
        return false;
    auto* out = static_cast<unsigned char*>(into);
    while (size > 0) {
        DWORD done = 0;
        const auto piece = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        if (!ReadFile(file, out, piece, &done, nullptr) || done == 0)
            return false;
        out += done;
        size -= done;
    }
    return true;
}

// The routines of a module's COFF symbol table. The MinGW-w64 linker keeps that table in
// the image file (not in the mapped image) unless the file was stripped; it names every
// routine, exported or not, so it serves where the system's symbol lookup, which knows only
// its own debug-information format, finds nothing.
class RoutineTable {
  public:
    struct Routine {
        std::uintptr_t start = 0;
        std::size_t name = 0;       // offset in names_
        bool from_section = false;  // named after its section
    };

    explicit RoutineTable(HMODULE module) {
        const IMAGE_NT_HEADERS* headers = image_headers(module);
        if (headers == nullptr || headers->FileHeader.PointerToSymbolTable == 0)
            return;
        std::wstring path(MAX_PATH, L'\0');
        for (;;) {
            const DWORD length =
                GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
            if (length == 0)
                return;
            if (length < path.size()) {
                path.resize(length);
                break;
            }
            if (path.size() >= 32768)
                return;
            path.resize(path.size() * 2);
        }
        const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return;
        read(module, *headers, file);
        CloseHandle(file);
    }

    // The routine that begins nearest below `address`, not below `lowest`, or null.
    const Routine* find(std::uintptr_t address, std::uintptr_t lowest) const {
        auto after = std::upper_bound(
            routines_.begin(), routines_.end(), address,
            [](std::uintptr_t place, const Routine& routine) { return place < routine.start; });
        if (after == routines_.begin() || (after - 1)->start < lowest)
            return nullptr;
        return &*(after - 1);
    }

    const char* name(const Routine& routine) const { return names_.c_str() + routine.name; }

  private:
    void read(HMODULE module, const IMAGE_NT_HEADERS& headers, HANDLE file) {
        constexpr std::size_t kRecord = 18;  // bytes of one symbol record
        LARGE_INTEGER file_size{};
        if (!GetFileSizeEx(file, &file_size))
            return;
        const std::uint64_t table_offset = headers.FileHeader.PointerToSymbolTable;
        const std::uint64_t count = headers.FileHeader.NumberOfSymbols;
        const std::uint64_t strings_offset = table_offset + count * kRecord;
        std::uint32_t strings_size = 0;
        if (strings_offset + 4 > static_cast<std::uint64_t>(file_size.QuadPart) ||
            !read_file_at(file, strings_offset, &strings_size, 4) ||
            strings_offset + strings_size > static_cast<std::uint64_t>(file_size.QuadPart)) {
            return;
        }
        std::vector<unsigned char> records(count * kRecord);
        // The string table's size counts its own four bytes, which stay zero here.
        std::string strings(std::max<std::uint32_t>(strings_size, 4), '\0');
        if (!read_file_at(file, table_offset, records.data(), records.size()) ||
            !read_file_at(file, strings_offset + 4, strings.data() + 4, strings.size() - 4)) {
            return;
        }
        strings.push_back('\0');

        const IMAGE_SECTION_HEADER* sections = IMAGE_FIRST_SECTION(&headers);
        const auto base = reinterpret_cast<std::uintptr_t>(module);
        const auto field = [&](std::size_t record, std::size_t at, auto value) {
            std::memcpy(&value, records.data() + record * kRecord + at, sizeof value);
            return value;
        };
        std::size_t auxiliary = 0;  // records that belong to the symbol before
        for (std::size_t i = 0; i < count; i += 1 + auxiliary) {
            auxiliary = field(i, 17, std::uint8_t{});
            const auto value = field(i, 8, std::uint32_t{});
            const auto section = field(i, 12, std::int16_t{});
            const auto storage = field(i, 16, std::uint8_t{});
            if (section < 1 || section > headers.FileHeader.NumberOfSections ||
                (sections[section - 1].Characteristics & IMAGE_SCN_MEM_EXECUTE) == 0 ||
                (storage != IMAGE_SYM_CLASS_EXTERNAL && storage != IMAGE_SYM_CLASS_STATIC)) {
                continue;
            }
            // A name is either in the record (up to 8 bytes) or in the string table.
            std::string name;
            if (field(i, 0, std::uint32_t{}) == 0) {
                const auto offset = field(i, 4, std::uint32_t{});
                if (offset >= strings.size())
                    continue;
                name = strings.c_str() + offset;
            } else {
                const auto* text = reinterpret_cast<const char*>(records.data() + i * kRecord);
                name.assign(text, static_cast<std::size_t>(std::find(text, text + 8, '\0') - text));
            }
            // A routine compiled into a section of its own may have lost its symbol (the
            // runtime libraries keep only their section symbols); the section, named
            // ".text$" and the routine's name, still tells it. Other names that begin with a
            // dot are sections and local labels.
            constexpr std::string_view kRoutineSection = ".text$";
            const bool section_name = name.starts_with(kRoutineSection);
            if (section_name) {
                name.erase(0, kRoutineSection.size());
            } else if (auxiliary != 0 || name.starts_with('.')) {
                continue;
            }
            if (name.empty())
                continue;
            routines_.push_back(Routine{base + sections[section - 1].VirtualAddress + value,
                                        names_.size(), section_name});
            names_ += name;
            names_ += '\0';
        }
        // Where a symbol and a section name start together, the symbol comes last and wins.
        std::sort(routines_.begin(), routines_.end(), [](const Routine& a, const Routine& b) {
            return a.start != b.start ? a.start < b.start : a.from_section && !b.from_section;
        });
    }

    std::vector<Routine> routines_;  // by start
    std::string names_;
};

// The name of an export of `module` that starts between `lowest` and `address`, or empty:
// how system libraries, which come without a symbol table, name their routines.
std::string export_name(HMODULE module, std::uintptr_t lowest, std::uintptr_t address) {
    const IMAGE_NT_HEADERS* headers = image_headers(module);
    if (headers == nullptr ||
        headers->OptionalHeader.NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_EXPORT) {
        return {};
    }
    const IMAGE_DATA_DIRECTORY& directory =
        headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (directory.VirtualAddress == 0)
        return {};
    const auto* base = reinterpret_cast<const unsigned char*>(module);
    const auto* exports =
        reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + directory.VirtualAddress);
    const auto* routines = reinterpret_cast<const DWORD*>(base + exports->AddressOfFunctions);
    const auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    const auto* ordinals = reinterpret_cast<const WORD*>(base + exports->AddressOfNameOrdinals);
    const char* best = nullptr;
    std::uintptr_t best_start = 0;
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
        if (ordinals[i] >= exports->NumberOfFunctions)
            continue;
        const DWORD place = routines[ordinals[i]];
        if (place >= directory.VirtualAddress &&
            place < directory.VirtualAddress + directory.Size) {
            continue;  // forwarded to another library
        }
        const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(base) + place;
        if (start >= lowest && start <= address && start >= best_start) {
            best = reinterpret_cast<const char*>(base + names[i]);
            best_start = start;
        }
    }
    return best != nullptr ? demangle_symbol(best) : std::string();
}

// Fills in the routine that holds the frame's return address. Its start comes from the
// module's unwind table, which every x64 routine that calls another has; its name from the
// module's symbol table, else from its exports. A name is only taken when it starts inside
// the routine the unwind table found, so that a routine without a symbol is never named
// after its neighbour.
void look_up_routine(StackFrame& frame) {
    // One byte back stays inside the call, even when the call ends its routine.
    const std::uintptr_t place = frame.address - 1;
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(place), &module)) {
        return;
    }
    DWORD64 image_base = 0;
    if (const PRUNTIME_FUNCTION entry = RtlLookupFunctionEntry(place, &image_base, nullptr))
        frame.routine = static_cast<std::uintptr_t>(image_base + entry->BeginAddress);

    static std::mutex lock;
    static std::map<HMODULE, std::unique_ptr<RoutineTable>> tables;
    std::lock_guard<std::mutex> guard(lock);
    auto& table = tables[module];
    if (!table)
        table = std::make_unique<RoutineTable>(module);
    if (const RoutineTable::Routine* routine = table->find(place, frame.routine)) {
        frame.symbol = demangle_symbol(table->name(*routine));
        if (frame.routine == 0)
            frame.routine = routine->start;
    } else if (frame.routine != 0) {
        frame.symbol = export_name(module, frame.routine, place);
    }
}

}  // namespace

std::vector<StackFrame> capture_stack(std::size_t max_frames) {
    std::vector<void*> addresses(std::min<std::size_t>(max_frames, 0xFFFF));
    const USHORT count = RtlCaptureStackBackTrace(0, static_cast<DWORD>(addresses.size()),
                                                  addresses.data(), nullptr);
    std::vector<StackFrame> frames;
    for (USHORT i = 0; i < count; ++i) {
        StackFrame frame;
        frame.address = reinterpret_cast<std::uintptr_t>(addresses[i]);
        if (frame.address == 0)
            break;  // past the thread's first routine
        look_up_routine(frame);
        frames.push_back(std::move(frame));
    }
    return frames;
}

void set_thread_creation_hooks(const ThreadCreationHooks* hooks) {
    detail::g_thread_creation_hooks.store(hooks, std::memory_order_release);
}

}  // namespace run_front_end::platform

// The system's thread creation, intercepted. The C++ runtime's threads are POSIX threads of
// the statically linked thread library; every program linked with the run front end is
// linked with --wrap=pthread_create, so every call of pthread_create (the C++ runtime's
// std::thread included) comes here, and __real_pthread_create is the library's own. The
// thread handle and attributes are only passed on, so they are declared as plain pointers.
extern "C" int __real_pthread_create(void* thread, const void* attributes, void* (*start)(void*),
                                     void* argument);

extern "C" int __wrap_pthread_create(void* thread, const void* attributes, void* (*start)(void*),
                                     void* argument) {
    return run_front_end::platform::detail::create_with_hooks(&__real_pthread_create, thread,
                                                              attributes, start, argument);
}
