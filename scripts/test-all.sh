#!/usr/bin/env bash
# Installs what is missing, builds the suite twice (plain, and with AddressSanitizer and
# UndefinedBehaviorSanitizer) plus the thread-checked tests once with ThreadSanitizer, and
# runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

build() {  # folder, cmake options...
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$jobs"
}

build "$root/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo
ctest --test-dir "$root/build/release" -j "$jobs" --output-on-failure --timeout 300 -LE tsan

build "$root/build/asan" -DCMAKE_BUILD_TYPE=Debug -DULVO_SANITIZE=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$root/build/asan" -j "$jobs" --output-on-failure --timeout 600 -LE tsan

build "$root/build/tsan" -DCMAKE_BUILD_TYPE=Debug -DULVO_TSAN=ON -DULVO_BUILD_GUI=OFF
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir "$root/build/tsan" -j "$jobs" --output-on-failure --timeout 600 -L tsan
