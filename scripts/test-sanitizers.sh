#!/usr/bin/env bash
# Builds the tests with AddressSanitizer (with LeakSanitizer) and
# UndefinedBehaviorSanitizer in ./build-sanitize and runs the whole suite
# under them. Any report fails the run. CXX=clang++ picks the compiler.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

compiler=${CXX:-g++}
flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
if "$compiler" --version | grep -qi "free software foundation"; then
  # GCC 12's vptr check reports "member access within null pointer of type
  # TBtnRightDlg" at the dialog's control-event lambdas, which capture
  # `this` inside another lambda; the pointer is the live dialog and clang's
  # vptr check passes the same code, so the check is off for GCC only. The
  # rest of UndefinedBehaviorSanitizer stays on.
  flags="$flags -fno-sanitize=vptr"
fi
launcher=()
# ccache with paths relative to the checkout: another clone hits the cache.
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache) && export CCACHE_BASEDIR="$PWD"

# The ordinary build keeps the code warning-free; with the sanitizers' code
# in, GCC 12 gives false -Wmaybe-uninitialized reports inside std::regex and
# std::function, so warnings do not stop this build.
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER="$compiler" \
  "${launcher[@]}" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DCMAKE_CXX_FLAGS="$flags" -DVOLMAR_WERROR=OFF \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" -DVOLMAR_BUILD_BENCH=OFF
# Only what the tests need: the test programs and the batch front end.
cmake --build build-sanitize -j "$(nproc)" --target \
  volmar_core_tests volmar_commands_tests volmar_ui_tests volmar_wm_tests volmar_batch_tests volmar-batch volmar \
  FuzzDataRows FuzzSubsamples FuzzPrototypes FuzzNumberPictures FuzzBatchScript FuzzCsvImport FuzzReaderAnswer

export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan-suppressions.txt:print_suppressions=0"
# The tests that run volmar-batch under address-space limits ran in the
# ordinary build (scripts/test.sh runs it first): AddressSanitizer reserves
# its shadow memory up front, so a program built with it cannot start under
# such a limit at all. The bound on an import's peak memory is the ordinary
# build's too: the sanitizers' shadow memory and quarantine add their own.
QT_QPA_PLATFORM=offscreen ctest --test-dir build-sanitize --output-on-failure -j "$(nproc)" \
  -E '^(BatchPrinting\.PrintingShortOfMemoryEndsWithTheMemoryMessage|BatchTrainingRun\.MemoryRunningOutOnAWorkerEndsTheRunWithAMessage|HostileSurveyFiles\.RefusedOrReadInBoundedMemory)$'

