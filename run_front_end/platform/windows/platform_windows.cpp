// Windows implementation of the platform interface, on the Win32 functions directly.

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <mutex>
#include <span>
#include <vector>

#include "demangle.h"
#include "fault_site.h"
#include "module_symbols.h"
#include "platform.h"
#include "process_end_detail.h"
#include "source_positions.h"
#include "standard_output_windows.h"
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
    return stream == StandardStream::Output ? report_output_handle()
                                            : GetStdHandle(STD_ERROR_HANDLE);
}

bool is_console(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

// What a new thread starts with. The thread holds it while it runs, and so does its handle.
struct ThreadArgument {
    std::wstring name;
    std::function<void()> body;
    std::function<void()> ended_early;
    std::atomic<bool> settled{false};  // the body returned, or its early end was told

    void tell_ended_early() {
        if (!settled.exchange(true) && ended_early)
            ended_early();
    }
};

// A thread can end inside its body in two ways: through a thread exit (ExitThread, or a
// thread library's exit), which runs the fiber-local slot's clean-up on the thread; or at the
// system's word, with no clean-up at all (TerminateThread; some systems end a thread whose
// stack overflowed past the last room that way), which only a look at the thread's handle
// sees: the join's, or a look for a silent end.
void WINAPI body_ended_early(void* raw) {
    if (raw != nullptr)
        static_cast<ThreadArgument*>(raw)->tell_ended_early();
}

DWORD body_in_progress_slot() {
    static const DWORD slot = FlsAlloc(&body_ended_early);
    return slot;
}

// The handle is only looked at, never waited on by the system's thread pool: a registered
// wait wakes the pool's own thread at each registration and each end, which under Wine
// added half of a bare thread's whole cost to every test.
class WindowsThread final : public Thread {
  public:
    WindowsThread(HANDLE handle, std::shared_ptr<ThreadArgument> argument)
        : handle_(handle), argument_(std::move(argument)) {}
    ~WindowsThread() override {
        // A thread not yet ended may still run the destructors of its thread_local objects,
        // after its body, with what the body holds: that stays for the process's life.
        if (WaitForSingleObject(handle_, 0) != WAIT_OBJECT_0)
            (void)new std::shared_ptr<ThreadArgument>(std::move(argument_));
        CloseHandle(handle_);
    }
    void join() override {
        WaitForSingleObject(handle_, INFINITE);
        argument_->tell_ended_early();  // nothing when the body returned or told already
    }
    void look_for_silent_end() override {
        if (!argument_->settled.load() && WaitForSingleObject(handle_, 0) == WAIT_OBJECT_0)
            argument_->tell_ended_early();
    }

  private:
    HANDLE handle_;
    std::shared_ptr<ThreadArgument> argument_;
};

// Names the calling thread. A thread names itself, so that the call is not one more step of
// the thread that starts it (the run thread, which starts every test's worker).
void name_this_thread(const std::wstring& name) {
    // Present from Windows 10 1607 on; looked up so older systems still run the program.
    using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    static const auto set_description = reinterpret_cast<SetDescription>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
    if (set_description != nullptr)
        set_description(GetCurrentThread(), name.c_str());
}

void* run_body(void* raw) {
    // The thread's own hold; a thread that ends inside the body never lets it go.
    auto* held = static_cast<std::shared_ptr<ThreadArgument>*>(raw);
    ThreadArgument& argument = **held;
    name_this_thread(argument.name);
    const DWORD slot = body_in_progress_slot();
    FlsSetValue(slot, &argument);
    argument.body();
    argument.settled.store(true);
    FlsSetValue(slot, nullptr);
    delete held;
    return nullptr;
}

DWORD WINAPI thread_entry(LPVOID argument) {
    detail::run_with_fault_room(0, &run_body, argument);
    return 0;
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
    detail::seam_ends_process();
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
    ExitProcess(static_cast<UINT>(status));
}

void fast_fail_abort() {
    // Ends the process at once with the fast-fail status (STATUS_STACK_BUFFER_OVERRUN):
    // no handler, no clean-up and, unlike raising the fast-fail interrupt, no debugger
    // attaching to the dying process.
    detail::seam_ends_process();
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

namespace {

class WindowsThreadEndWatch final : public ThreadEndWatch {
  public:
    explicit WindowsThreadEndWatch(HANDLE thread) : thread_(thread) {}
    ~WindowsThreadEndWatch() override { CloseHandle(thread_); }
    bool ended() const override { return WaitForSingleObject(thread_, 0) == WAIT_OBJECT_0; }

  private:
    HANDLE thread_;
};

}  // namespace

std::unique_ptr<ThreadEndWatch> watch_this_thread_end() {
    HANDLE thread = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &thread,
                         SYNCHRONIZE, FALSE, 0)) {
        return nullptr;
    }
    return std::make_unique<WindowsThreadEndWatch>(thread);
}

