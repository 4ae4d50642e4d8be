#!/usr/bin/env bash
# One entry point for building, running and testing Parrox on Debian 12.
# Every mode first installs the Debian packages that are missing (and nothing else).
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"

PACKAGES=(g++ cmake ninja-build pkg-config ccache qt6-base-dev qt6-qpa-plugins qt6-l10n-tools qt6-tools-dev
          libgl-dev libgtest-dev libgmock-dev libbenchmark-dev fonts-dejavu-core fonts-liberation2
          dante-server microsocks tinyproxy ncat qt6-translations-l10n
          xvfb openbox xdotool libxcb1-dev dpkg-dev clang libclang-rt-14-dev
          iproute2 nftables)

usage() {
    cat <<USAGE
usage: scripts/parrox.sh MODE [ARGS...]
  run [ARGS...]   build and start the bot (ARGS go to parrox)
  test            build and run every test
  test-asan       build and run every test with AddressSanitizer and UndefinedBehaviorSanitizer
  test-tsan       build and run the transport and direct-connection tests with ThreadSanitizer
  fuzz [SECONDS]  build every libFuzzer target (clang) and run each for SECONDS (default 60)
  bench [FILTER]  build and run the benchmarks
  package         build the Debian package in build/
  package-test    build the package, install it (dpkg -i as root, else into a throw-away
                  root) and run the installed program
  deps            only install what is missing
USAGE
}

