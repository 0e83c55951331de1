#!/usr/bin/env bash
# Developer entry point for Rollbook on Debian 12.
#   ./dev.sh run    install what is missing, build, and start rollbook on a sample user file
#   ./dev.sh test   install what is missing, build, and run every test, plain and with sanitizers,
#                   then each fuzz target for a short while
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")"
readonly ROOT="$PWD"
readonly SAMPLE_DIR="$ROOT/build/sample"
readonly SAMPLE_MEMBERS=60

# The Debian packages the build and the tests need.
readonly PACKAGES=(
  g++ cmake ninja-build pkg-config
  libncurses-dev libvterm-dev
  libgtest-dev libgmock-dev libbenchmark-dev
)
# The fuzz build (clang++ and its libFuzzer runtime): installed when running as root, and
# otherwise only used when present.
readonly FUZZ_PACKAGES=(clang libclang-rt-14-dev)

usage() {
  cat <<'USAGE'
usage: ./dev.sh COMMAND

  run    set up, build, and start rollbook in build/sample on a sample USERS.DAT
         (printer output goes to build/sample/PRINTER.TXT unless ROLLBOOK_PRINTER is set)
  test   set up, build, and run all tests in the default and the sanitizer build, then
         run each fuzz target for 30 seconds (the fuzz build, with clang++)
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

build() {
  local preset="$1"
  say "configuring and building ($preset)"
  cmake --preset "$preset"
  cmake --build --preset "$preset"
}

prepare_sample() {
  mkdir -p "$SAMPLE_DIR"
  "$ROOT/build/default/tools/make_sample_users" "$SAMPLE_MEMBERS" "$SAMPLE_DIR/USERS.DAT"
}

setup() {
  install_packages
  build default
  prepare_sample
}

run_tests() {
  local preset="$1"
  say "running the tests ($preset)"
  ctest --preset "$preset"
}

command_run() {
  setup
  export ROLLBOOK_PRINTER="${ROLLBOOK_PRINTER:-$SAMPLE_DIR/PRINTER.TXT}"
  say "starting rollbook in $SAMPLE_DIR (printer: $ROLLBOOK_PRINTER)"
  cd "$SAMPLE_DIR"
  exec "$ROOT/build/default/rollbook"
}

command_test() {
  setup
  local failed=()
  run_tests default || failed+=(default)
  build sanitize
  run_tests sanitize || failed+=(sanitize)
  if command -v clang++ >/dev/null && [[ -z "$(missing_packages "${FUZZ_PACKAGES[@]}")" ]]; then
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

case "${1:-}" in
  run) command_run ;;
  test) command_test ;;
  *)
    usage >&2
    exit 2
    ;;
esac
