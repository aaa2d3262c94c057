// POSIX implementation of the platform interface: a faithful stand-in for the Windows one
// on Linux (console query = is a terminal; thread id = the kernel's thread id).

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <span>
#include <vector>

#include "demangle.h"
#include "elf_symbol_table.h"
#include "fault_site.h"
#include "platform.h"
#include "process_end_detail.h"
#include "source_positions.h"
#include "standard_output_posix.h"
#include "thread_creation.h"
#include "utf8.h"

namespace run_front_end::platform {
namespace {

IoError os_error(int code) {
    return IoError{IoError::Kind::Os,
                   std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")"};
}

// What a new thread starts with: its name and its body. The thread names itself: naming
// another thread costs a file write, naming oneself a system call. The kernel keeps at most
// 15 bytes of a name.
//
// The argument is freed by whichever side lets go of it last, the thread at its end or its
// handle, which is normally after the join: so the body, made on the starting thread, is freed
// there too. Memory freed on a thread that ends right after is lost to the allocator's
// per-thread caches, and the starting thread would allocate each body the slow way.
struct ThreadArgument {
    char name[16] = {};
    std::unique_ptr<unsigned char[]> fault_room;
    std::function<void()> body;
    std::function<void()> ended_early;
    std::atomic<bool> one_side_done{false};

    static void let_go(ThreadArgument* argument) {
        if (argument->one_side_done.exchange(true, std::memory_order_acq_rel))
            delete argument;
    }
};

// Holds the argument of a thread while its body runs: a thread that ends inside the body
// (pthread_exit, or a cancellation) leaves it set, and the key's clean-up, which runs at the
// thread's end, then tells and lets go of it.
void body_ended_early(void* raw) {
    auto* argument = static_cast<ThreadArgument*>(raw);
    if (argument->ended_early)
        argument->ended_early();
    ThreadArgument::let_go(argument);
}

pthread_key_t body_in_progress_key() {
    static const pthread_key_t key = [] {
        pthread_key_t made{};
        pthread_key_create(&made, &body_ended_early);
        return made;
    }();
    return key;
}

void* run_body(void* raw) {
    auto* argument = static_cast<ThreadArgument*>(raw);
    const pthread_key_t key = body_in_progress_key();
    pthread_setspecific(key, argument);
    argument->body();
    pthread_setspecific(key, nullptr);
    return nullptr;
}

// Lets go of the thread's argument at the thread's very end: the C library runs the keys'
// clean-ups after the destructors of the thread's thread_local objects, which may still use
// what the body holds.
pthread_key_t argument_at_end_key() {
    static const pthread_key_t key = [] {
        pthread_key_t made{};
        pthread_key_create(
            &made, [](void* raw) { ThreadArgument::let_go(static_cast<ThreadArgument*>(raw)); });
        return made;
    }();
    return key;
}

void* thread_entry(void* raw) {
    auto* argument = static_cast<ThreadArgument*>(raw);
    pthread_setname_np(pthread_self(), argument->name);
    detail::run_with_fault_room(argument->fault_room.get(), &run_body, raw);
    // The fault room, which the argument holds, is out of use by now.
    pthread_setspecific(argument_at_end_key(), argument);
    return nullptr;
}

class PosixThread final : public Thread {
  public:
    PosixThread(pthread_t handle, ThreadArgument* argument)
        : handle_(handle), argument_(argument) {}
    ~PosixThread() override {
        // A thread left running lets go of the argument itself at its end.
        if (!joined_)
            pthread_detach(handle_);
        ThreadArgument::let_go(argument_);
    }
    void join() override {
        if (!joined_)
            pthread_join(handle_, nullptr);
        joined_ = true;
    }
    // A POSIX thread never ends silently: every end inside the body runs the key's clean-up.
    void look_for_silent_end() override {}