ThreadStart start_thread(std::string_view name, std::size_t stack_size, std::function<void()> body,
                         std::function<void()> ended_early) {
    auto argument = std::make_shared<ThreadArgument>();
    argument->name = to_utf16(name);
    argument->body = std::move(body);
    argument->ended_early = std::move(ended_early);
    auto* thread_hold = new std::shared_ptr<ThreadArgument>(argument);
    DWORD id = 0;
    HANDLE handle = CreateThread(nullptr, stack_size, &thread_entry, thread_hold,
                                 stack_size != 0 ? STACK_SIZE_PARAM_IS_A_RESERVATION : 0, &id);
    if (handle == nullptr) {
        const DWORD code = GetLastError();
        delete thread_hold;
        return ThreadStart{nullptr, ThreadStartFailure{false, error_text(code)}};
    }
    return ThreadStart{std::make_unique<WindowsThread>(handle, std::move(argument)), std::nullopt};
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

// What the stack capture knows of one loaded module: its symbol table and its source
// positions, each read the first time a frame needs it, and kept for the process's life.
struct LoadedModule {
    std::unique_ptr<CoffSymbolTable> symbols;
    std::unique_ptr<ModulePositions> positions;
};

struct LoadedModules {
    std::mutex lock;
    std::map<HMODULE, LoadedModule> modules;
    // Every file mapped for its debug data, while it is mapped.
    std::vector<std::span<const std::uint8_t>> mappings;
};

// Never destroyed: a thread may capture its stack while the process ends.
LoadedModules& loaded_modules() {
    static LoadedModules* modules = new LoadedModules;
    return *modules;
}

// The path of the module's file; empty when it cannot be had.
std::wstring module_path(HMODULE module) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        if (path.size() >= 32768)
            return {};
        path.resize(path.size() * 2);
    }
}

// The bytes of a file, mapped until unmapped; empty when they cannot be. Only a disk file
// is mapped, so that opening never waits on a pipe in a debug file's place. The caller holds
// the lock of loaded_modules(), whose mappings it joins.
std::span<const std::uint8_t> map_file(const std::wstring& path) {
    if (path.empty())
        return {};
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    LARGE_INTEGER size{};
    const HANDLE mapping =
        GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size) && size.QuadPart > 0
            ? CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr)
            : nullptr;
    CloseHandle(file);
    if (mapping == nullptr)
        return {};
    const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    CloseHandle(mapping);  // the view keeps the mapping
    if (view == nullptr)
        return {};
    const std::span<const std::uint8_t> bytes{static_cast<const std::uint8_t*>(view),
                                              static_cast<std::size_t>(size.QuadPart)};
    loaded_modules().mappings.push_back(bytes);
    return bytes;
}

// Takes the pages of the mapped files that the lookups so far have read out of the
// process's working set (unlocking pages that are not locked does that): they are read again
// from the system's file cache when a later lookup needs them, so a trace costs the process
// no more memory than the lookup of one frame reads. The caller holds the lock.
void release_mapped_pages() {
    for (const std::span<const std::uint8_t> bytes : loaded_modules().mappings)
        VirtualUnlock(const_cast<std::uint8_t*>(bytes.data()), bytes.size());
}

// A file that the debug data of a module leads to, mapped while it is used.
class MappedDebugFile final : public debug_info::OpenedFile {
  public:
    explicit MappedDebugFile(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    // Made and destroyed while the lock of loaded_modules() is held.
    ~MappedDebugFile() override {
        std::erase_if(loaded_modules().mappings, [&](std::span<const std::uint8_t> mapping) {
            return mapping.data() == bytes_.data();
        });
        UnmapViewOfFile(bytes_.data());
    }
    debug_info::Bytes bytes() const override { return bytes_; }

  private:
    std::span<const std::uint8_t> bytes_;
};

std::unique_ptr<debug_info::OpenedFile> open_debug_file(const std::string& path) {
    const std::span<const std::uint8_t> bytes = map_file(to_utf16(path));
    if (bytes.empty())
        return nullptr;
    return std::make_unique<MappedDebugFile>(bytes);
}

// The source positions of a module: its file's bytes are mapped for good.
std::unique_ptr<ModulePositions> module_positions(HMODULE module) {
    const std::wstring path = module_path(module);
    return std::make_unique<ModulePositions>(
        map_file(path), to_utf8(path.data(), path.size(), true).value_or(""), &open_debug_file);
}

// Fills in the routine that holds the frame's address, and says in which module.
// Its start comes from the module's unwind table, which every x64 routine that calls
// another has; its name from the module's symbol table, else from its exports. A name is
// only taken when it starts inside the routine the unwind table found, so that a routine
// without a symbol is never named after its neighbour.
HMODULE look_up_routine(StackFrame& frame) {
    const std::uintptr_t place = detail::lookup_address(frame);
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(place), &module)) {
        return nullptr;
    }
    DWORD64 image_base = 0;
    if (const PRUNTIME_FUNCTION entry = RtlLookupFunctionEntry(place, &image_base, nullptr))
        frame.routine = static_cast<std::uintptr_t>(image_base + entry->BeginAddress);

    LoadedModules& modules = loaded_modules();
    std::lock_guard<std::mutex> guard(modules.lock);
    auto& table = modules.modules[module].symbols;
    if (!table)
        table = std::make_unique<CoffSymbolTable>(module);
    if (const CoffSymbolTable::Routine* routine = table->find(place, frame.routine)) {
        frame.symbol = routine_name(table->name(*routine));
        if (frame.routine == 0)
            frame.routine = routine->start;
    } else if (frame.routine != 0) {
        frame.symbol = export_name(module, frame.routine, place);
    }
    return module;
}

