#!/usr/bin/env bash
# Installs what is missing, builds the suite twice (plain, and with AddressSanitizer and
# UndefinedBehaviorSanitizer) plus the thread-checked tests once with ThreadSanitizer, and
# runs every test: the demo's roads and the road tests on the plain build, the unit tests
# with the sanitizers.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
jobs=$(nproc)
# Where the machine has ccache, a second run builds only what changed.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
export QT_QPA_PLATFORM=offscreen

build() {  # folder, cmake options... [-- targets...]
  local dir=$1; shift
  local options=() targets=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do options+=("$1"); shift; done
  [ $# -gt 0 ] && shift && targets=(--target "$@")
  cmake -S "$root" -B "$dir" -G Ninja "${launcher[@]}" "${options[@]}"
  cmake --build "$dir" -j "$jobs" "${targets[@]}"
}

# The plain build: the programs as they are shipped, for the demo and the roads. Its unit
# tests run once, in the sanitizer build below, which sees more. Line tables are enough for
# a backtrace; full debug information made every file a fifth slower to compile.
build "$root/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  -- suite_programs install_tests

# Every road of the demo, in English and Japanese, under Xvfb, each program closing its
# windows by itself (see scripts/demo.sh); the English one under the file audit.
for road in $("$root/scripts/demo.sh" --list); do
  for language in en ja; do
    echo "== demo road: $road $language"
    machine=$(mktemp -d)
    audit=""
    [ "$language" = en ] && audit="$machine.audit"
    base=$((20000 + RANDOM % 40000))
    ULVO_DEMO_BUILD="$root/build/release" ULVO_MACHINE="$machine" ULVO_CLOSE_AFTER_MS=300 ULVO_DEMO_AUDIT="$audit" \
      ULVO_SNMP_PORT=$base ULVO_MGMT_PORT=$((base + 1)) ULVO_SYSLOG_PORT=$((base + 2)) \
      timeout 300 xvfb-run -a "$root/scripts/demo.sh" "$road" "$language"
    rm -rf "$machine" "$audit"
  done
done
# The window programs driven by key presses and mouse clicks as a user drives them, each
# test on an X display of its own (tests/roads).
echo "== roads driven by xdotool"
ctest --test-dir "$root/build/release" -j "$jobs" --output-on-failure --timeout 300 -L road
# The suite installed into a temporary prefix and packaged, as shipped (tests/install).
echo "== installed and packaged"
ctest --test-dir "$root/build/release" -j "$jobs" --output-on-failure --timeout 300 -L install

# Only the programs the tests run: no benchmarks, no picture tools. The tests start the plain
# build's lab: the sanitizers check our programs and libraries, and a lab start under them
# cost more than the tests themselves.
build "$root/build/asan" -DCMAKE_BUILD_TYPE=Debug -DULVO_SANITIZE=ON \
  -DULVO_TEST_LAB="$root/build/release/bin/ulvo-lab" -- test_programs
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions="$root/tests/support/lsan.supp" \
  ctest --test-dir "$root/build/asan" -j "$jobs" --output-on-failure --timeout 600 -LE 'tsan|road|install'

# Only the tests labelled tsan run there, so only their programs are built.
build "$root/build/tsan" -DCMAKE_BUILD_TYPE=Debug -DULVO_TSAN=ON -DULVO_BUILD_GUI=OFF \
  -- ulvo-lab kavrel_modem_tests pellin_session_race_tests share_tests share_panel_tests panel_animation_tests panel_core_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir "$root/build/tsan" -j "$jobs" --output-on-failure --timeout 600 -L tsan