  private:
    pthread_t handle_;
    ThreadArgument* argument_;
    bool joined_ = false;
};

}  // namespace

namespace {

struct ExitCleanup {
    pthread_key_t key;
    ThreadCleanup cleanup = nullptr;
};

ExitCleanup& exit_cleanup(ThreadCleanup cleanup) {
    static ExitCleanup registered = [&] {
        ExitCleanup made;
        made.cleanup = cleanup;
        pthread_key_create(&made.key, cleanup);
        return made;
    }();
    return registered;
}

}  // namespace

void set_thread_exit_cleanup(ThreadCleanup cleanup, void* value) {
    pthread_setspecific(exit_cleanup(cleanup).key, value);
}

bool thread_creation_reachable();

void initialise_process() {
    // A closed pipe must come back as a write error, not end the process.
    signal(SIGPIPE, SIG_IGN);
    if (!thread_creation_reachable()) {
        // A static link made without the run front end's link options for it: the C
        // library's thread creation is not in the program.
        static constexpr char kText[] =
            "error: the program is linked statically without the link options the run front "
            "end needs for it: link with -static through its CMake target, or add "
            "`pkg-config --static --libs run_front_end`\n";
        (void)::write(STDERR_FILENO, kText, sizeof kText - 1);
        _exit(101);
    }
    // A standard stream the process was started without gets /dev/null opened read-only in
    // its place: writes to it still fail, and a file the run opens later (a log file) cannot
    // take its number and receive the report.
    for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(descriptor, F_GETFD) == -1 && errno == EBADF) {
            const int opened = open("/dev/null", O_RDONLY);
            if (opened >= 0 && opened != descriptor) {
                dup2(opened, descriptor);
                close(opened);
            }
        }
    }
}

std::vector<std::string> arguments(int argc, char** argv) {
    std::vector<std::string> result;
    for (int i = 0; i < argc; ++i)
        result.emplace_back(argv[i]);
    return result;
}

std::optional<std::string> environment_variable(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr)
        return std::nullopt;
    std::string text(value);
    // Only valid UTF-8 counts as text.
    if (!is_valid_utf8(text))
        return std::nullopt;
    return text;
}

std::optional<std::string> home_directory() {
    auto home = environment_variable("HOME");
    if (home && home->empty())
        return std::nullopt;
    return home;
}

IoStatus write_standard(StandardStream stream, std::string_view bytes) {
    const int descriptor =
        stream == StandardStream::Output ? report_output_descriptor() : STDERR_FILENO;
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            // Standard error that cannot be written has nowhere to report to; standard
            // output that cannot be written (closed, or open only for reading) loses the
            // report, which is an error like any other failed write.
            if (errno == EBADF && stream == StandardStream::Error)
                return IoStatus::success();
            return os_error(errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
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
    std::_Exit(status);
}

void fast_fail_abort() {
    detail::seam_ends_process();
    // The abort is this program's own word: no fault handler reports it again.
    signal(SIGABRT, SIG_DFL);
    std::abort();
}

unsigned processor_count() {
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<unsigned>(count) : 0U;
}

std::uint64_t current_thread_id() {
    return static_cast<std::uint64_t>(syscall(SYS_gettid));
}

std::unique_ptr<ThreadEndWatch> watch_this_thread_end() {
    return nullptr;  // every end of a POSIX thread runs its keys' clean-ups
}

ThreadStart start_thread(std::string_view name, std::size_t stack_size, std::function<void()> body,
                         std::function<void()> ended_early) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    if (stack_size != 0) {
        static const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        std::size_t size = std::max(stack_size, static_cast<std::size_t>(PTHREAD_STACK_MIN));
        size = (size + page - 1) / page * page;
        pthread_attr_setstacksize(&attributes, size);
    }
    auto* argument = new ThreadArgument;
    // Made here, so that a worker that allocates nothing else allocates nothing at all.
    argument->fault_room = detail::make_fault_room();
    name.copy(argument->name, sizeof argument->name - 1);
    argument->body = std::move(body);
    argument->ended_early = std::move(ended_early);
    pthread_t handle;
    const int result = pthread_create(&handle, &attributes, &thread_entry, argument);
    pthread_attr_destroy(&attributes);
    if (result != 0) {
        delete argument;
        return ThreadStart{nullptr,
                           ThreadStartFailure{result == EAGAIN, os_error(result).description}};
    }
    return ThreadStart{std::make_unique<PosixThread>(handle, argument), std::nullopt};
}

std::uint64_t monotonic_nanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000ULL +
           static_cast<std::uint64_t>(now.tv_nsec);
}

