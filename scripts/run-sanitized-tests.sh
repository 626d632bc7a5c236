#!/usr/bin/env bash
# Builds the app and the tests with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/ and runs the whole suite there,
# in the same session as scripts/run-tests.sh. Any report fails its test.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

# -O1 and line tables only: the build is most of the time on a small machine,
# and a report needs file and line, not variables. Benchmarks are never run.
if [ ! -f build-asan/build.ninja ]; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DQUILLOMARCH_SANITIZE=ON -DQUILLOMARCH_BUILD_BENCHMARKS=OFF
fi

cmake --build build-asan --parallel "${QUILLOMARCH_JOBS:-$(nproc)}"

# Every process writes its memory error reports to a file of its own here, so a
# report from a child process (the app a test starts, a helper) counts as much
# as one from the test itself, whatever the test makes of the child's end.
# Undefined behaviour is told on standard error (the runtime writes no file for
# it) and ends the process there and then.
reports="$PWD/build-asan/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
# Qt WebEngine's allocator frees with sizes of its own, which the sized-delete
# check takes for a mismatch; everything else stays on. Leaks are not checked:
# the only ones at exit are Qt WebEngine's profile and fontconfig's, none
# through our code.
export ASAN_OPTIONS="new_delete_type_mismatch=0:detect_leaks=0:abort_on_error=1:log_path=$reports/asan"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:abort_on_error=1"

status=0
scripts/test-session.sh build-asan "$@" || status=$?
if compgen -G "$reports/*" >/dev/null; then
  for report in "$reports"/*; do
    echo "==== $report"
    cat "$report"
  done
  echo "Sanitizer reports above." >&2
  [ "$status" -ne 0 ] || status=1
fi
exit "$status"