ensure_packages() {
    local missing=() p
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -q
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# build DIR TARGET [cmake options...]   (TARGET "all" builds everything)
build() {
    local dir=$1 target=$2
    shift 2
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" --target "$target"
}

run_tests() {
    local dir=$1
    shift
    ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" "$@"
}

# run_benchmarks DIR [FILTER]   every benchmark program in DIR, or only the benchmarks matching
# FILTER; a program without a matching benchmark is skipped quietly.
run_benchmarks() {
    local dir=$1 filter=${2:-} program
    for program in "$dir"/bench_*; do
        [ -f "$program" ] && [ -x "$program" ] || continue
        if [ -n "$filter" ] && ! "$program" --benchmark_list_tests --benchmark_filter="$filter" 2>/dev/null | grep -q .; then
            continue
        fi
        "$program" ${filter:+--benchmark_filter="$filter"}
    done
}

# build_package: prints the path of the Debian package it built. It shares build/ with the other
# modes (an optimised build; the package's program is stripped), so CI packages what it tested.
build_package() {
    build build parrox >&2
    cmake --build build --target parrox_package_files >&2
    rm -f build/parrox_*.deb
    (cd build && cpack -G DEB >&2)
    ls build/parrox_*.deb
}

# check_installed PROGRAM: the installed program starts without any display.
check_installed() {
    local program=$1
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --version | grep -q '^parrox [0-9]'
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --headless --help | grep -q -- '--headless'
    echo "ok: $program"
}

# check_desktop_entry FILE: the names and comment that menus show, in English and in Russian.
check_desktop_entry() {
    local entry=$1 key
    for key in Name 'Name\[ru\]' GenericName 'GenericName\[ru\]' Comment 'Comment\[ru\]'; do
        grep -q "^$key=." "$entry" || { echo "the desktop entry has no ${key//\\/}" >&2; return 1; }
    done
}

# check_control DEB ROOT: what `dpkg-deb -I` shows (the recommends, a long description) and the
# copyright and changelog files that Debian asks for, the changelog naming the package's version.
check_control() {
    local deb=$1 root=$2 info recommends description version changelog p
    info=$(dpkg-deb -I "$deb")
    recommends=$(sed -n 's/^ Recommends: //p' <<< "$info")
    for p in qt6-qpa-plugins qt6-translations-l10n fonts-liberation2; do
        [[ ", $recommends," == *", $p,"* ]] || { echo "the package does not recommend $p: $recommends" >&2; return 1; }
    done
    description=$(dpkg-deb -f "$deb" Description)
    [ "$(wc -l <<< "$description")" -ge 5 ] && grep -q 'phrase table' <<< "$description" ||
        { echo "the package has no long description: $description" >&2; return 1; }
    version=$(dpkg-deb -f "$deb" Version)
    changelog=$(gzip -dc "$root/usr/share/doc/parrox/changelog.Debian.gz")
    [[ "$changelog" == "parrox ($version) "* ]] ||
        { echo "the changelog does not start with version $version" >&2; return 1; }
    [ "$(head -n 1 "$root/usr/share/doc/parrox/copyright")" = \
      'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ] ||
        { echo "the copyright file is not machine-readable" >&2; return 1; }
}

# test_package DEB: unpacks it into a throw-away root and checks what it holds; as root, also
# installs it with dpkg and removes it again unless it was installed before.
test_package() {
    local deb=$1 root file listing
    root=$(mktemp -d)
    trap 'rm -rf "$root"' RETURN
    dpkg-deb -x "$deb" "$root"
    listing=$(dpkg-deb -c "$deb")
    for file in usr/bin/parrox usr/share/applications/parrox.desktop \
                usr/share/icons/hicolor/scalable/apps/parrox.svg usr/share/man/man1/parrox.1.gz \
                usr/share/doc/parrox/examples/parrox@.service usr/share/doc/parrox/copyright \
                usr/share/doc/parrox/changelog.Debian.gz; do
        grep -q " \./$file\$" <<< "$listing" || { echo "missing in the package: $file" >&2; return 1; }
    done
    check_control "$deb" "$root"
    check_desktop_entry "$root/usr/share/applications/parrox.desktop"
    check_installed "$root/usr/bin/parrox"
    [ "$(id -u)" -eq 0 ] || return 0
    local installed_before=0
    dpkg-query -W -f='${Status}' parrox 2>/dev/null | grep -q 'ok installed' && installed_before=1
    dpkg -i "$deb"
    check_installed /usr/bin/parrox
    [ "$installed_before" -eq 1 ] || dpkg -r parrox
}

# Each target starts from its seeds in tests/fuzz/NAME/ and grows a corpus of its own in
# build-fuzz/corpus/NAME/; an input that fails a target is kept in tests/fuzz/NAME/ (commit it:
# ctest replays every file there) and fails this run.
run_fuzzers() {
    local seconds=$1 failed=0 target name
    CC=clang CXX=clang++ build build-fuzz fuzz_targets -DPARROX_FUZZ=ON -DPARROX_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
    for target in build-fuzz/fuzz/fuzz_*; do
        [ -f "$target" ] && [ -x "$target" ] || continue
        name=${target##*/fuzz_}
        mkdir -p "build-fuzz/corpus/$name" "tests/fuzz/$name"
        echo "== $name (${seconds} s)"
        UBSAN_OPTIONS=print_stacktrace=1 "$target" -max_total_time="$seconds" -print_final_stats=1 \
            -artifact_prefix="tests/fuzz/$name/crash-" "build-fuzz/corpus/$name" "tests/fuzz/$name" || failed=1
    done
    return $failed
}

mode=${1:-}
[ $# -gt 0 ] && shift
case "$mode" in
    run)
        ensure_packages
        build build parrox
        exec build/parrox "$@"
        ;;
    test)
        ensure_packages
        build build all -DPARROX_BENCH=ON
        run_tests build
        ;;
    test-asan)
        ensure_packages
        build build-asan all -DPARROX_SANITIZE=address,undefined
        # The lost-path tests mostly wait out a dead path; their code (keep-alive, the socket's
        # limits) also runs in the short keep-alive and dead-peer tests here.
        ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_tests build-asan -E '_lost_path$'
        ;;
    test-tsan)
        ensure_packages
        build build-tsan test_transport -DPARROX_SANITIZE=thread
        build build-tsan test_direct -DPARROX_SANITIZE=thread
        TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" run_tests build-tsan -R '^(transport|direct)$'
        ;;
    bench)
        ensure_packages
        build build-bench all -DPARROX_TESTS=OFF -DPARROX_BENCH=ON -DCMAKE_BUILD_TYPE=Release
        run_benchmarks build-bench/bench "${1:-}"
        ;;
    package)
        ensure_packages
        build_package
        ;;
    package-test)
        ensure_packages
        test_package "$(build_package)"
        ;;
    fuzz)
        ensure_packages
        run_fuzzers "${1:-60}"
        ;;
    deps)
        ensure_packages
        ;;
    *)
        usage
        [ -z "$mode" ] || [ "$mode" = "-h" ] || [ "$mode" = "--help" ] || exit 2
        ;;
esac