std::optional<std::uint64_t> system_time_nanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    if (now.tv_sec < 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000ULL +
           static_cast<std::uint64_t>(now.tv_nsec);
}

bool stdout_is_terminal() {
    return isatty(report_output_descriptor()) == 1;
}

namespace {
// A terminal stands in for a console whose default colours are grey on black.
std::uint16_t g_console_attribute = 0x07;
}  // namespace

std::optional<std::uint16_t> console_text_attribute() {
    if (!stdout_is_terminal())
        return std::nullopt;
    return g_console_attribute;
}

void set_console_text_attribute(std::uint16_t attribute) {
    if (!stdout_is_terminal())
        return;
    g_console_attribute = attribute;
    // Console colour bits (blue 1, green 2, red 4) to the terminal's colour numbers.
    static constexpr int kToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    const int foreground = kToAnsi[attribute & 0x7];
    const int background = kToAnsi[(attribute >> 4) & 0x7];
    std::string sequence = "\x1b[0;";
    sequence += std::to_string((attribute & 0x8) != 0 ? 90 + foreground : 30 + foreground);
    sequence += ';';
    sequence += std::to_string((attribute & 0x80) != 0 ? 100 + background : 40 + background);
    sequence += 'm';
    (void)write_standard(StandardStream::Output, sequence);
}

namespace {

// What the stack capture knows of one loaded file: its symbol table and its source
// positions, each read the first time a frame needs it, and kept for the process's life.
struct LoadedFile {
    std::unique_ptr<ElfSymbolTable> symbols;
    std::unique_ptr<ModulePositions> positions;
};

struct LoadedFiles {
    std::mutex lock;
    std::map<std::string, LoadedFile> files;  // by path
    // Every file mapped for its debug data, while it is mapped.
    std::vector<std::span<const std::uint8_t>> mappings;
};

// Never destroyed: a thread may capture its stack while the process ends.
LoadedFiles& loaded_files() {
    static LoadedFiles* files = new LoadedFiles;
    return *files;
}

// The file's bytes, mapped for good; empty when it cannot be. Only a regular file is
// mapped, and opening never waits (a FIFO in a debug file's place). The caller holds the
// lock of loaded_files(), whose mappings it joins.
std::span<const std::uint8_t> map_whole_file(const std::string& path) {
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return {};
    struct stat status {};
    void* mapping = MAP_FAILED;
    if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
        mapping = mmap(nullptr, static_cast<std::size_t>(status.st_size), PROT_READ, MAP_PRIVATE,
                       descriptor, 0);
    }
    close(descriptor);
    if (mapping == MAP_FAILED)
        return {};
    const std::span<const std::uint8_t> bytes{static_cast<const std::uint8_t*>(mapping),
                                              static_cast<std::size_t>(status.st_size)};
    loaded_files().mappings.push_back(bytes);
    return bytes;
}

// Gives back the pages of the mapped files that the lookups so far have read: they are
// read again from the system's file cache when a later lookup needs them, so a trace costs
// the process no more memory than the lookup of one frame reads. The caller holds the lock.
void release_mapped_pages() {
    for (const std::span<const std::uint8_t> bytes : loaded_files().mappings)
        madvise(const_cast<std::uint8_t*>(bytes.data()), bytes.size(), MADV_DONTNEED);
}

