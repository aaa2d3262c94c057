// How the product executable reads a wide command line on Windows: every argument is
// converted from UTF-16 to UTF-8, and a surrogate without its partner becomes U+FFFD. The
// only way to hand a program such a command line is to start it, so these tests start the
// product (which lies next to this test executable) and read back the value it echoes in
// its error line for a bad --color value.

#ifdef _WIN32

#include <gtest/gtest.h>

// Starting a child process with a crafted command line needs the system's own calls; they
// come through the front end's single Windows header.
#include "windows_api.h"

#include <string>
#include <vector>

namespace {

struct Finished {
    DWORD status = 0;
    std::string standard_error;
};

std::wstring product_path() {
    std::vector<wchar_t> buffer(32768);
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    std::wstring path(buffer.data(), length);
    path.erase(path.find_last_of(L"\\/") + 1);
    return path + L"dashboard_refresh_tests.exe";
}

// Starts the product with `arguments` after its quoted path and waits for it.
Finished run_product(const std::wstring& arguments) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    EXPECT_TRUE(CreatePipe(&read_end, &write_end, &inheritable, 0));
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    HANDLE nothing = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, 0, &inheritable,
                                 OPEN_EXISTING, 0, nullptr);

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nothing;
    startup.hStdOutput = nothing;
    startup.hStdError = write_end;

    const std::wstring path = product_path();
    std::wstring command_line = L"\"" + path + L"\" " + arguments;
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(path.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                                        0, nullptr, nullptr, &startup, &process);
    CloseHandle(write_end);
    CloseHandle(nothing);
    Finished finished;
    if (!started) {
        ADD_FAILURE() << "cannot start the product, error " << GetLastError();
        CloseHandle(read_end);
        return finished;
    }

    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(read_end, chunk, sizeof(chunk), &got, nullptr) && got > 0)
        finished.standard_error.append(chunk, got);
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &finished.status);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    CloseHandle(read_end);
    return finished;
}

TEST(WindowsCommandLine, UnpairedSurrogatesBecomeReplacementCharacters) {
    // a, a lone high surrogate, b, a valid pair (U+1F600), a lone low surrogate.
    const std::wstring value = {
        L'a', wchar_t(0xD800), L'b', wchar_t(0xD83D), wchar_t(0xDE00), wchar_t(0xDC00)};
    const Finished finished = run_product(L"--color " + value);
    EXPECT_EQ(finished.status, 101u);
    EXPECT_EQ(finished.standard_error,
              "error: argument for --color must be auto, always, or never (was "
              "a\xEF\xBF\xBD"
              "b\xF0\x9F\x98\x80\xEF\xBF\xBD)\n");
}

TEST(WindowsCommandLine, QuotedArgumentsArriveWhole) {
    const Finished finished = run_product(L"--color \"two words\"");
    EXPECT_EQ(finished.status, 101u);
    EXPECT_EQ(finished.standard_error,
              "error: argument for --color must be auto, always, or never (was two words)\n");
}

}  // namespace

#endif  // _WIN32
