#!/usr/bin/env bash
# Developer entry point for Rollbook on Debian 12.
#   ./dev.sh run    install what is missing, build, and start rollbook on a sample user file
#   ./dev.sh test   install what is missing, build, and run every test, plain and with sanitizers,
#                   build everything with clang++, then run each fuzz target for a short while
#   ./dev.sh bench  install what is missing, build, and measure the record passes and the reader
#                   against plain reads and writes and a C writer of the same bytes, the start-up,
#                   the peak memory, and the program in a terminal against a bare ncurses program
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")"
readonly ROOT="$PWD"
readonly SAMPLE_DIR="$ROOT/build/sample"
readonly SAMPLE_MEMBERS=60

# The Debian packages the build and the tests need.
readonly PACKAGES=(
  g++ cmake ninja-build pkg-config
  libncurses-dev libxlsxwriter-dev zlib1g-dev libcairo2-dev libfontconfig-dev fonts-dejavu-core
  libsqlite3-dev sqlite3
  libvterm-dev ncurses-term poppler-utils
  libgtest-dev libgmock-dev libbenchmark-dev python3-openpyxl
)
# The fuzz build (clang++ and its libFuzzer runtime): installed when running as root, and
# otherwise only used when present.
readonly FUZZ_PACKAGES=(clang libclang-rt-14-dev)
# The CUPS spooler with its text filters and a PDF driver, for the test that prints through a
# private scheduler (with the font and pdftotext of the list above): installed when running as
# root; without them that test skips.
readonly SPOOLER_PACKAGES=(cups-daemon cups-client cups cups-filters)
# The Debian package build (dpkg-buildpackage, dh) and its checks (lintian, hardening-check from
# devscripts, the manual pages with mandoc): installed when running as root; without them those
# tests skip.
readonly PACKAGING_PACKAGES=(dpkg-dev debhelper lintian devscripts file mandoc)
# GNU time, for the peak memory of the benchmark: installed when running as root.
readonly BENCH_PACKAGES=(time)
readonly BENCH_DIR="$ROOT/build/bench-data"

usage() {
  cat <<'USAGE'
usage: ./dev.sh COMMAND

  run    set up, build the program and the sample tool alone, and start rollbook in
         build/sample on a sample USERS.DAT
         (printer output goes to build/sample/PRINTER.TXT unless ROLLBOOK_PRINTER is set)
  test   set up, build, and run all tests in the default and the sanitizer build, build
         every target with clang++ (warnings are errors), then run each fuzz target for
         30 seconds (the fuzz build, with clang++)
  bench  set up, build, and benchmark the reader, every report, the label run and the label
         templates on sample files of 10^4, 10^5 and 10^6 members in build/bench-data (about
         3.5 GB of disk), in the program and as whole processes against a C writer of the same
         bytes, then the start-up and the peak memory up to 4x10^6 members, then the program
         in an 80x25 terminal against a bare ncurses program, and the tables (CSV, JSON, the
         database) and the label sheets against their floors; prints the tables
USAGE
}

say() { printf '==> %s\n' "$*"; }

missing_packages() {
  local package status
  for package in "$@"; do
    status="$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)"
    [[ "$status" == installed ]] || printf '%s\n' "$package"
  done
}

install_packages() {
  local missing
  mapfile -t missing < <(missing_packages "${PACKAGES[@]}")
  if ((EUID == 0)); then
    mapfile -t -O "${#missing[@]}" missing < <(missing_packages "${FUZZ_PACKAGES[@]}")
    mapfile -t -O "${#missing[@]}" missing < <(missing_packages "${SPOOLER_PACKAGES[@]}")
    mapfile -t -O "${#missing[@]}" missing < <(missing_packages "${PACKAGING_PACKAGES[@]}")
    mapfile -t -O "${#missing[@]}" missing < <(missing_packages "${BENCH_PACKAGES[@]}")
  fi
  if ((${#missing[@]} == 0)); then
    return
  fi
  if ((EUID != 0)); then
    printf 'These Debian packages are missing. Install them with:\n\n' >&2
    printf '  sudo apt-get install %s\n\n' "${missing[*]}" >&2
    printf 'then run this command again.\n' >&2
    exit 1
  fi
  say "installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}" </dev/null
}

# Configures and builds the preset: every target, or only those named after it.
build() {
  local preset="$1"
  shift
  say "configuring and building ($preset${*:+: $*})"
  cmake --preset "$preset"
  cmake --build --preset "$preset" ${*:+--target "$@"}
}

prepare_sample() {
  mkdir -p "$SAMPLE_DIR"
  # The sample is the script's own, in build/: it is renewed on every run.
  "$ROOT/build/default/tools/rollbook-sample-users" --replace "$SAMPLE_MEMBERS" "$SAMPLE_DIR/USERS.DAT"
}

setup() {
  install_packages
  build default "$@"
  prepare_sample
}

run_tests() {
  local preset="$1"
  say "running the tests ($preset)"
  ctest --preset "$preset"
}

command_run() {
  # Only what it runs: the program and the sample tool; the tests are built by ./dev.sh test.
  setup rollbook make_sample_users
  export ROLLBOOK_PRINTER="${ROLLBOOK_PRINTER:-$SAMPLE_DIR/PRINTER.TXT}"
  say "starting rollbook in $SAMPLE_DIR (printer: $ROLLBOOK_PRINTER)"
  cd "$SAMPLE_DIR"
  exec "$ROOT/build/default/rollbook"
}

command_test() {
  setup
  local failed=()
  run_tests default || failed+=(default)
  run_tests package || failed+=(package)
  build sanitize
  run_tests sanitize || failed+=(sanitize)
  if command -v clang++ >/dev/null && [[ -z "$(missing_packages "${FUZZ_PACKAGES[@]}")" ]]; then
    # Every target, tests included, also by clang++, its warnings errors.
    build clang || failed+=(clang)
    build fuzz
    run_tests fuzz || failed+=(fuzz)
  else
    say "clang++ or its libFuzzer runtime is missing: the fuzz targets are skipped" \
      "(sudo apt-get install ${FUZZ_PACKAGES[*]})"
  fi
  if ((${#failed[@]} > 0)); then
    say "tests failed in: ${failed[*]}"
    exit 1
  fi
  say "all tests passed"
}

command_bench() {
  setup
  if [[ ! -x /usr/bin/time ]]; then
    say "GNU time is missing: no peak memory figures (sudo apt-get install ${BENCH_PACKAGES[*]})"
  fi
  say "benchmarking (user files and printer files in $BENCH_DIR)"
  "$ROOT/build/default/bench/rollbook_bench" "$BENCH_DIR"
  say "benchmarking the tables and the label sheets against their floors"
  "$ROOT/build/default/bench/rollbook_table_bench" "$BENCH_DIR"
  say "benchmarking the program in a terminal against a bare ncurses program"
  "$ROOT/build/default/bench/rollbook_interactive_bench"
}

case "${1:-}" in
  run) command_run ;;
  test) command_test ;;
  bench) command_bench ;;
  *)
    usage >&2
    exit 2
    ;;
esac
