#!/usr/bin/env bash
# Builds both targets and runs every test: the one command that says "all good".
#
#   bash tools/check.sh                 every stage, in the order below
#   bash tools/check.sh linux windows   only the named stages
#   bash tools/check.sh --list          the stage names
#
# Stages:
#   linux    native build (g++), its CTest tests and the golden cases (whose JSON and
#            JUnit reports are also read back by jq, xmllint and junitparser)
#   windows  MinGW-w64 cross build, its CTest tests and the golden cases, under Wine
#   consumer examples/consumer/ built as a user's project takes the run front end
#            (add_subdirectory, FetchContent, installed package, pkg-config, Windows under
#            Wine, a Release build on the package), after a configure of this project
#            without GoogleTest (tools/consumer_check.py)
#   asan     native build with address and undefined-behaviour sanitizers, CTest tests
#   tsan     native build with the thread sanitizer, CTest tests
#   clang    native builds with clang 14 (Debian 12's clang++, whose libstdc++ 12 offers it no
#            std::source_location) and clang 16: the front end, its unit tests, the product
#            and the authoring suite, and the golden cases of those that show no source
#            position (clang records a check's place at the macro's closing parenthesis)
#   fuzz     libFuzzer targets built with clang and run briefly (skipped without fuzz/)
#   bazel    the Bazel build files: the product and a suite of four shards under `bazel test`,
#            offline (Debian's bazel-bootstrap; tests/bazel/engine_test.py)
#   format   clang-format check of every C++ source; the run front end's include direction
#            (tools/check_include_direction.py)
#
# Missing Debian packages are installed first (tools/install-deps.sh). The first
# failing stage ends the run with a non-zero status. The last line is
# "N passed, M failed", counting stages.
#
# Environment: CHECK_JOBS sets the build parallelism (default: ninja's own);
# FUZZ_SECONDS the run time of each fuzz target (default 30), FUZZ_JOBS how many run at once
# (default 2).
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."

all_stages=(linux windows consumer asan tsan clang fuzz bazel format)

# Wine keeps its prefix under HOME; make sure it is set even in a bare environment.
export HOME="${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}"

build_args=()
if [[ -n "${CHECK_JOBS:-}" ]]; then
    build_args=(-j "$CHECK_JOBS")
fi

section() {
    printf '\n==== %s ====\n' "$*"
}

# Configure and build one CMake preset.
build_preset() {
    local preset=$1
    section "$preset: configure"
    cmake --preset "$preset"
    section "$preset: build"
    cmake --build --preset "$preset" "${build_args[@]}"
}

run_ctest() {
    local preset=$1
    section "$preset: ctest"
    ctest --preset "$preset"
}

run_golden() {
    local bin_dir=$1
    shift
    section "golden cases against $bin_dir $*"
    python3 tools/golden.py --bin "$bin_dir" "$@"
}

stage_linux() {
    section "linux: generated Unicode tables are current"
    python3 tools/generate_unicode_tables.py --check
    build_preset linux
    run_ctest linux
    run_golden build/linux/bin
    section "linux: console colours in a pseudo-terminal"
    python3 tests/terminfo/console_colour_pty.py build/linux/bin/dashboard_refresh_tests
}

# Starts Wine's server and services with no standard handles of ours, so that they never
# hold a test's output pipe open, and keeps them up until the stage ends.
start_wine() {
    WINEDEBUG=-all wineserver -p </dev/null >/dev/null 2>&1 || true
    WINEDEBUG=-all timeout 300 wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}

stop_wine() {
    wineserver -k </dev/null >/dev/null 2>&1 || true
}

stage_windows() {
    # Wine is up before the build, which lists the suites' tests under it for CTest.
    start_wine
    trap stop_wine RETURN
    build_preset windows
    run_ctest windows
    run_golden build/windows/bin --wine
    section "windows: console colours in a pseudo-terminal"
    python3 tests/terminfo/console_colour_pty.py --wine build/windows/bin/dashboard_refresh_tests.exe
}

stage_consumer() {
    start_wine
    trap stop_wine RETURN
    section "consumer: the ways a project takes the run front end"
    python3 tools/consumer_check.py
}

# The golden cases that the sanitizer builds run: every run of the suite and the fixture
# suites (parallel runs, capture, threads, failures), leaving out the minute-long one.
sanitized_cases=(default_run faulty_ outcomes_ output_ timing_ abort_ suite_ shuffle_seed_
                 capture_ stop_ json_ junit_ bench_fixture_ threads_ thread_locals_
                 misbehaving_exit misbehaving_thread authoring_ process_ends_ never_green_
                 sections_ fixture_set_up_ skips_ googletest_ catch2_style_)

stage_asan() {
    ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" build_preset asan
    ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" \
        UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}" \
        run_ctest asan
    ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" \
        UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}" \
        run_golden build/asan/bin "${sanitized_cases[@]}"
}

stage_tsan() {
    # The thread sanitizer of this toolchain cannot map its shadow memory when the
    # kernel randomises addresses with more than 28 bits; run without randomisation then
    # (the build too: it lists the suites' tests for CTest by running them).
    local rnd_bits
    rnd_bits=$(cat /proc/sys/vm/mmap_rnd_bits 2>/dev/null || echo 0)
    if ((rnd_bits > 28)) && setarch "$(uname -m)" -R true 2>/dev/null; then
        section "tsan: configure"
        cmake --preset tsan
        section "tsan: build (address randomisation off)"
        TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1}" \
            setarch "$(uname -m)" -R cmake --build --preset tsan "${build_args[@]}"
        section "tsan: ctest (address randomisation off)"
        TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1}" \
            setarch "$(uname -m)" -R ctest --preset tsan
        TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1}" \
            setarch "$(uname -m)" -R python3 tools/golden.py --bin build/tsan/bin "${sanitized_cases[@]}"
    else
        TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1}" build_preset tsan
        TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1}" run_ctest tsan
        TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1}" \
            run_golden build/tsan/bin "${sanitized_cases[@]}"
    fi
}

