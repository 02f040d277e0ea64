#!/usr/bin/env bash
# ./build.sh test  - install what is missing, build, run every test
# ./build.sh run   - install what is missing, build, start the program on the demo database
# ./build.sh build - install what is missing and build
# ./build.sh sanitize - build and run every test with the address and
#                       undefined-behaviour sanitizers (in build-asan/)
# ./build.sh fuzz  - build the fuzz targets with clang and run each for
#                    FUZZ_SECONDS (20) over its seeds and what earlier runs
#                    found, JOBS targets at a time (in build-fuzz/)
set -euo pipefail

cd "$(dirname "$0")"
ROOT=$(pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
ASAN_DIR=${ASAN_DIR:-$ROOT/build-asan}
FUZZ_DIR=${FUZZ_DIR:-$ROOT/build-fuzz}
JOBS=${JOBS:-$(nproc)}

# Debian packages the build, the tests and the program need.
PACKAGES=(
  build-essential cmake pkg-config git python3 clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev sqlite3
  libgcab-dev gcab cabextract
  libcups2-dev cups-daemon poppler-utils
  libfreexl-dev
  libssl-dev
  # Catalogues on a PostgreSQL server: libpq, and the server the tests and
  # the server demo run as a private cluster.
  libpq-dev postgresql-15
  qt6-base-dev qt6-serialport-dev libgl-dev
  # Qt's own dialogs (file dialogs, standard buttons) in Italian.
  qt6-translations-l10n
  fonts-liberation fonts-dejavu-core
  xvfb xauth xdotool
  # The fuzz targets: clang with its libFuzzer and sanitizer runtimes.
  clang libclang-rt-14-dev
)

install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return
  fi
  echo "Installazione dei pacchetti mancanti: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}

configure_and_build() {
  cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  cmake --build "$BUILD_DIR" -j "$JOBS"
}

# SANITIZE_EXCLUDE: a CTest -E pattern of tests the sanitized run leaves out.
run_sanitized_tests() {
  cmake -S "$ROOT" -B "$ASAN_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORA_SANITIZE=ON \
    -DKORA_BUILD_BENCH=OFF
  cmake --build "$ASAN_DIR" -j "$JOBS"
  mkdir -p "$ASAN_DIR/testtmp"
  (cd "$ASAN_DIR" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$JOBS" --timeout 900 \
    ${SANITIZE_EXCLUDE:+-E "$SANITIZE_EXCLUDE"})
}

run_fuzz() {
  if ! command -v clang++ >/dev/null 2>&1; then
    echo "clang++ manca: i bersagli di fuzzing non sono costruiti"
    return
  fi
  cmake -S "$ROOT" -B "$FUZZ_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DKORA_FUZZ=ON -DKORA_BUILD_TESTS=OFF -DKORA_BUILD_BENCH=OFF \
    -DKORA_FUZZ_SECONDS="${FUZZ_SECONDS:-20}"
  cmake --build "$FUZZ_DIR" -j "$JOBS" --target kora_fuzz
  (cd "$FUZZ_DIR" && ctest --output-on-failure -j "$JOBS" -L fuzz)
}

run_tests() {
  mkdir -p "$BUILD_DIR/testtmp"
  (cd "$BUILD_DIR" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$JOBS" --timeout 600)
}

run_program() {
  if [ -x "$BUILD_DIR/bin/kora62" ]; then
    local demo="$BUILD_DIR/demo"
    mkdir -p "$demo"
    export KORA62_HOME=${KORA62_HOME:-$demo/home}
    export KORA62_WINDIR=${KORA62_WINDIR:-$demo/windows}
    mkdir -p "$KORA62_HOME" "$KORA62_WINDIR"
    # A program folder without KORLIBRI.INI gets the demo at the first start.
    exec "$BUILD_DIR/bin/kora62" "$@"
  fi
  echo "Il programma non è ancora costruito. Costruito finora:"
  ls -1 "$BUILD_DIR/bin" "$BUILD_DIR/lib" 2>/dev/null || true
}

cmd=${1:-build}
shift || true
install_packages
case "$cmd" in
  test) configure_and_build -DKORA_WERROR=ON; run_tests ;;
  run) configure_and_build; run_program "$@" ;;
  build) configure_and_build ;;
  sanitize) run_sanitized_tests ;;
  fuzz) run_fuzz ;;
  *) echo "uso: $0 {test|run|build|sanitize|fuzz}" >&2; exit 2 ;;
esac
