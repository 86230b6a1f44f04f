#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds Vexo Limiter and runs the example or the tests.
#   ./run.sh example   render the built-in example through the plug-in (the default)
#   ./run.sh test      build and run the whole test suite
#   ./run.sh sanitize  build and run the tests under ASan and UBSan
#   ./run.sh fuzz [s]  build the libFuzzer targets with clang and run each for s seconds
set -euo pipefail
cd "$(dirname "$0")"
here=$(pwd)
jobs=$(nproc)

packages=(build-essential g++ cmake ninja-build pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcairo2-dev libpixman-1-dev libfreetype-dev
  libpng-dev zlib1g-dev libbrotli-dev libminizip-dev libsndfile1-dev ttf-bitstream-vera
  fonts-dejavu-core fonts-dejavu-extra python3-fonttools locales)

setup() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

build() { # build <dir> [cmake options...]
  local dir=$1; shift
  cmake -S "$here" -B "$here/build/$dir" -G Ninja "$@" >/dev/null
  cmake --build "$here/build/$dir" -j "$jobs" ${target:+--target "$target"}
}
target=""

run_tests() { # run_tests <dir> [ctest options...]
  local dir=$1; shift
  ctest --test-dir "$here/build/$dir" -j "$jobs" --output-on-failure "$@"
}

case "${1:-example}" in
  example)
    setup
    build release -DCMAKE_BUILD_TYPE=Release -DVEXO_BENCH=OFF
    "$here/build/release/tools/vexo_host/vexo-host" ;;
  test)
    setup
    build release -DCMAKE_BUILD_TYPE=Release
    run_tests release ;;
  sanitize)
    setup
    build asan -DCMAKE_BUILD_TYPE=Debug -DVEXO_SANITIZE=ON -DVEXO_BENCH=OFF
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      run_tests asan -LE nosan ;;
  tsan)
    setup
    build tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXO_TSAN=ON -DVEXO_BENCH=OFF
    run_tests tsan -L tsan ;;
  fuzz)
    setup
    seconds=${2:-30}
    target=fuzzers build fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXO_FUZZ=ON -DVEXO_BENCH=OFF \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
    "$here/tools/run_fuzzers.sh" "$here/build/fuzz" "$seconds" ;;
  *)
    echo "usage: $0 [example|test|sanitize|tsan|fuzz [seconds]]" >&2; exit 2 ;;
esac