// A file that the debug data of a loaded file leads to, mapped while it is used.
class MappedDebugFile final : public debug_info::OpenedFile {
  public:
    explicit MappedDebugFile(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    // Made and destroyed while the lock of loaded_files() is held.
    ~MappedDebugFile() override {
        std::erase_if(loaded_files().mappings, [&](std::span<const std::uint8_t> mapping) {
            return mapping.data() == bytes_.data();
        });
        munmap(const_cast<std::uint8_t*>(bytes_.data()), bytes_.size());
    }
    debug_info::Bytes bytes() const override { return bytes_; }

  private:
    std::span<const std::uint8_t> bytes_;
};

std::unique_ptr<debug_info::OpenedFile> open_debug_file(const std::string& path) {
    const std::span<const std::uint8_t> bytes = map_whole_file(path);
    if (bytes.empty())
        return nullptr;
    return std::make_unique<MappedDebugFile>(bytes);
}

// The path a loaded file's debug files are found from: the program's own path in place of
// /proc/self/exe, whose folder holds nothing of it.
std::string real_path(const std::string& path) {
    char* const resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return path;
    std::string result(resolved);
    free(resolved);
    return result;
}

// Where a frame's code was loaded from.
struct FrameModule {
    std::string path;  // empty when unknown
    std::uintptr_t bias = 0;
};

// The loaded file whose segments hold `address`, from the list of loaded objects, which a
// statically linked program has too (where the loader's lookup knows nothing).
FrameModule module_holding(std::uintptr_t address) {
    struct Search {
        std::uintptr_t address;
        FrameModule found;
    } search{address, {}};
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto& s = *static_cast<Search*>(data);
            for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
                if (segment.p_type == PT_LOAD && s.address >= start &&
                    s.address < start + segment.p_memsz) {
                    // The program itself has an empty name in the list.
                    s.found.path = info->dlpi_name != nullptr && info->dlpi_name[0] != '\0'
                                       ? info->dlpi_name
                                       : "/proc/self/exe";
                    s.found.bias = info->dlpi_addr;
                    return 1;
                }
            }
            return 0;
        },
        &search);
    return search.found;
}

// Fills in the routine that holds the frame's address: the loader's answer for exported
// routines, else the file's full symbol table.
FrameModule look_up_routine(StackFrame& frame) {
    const std::uintptr_t address = detail::lookup_address(frame);
    void* const place = reinterpret_cast<void*>(address);
    Dl_info info{};
    link_map* module = nullptr;
    FrameModule found;
    if (dladdr1(place, &info, reinterpret_cast<void**>(&module), RTLD_DL_LINKMAP) == 0) {
        // A statically linked program: its own symbol table names the routine.
        found = module_holding(address);
        module = nullptr;
        info = Dl_info{};
    }
    if (module != nullptr) {
        // The program itself has an empty name in the loader's list.
        found.path = module->l_name[0] != '\0' ? module->l_name : "/proc/self/exe";
        found.bias = module->l_addr;
    }
    if (info.dli_sname != nullptr && info.dli_saddr != nullptr) {
        frame.symbol = routine_name(info.dli_sname);
        frame.routine = reinterpret_cast<std::uintptr_t>(info.dli_saddr);
        return found;
    }
    if (found.path.empty())
        return found;
    LoadedFiles& files = loaded_files();
    std::lock_guard<std::mutex> guard(files.lock);
    auto& table = files.files[found.path].symbols;
    if (!table)
        table = std::make_unique<ElfSymbolTable>(found.path, found.bias);
    if (const ElfSymbolTable::Routine* routine = table->find(address)) {
        frame.symbol = routine_name(table->name(*routine));
        frame.routine = routine->start;
    }
    return found;
}

}  // namespace