# The targets a clang build makes: the front end with its unit tests, the product, the suite
# that uses every marking and check, and the suites kept in GoogleTest's and Catch2's style.
clang_targets=(run_front_end_tests model_tests suite_tests dashboard_refresh_tests fixture_authoring
               fixture_googletest_style fixture_catch2_style)

stage_clang() {
    local preset test
    for preset in clang14 clang16; do
        section "$preset: configure"
        cmake --preset "$preset"
        section "$preset: build"
        cmake --build --preset "$preset" "${build_args[@]}" --target "${clang_targets[@]}"
        for test in run_front_end_tests model_tests suite_tests; do
            section "$preset: $test"
            "build/$preset/bin/$test" --gtest_brief=1
        done
        run_golden "build/$preset/bin" --program dashboard_refresh_tests --program fixture_authoring \
            --program fixture_googletest_style --program fixture_catch2_style --without-positions
    done
}

# One fuzz target for `seconds`, from its seed corpus when it has one. Crash artefacts land in
# a scratch directory, kept when the target fails; the seed corpus is only read.
run_fuzz_target() {
    local target=$1 seconds=$2 name work corpus=()
    name=$(basename "$target")
    work=$(mktemp -d)
    if [[ -d "fuzz/corpus/$name" ]]; then
        cp -r "fuzz/corpus/$name/." "$work/"
        corpus=("$work")
    fi
    "$target" -max_total_time="$seconds" -artifact_prefix="$work/" "${corpus[@]}"
    rm -rf "$work"
}

stage_fuzz() {
    if [[ ! -f fuzz/CMakeLists.txt ]]; then
        section "fuzz: no fuzz/ directory, nothing to do"
        return 0
    fi
    build_preset fuzz
    # Each target runs on one processor: FUZZ_JOBS of them at once, their logs shown in turn.
    local seconds=${FUZZ_SECONDS:-30} jobs=${FUZZ_JOBS:-2} target targets=() logs
    local running=0 failed=0
    for target in build/fuzz/bin/*; do
        if [[ -f "$target" && -x "$target" ]]; then
            targets+=("$target")
        fi
    done
    logs=$(mktemp -d)
    for target in "${targets[@]}"; do
        if ((running >= jobs)); then
            wait -n || failed=1
            running=$((running - 1))
        fi
        run_fuzz_target "$target" "$seconds" >"$logs/$(basename "$target").log" 2>&1 &
        running=$((running + 1))
    done
    while ((running > 0)); do
        wait -n || failed=1
        running=$((running - 1))
    done
    for target in "${targets[@]}"; do
        section "fuzz: $(basename "$target") for ${seconds}s"
        cat "$logs/$(basename "$target").log"
    done
    rm -rf "$logs"
    return "$failed"
}

stage_bazel() {
    section "bazel: the product and a sharded suite under bazel test"
    # junitparser is Debian's, for the system's Python.
    /usr/bin/python3 tests/bazel/engine_test.py
    bazel shutdown
}

stage_format() {
    section "format: clang-format --dry-run --Werror"
    local dirs=() dir
    for dir in crates run_front_end tests fuzz bench examples; do
        if [[ -d "$dir" ]]; then
            dirs+=("$dir")
        fi
    done
    ((${#dirs[@]})) || return 0
    find "${dirs[@]}" -path '*/build' -prune -o -type f \( -name '*.h' -o -name '*.cpp' \) \
        -print0 | sort -z | xargs -0 -r clang-format --dry-run --Werror
    section "format: the run front end's includes point down its folders"
    python3 tools/check_include_direction.py run_front_end
}

# --- driver ---------------------------------------------------------------------

if [[ "${1:-}" == "--list" ]]; then
    printf '%s\n' "${all_stages[@]}"
    exit 0
fi
if [[ "${1:-}" == "-h" || "${1:-}" == "--help" ]]; then
    sed -n '2,25s/^# \{0,1\}//p' "$0"
    exit 0
fi

stages=("$@")
if ((${#stages[@]} == 0)); then
    stages=("${all_stages[@]}")
fi
for stage in "${stages[@]}"; do
    if ! declare -F "stage_$stage" >/dev/null; then
        echo "check: unknown stage '$stage' (known: ${all_stages[*]})" >&2
        exit 2
    fi
done

passed=0
current="install-deps"
on_exit() {
    local status=$?
    if ((status != 0)); then
        printf '\nFAILED stage: %s (exit status %d)\n' "$current" "$status"
        printf '%d passed, 1 failed\n' "$passed"
    fi
}
trap on_exit EXIT

section "install-deps"
bash tools/install-deps.sh

# A compiler cache in the user's cache folder (ccache's own, ~/.cache/ccache): on a machine
# that built the project before, a fresh checkout at the same path compiles only what changed.
# CMake takes the launcher from the environment when it configures a build folder, the
# consumer projects' included.
if command -v ccache >/dev/null 2>&1; then
    export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
    export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-16G}"
fi

for stage in "${stages[@]}"; do
    current=$stage
    started=$SECONDS
    "stage_$stage"
    passed=$((passed + 1))
    printf '\nok stage %s (%d s)\n' "$stage" $((SECONDS - started))
done

printf '\n%d passed, 0 failed\n' "$passed"