// The frames of `addresses`; the one at `faulting` (when there is one) is the faulting frame
// of a crash.
std::vector<StackFrame> describe_addresses(std::span<const std::uintptr_t> addresses,
                                           const PositionedThrough& positioned_through,
                                           std::size_t faulting) {
    std::vector<StackFrame> frames;
    std::vector<HMODULE> frame_modules;
    const HMODULE program = GetModuleHandleW(nullptr);
    for (const std::uintptr_t address : addresses) {
        StackFrame frame;
        frame.address = address;
        if (frame.address == 0)
            break;  // past the thread's first routine
        frame.exact = frames.size() == faulting;
        frame_modules.push_back(look_up_routine(frame));
        frame.in_program = frame_modules.back() != nullptr && frame_modules.back() == program;
        frames.push_back(std::move(frame));
    }
    // The exception's dispatch between the handler and the faulting frame.
    detail::drop_fault_delivery(frames, frame_modules, faulting);

    // Source positions, and a frame for each inlined routine.
    std::vector<StackFrame> positioned;
    positioned.reserve(frames.size());
    LoadedModules& modules = loaded_modules();
    bool positioning = true;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const HMODULE module = frame_modules[i];
        if (module == nullptr || !positioning) {
            positioned.push_back(std::move(frames[i]));
            continue;
        }
        std::lock_guard<std::mutex> guard(modules.lock);
        auto& positions = modules.modules[module].positions;
        if (!positions) {
            positions = module_positions(module);
            release_mapped_pages();
        }
        const std::uint64_t link_address = detail::lookup_address(frames[i]) -
                                           reinterpret_cast<std::uintptr_t>(module) +
                                           positions->link_base();
        const std::uint64_t units_read = positions->units_read();
        const std::size_t appended = positioned.size();
        positions->append_frames(positioned, std::move(frames[i]), link_address);
        if (positions->units_read() != units_read)
            release_mapped_pages();
        positioning = !positioned_through ||
                      std::none_of(positioned.begin() + static_cast<std::ptrdiff_t>(appended),
                                   positioned.end(), positioned_through);
    }
    return positioned;
}

}  // namespace

// Addresses taken earlier are return addresses all: the fault being handled is not theirs.
std::vector<StackFrame> describe_stack(std::span<const std::uintptr_t> addresses,
                                       const PositionedThrough& positioned_through) {
    return describe_addresses(addresses, positioned_through, addresses.size());
}

namespace {

// The first `count` of the addresses that the capture wrote, as numbers. Each capture calls
// RtlCaptureStackBackTrace itself, so that the capture's own frame is the first.
std::vector<std::uintptr_t> captured_addresses(const std::vector<void*>& raw, USHORT count) {
    std::vector<std::uintptr_t> addresses;
    addresses.reserve(count);
    for (USHORT i = 0; i < count; ++i)
        addresses.push_back(reinterpret_cast<std::uintptr_t>(raw[i]));
    return addresses;
}

}  // namespace

std::vector<StackFrame> capture_stack(std::size_t max_frames) {
    std::vector<void*> raw(std::min<std::size_t>(max_frames, 0xFFFF));
    const USHORT count =
        RtlCaptureStackBackTrace(0, static_cast<DWORD>(raw.size()), raw.data(), nullptr);
    const std::vector<std::uintptr_t> addresses = captured_addresses(raw, count);
    return describe_addresses(addresses, {}, detail::faulting_frame(addresses));
}

std::vector<StackFrame> capture_stack_through(std::size_t max_frames,
                                              const PositionedThrough& positioned_through) {
    std::vector<void*> raw(std::min<std::size_t>(max_frames, 0xFFFF));
    const USHORT count =
        RtlCaptureStackBackTrace(0, static_cast<DWORD>(raw.size()), raw.data(), nullptr);
    const std::vector<std::uintptr_t> addresses = captured_addresses(raw, count);
    return describe_addresses(addresses, positioned_through, detail::faulting_frame(addresses));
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