namespace {

// The frames of `addresses`, without those before the one of the routine that starts at
// `skip_through` (when one is): what a sanitizer's stand-in for backtrace adds inside it. The
// one at `faulting` (when there is one) is the faulting frame of a crash.
std::vector<StackFrame> describe_addresses(std::span<const std::uintptr_t> addresses,
                                           std::uintptr_t skip_through,
                                           const PositionedThrough& positioned_through,
                                           std::size_t faulting) {
    std::vector<StackFrame> frames;
    std::vector<FrameModule> modules;
    for (const std::uintptr_t address : addresses) {
        StackFrame frame;
        frame.address = address;
        if (frame.address == 0)
            break;
        frame.exact = frames.size() == faulting;
        modules.push_back(look_up_routine(frame));
        frame.in_program = modules.back().path == "/proc/self/exe";
        frames.push_back(std::move(frame));
    }
    // The signal's return trampoline between the handler and the faulting frame.
    detail::drop_fault_delivery(frames, modules, faulting);
    const auto own = std::find_if(frames.begin(), frames.end(), [&](const StackFrame& frame) {
        return skip_through != 0 && frame.routine == skip_through;
    });
    const auto first = static_cast<std::size_t>(own == frames.end() ? 0 : own - frames.begin());

    // Source positions, and a frame for each inlined routine.
    std::vector<StackFrame> positioned;
    positioned.reserve(frames.size() - first);
    LoadedFiles& files = loaded_files();
    std::lock_guard<std::mutex> guard(files.lock);
    bool positioning = true;
    for (std::size_t i = first; i < frames.size(); ++i) {
        if (modules[i].path.empty() || !positioning) {
            positioned.push_back(std::move(frames[i]));
            continue;
        }
        auto& positions = files.files[modules[i].path].positions;
        if (!positions) {
            positions = std::make_unique<ModulePositions>(
                map_whole_file(modules[i].path), real_path(modules[i].path), &open_debug_file);
            release_mapped_pages();
        }
        const std::uint64_t link_address = detail::lookup_address(frames[i]) - modules[i].bias;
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

// The first `count` of the addresses that backtrace wrote, as numbers. Each capture calls
// backtrace itself, so that the capture's own frame is the first.
std::vector<std::uintptr_t> captured_addresses(const std::vector<void*>& raw, int count) {
    std::vector<std::uintptr_t> addresses;
    addresses.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        addresses.push_back(reinterpret_cast<std::uintptr_t>(raw[static_cast<std::size_t>(i)]));
    return addresses;
}

}  // namespace

std::vector<StackFrame> capture_stack(std::size_t max_frames) {
    std::vector<void*> raw(max_frames);
    const int count = backtrace(raw.data(), static_cast<int>(raw.size()));
    const std::vector<std::uintptr_t> addresses = captured_addresses(raw, count);
    return describe_addresses(addresses, reinterpret_cast<std::uintptr_t>(&capture_stack), {},
                              detail::faulting_frame(addresses));
}

std::vector<StackFrame> capture_stack_through(std::size_t max_frames,
                                              const PositionedThrough& positioned_through) {
    std::vector<void*> raw(max_frames);
    const int count = backtrace(raw.data(), static_cast<int>(raw.size()));
    const std::vector<std::uintptr_t> addresses = captured_addresses(raw, count);
    return describe_addresses(addresses, reinterpret_cast<std::uintptr_t>(&capture_stack_through),
                              positioned_through, detail::faulting_frame(addresses));
}

// Addresses taken earlier are return addresses all: the fault being handled is not theirs.
std::vector<StackFrame> describe_stack(std::span<const std::uintptr_t> addresses,
                                       const PositionedThrough& positioned_through) {
    return describe_addresses(addresses, 0, positioned_through, addresses.size());
}

void set_thread_creation_hooks(const ThreadCreationHooks* hooks) {
    detail::g_thread_creation_hooks.store(hooks, std::memory_order_release);
}

}  // namespace run_front_end::platform

// The system's thread creation, intercepted. This definition in the program takes the C
// library's place for every caller, the C++ runtime's std::thread included (a program's own
// definitions come first in the dynamic linker's lookup), and hands each creation on to the
// next definition: a sanitizer's interception of it when one is linked in, else the C
// library's. Sanitizer runtimes linked into the program itself (clang's) export their
// interception under the name below.
extern "C" int __interceptor_pthread_create(pthread_t*, const pthread_attr_t*, void* (*)(void*),
                                            void*) __attribute__((weak));
// In a static link, where the loader has no list to search, the next definition is the C
// library's own strong name for it, linked in by the run front end's link options (the
// library's pthread_create is weak there, and the program's comes first).
extern "C" int __pthread_create(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)
    __attribute__((weak));

namespace {

using CreateThread = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

CreateThread next_create_thread() {
    static const CreateThread next = [] {
        if (&__interceptor_pthread_create != nullptr)
            return &__interceptor_pthread_create;
        if (const auto found = reinterpret_cast<CreateThread>(dlsym(RTLD_NEXT, "pthread_create")))
            return found;
        return &__pthread_create;
    }();
    return next;
}

}  // namespace

bool run_front_end::platform::thread_creation_reachable() {
    return next_create_thread() != nullptr;
}

extern "C" __attribute__((weak)) int pthread_create(pthread_t* thread,
                                                    const pthread_attr_t* attributes,
                                                    void* (*start)(void*),
                                                    void* argument) noexcept {
    const CreateThread create = next_create_thread();
    if (create == nullptr)
        return EAGAIN;
    return run_front_end::platform::detail::create_with_hooks(create, thread, attributes, start,
                                                              argument);
}
