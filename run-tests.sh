#!/usr/bin/env bash
# Installs what is needed, checks the C++ files' formatting, builds everything and runs every test:
# the whole suite (the window tests under Xvfb), then the suite again built with AddressSanitizer
# and UndefinedBehaviorSanitizer (without the window toolkit), then the fuzz targets' corpora and a
# short fuzzing run, then the Windows programs, cross-built with mingw-w64, and their tests under
# Wine. After the Linux suite, the Debian package is built and tested (scripts/package-tests.sh).
# The tests of the label "nonroot" run in a part of their own, as the user nobody when this
# runs as root.
# --quick runs the formatting check and the Linux suite only (the first parts).
set -euo pipefail
cd "$(dirname "$0")"
# Each part's time, for the figures in docs/windows.md.
part_started=$SECONDS
took() {
  echo "== ($1 took $((SECONDS - part_started)) s)"
  part_started=$SECONDS
}
bash scripts/install-deps.sh
took "installing the packages"

echo "== formatting"
bash scripts/check-format.sh
took "the formatting check"

echo "== build and test"
cmake --preset default >/dev/null
cmake --build --preset default -j2
xvfb-run -a -s "-screen 0 1280x1024x24" env NO_AT_BRIDGE=1 \
  ctest --preset default -j2 --timeout 300 -LE nonroot
took "the Linux build and suite"

# Root passes file permission bits and a terminal's exclusive mode: these tests show what every
# other user meets (tests/support/run_as_nonroot.sh).
echo "== tests as a user who is not root"
if [ "$(id -u)" -eq 0 ]; then
  # The user nobody must reach the build directory: where it lies below a private folder (a
  # home directory of mode 700), the folders on the way get search permission only (o+x: no
  # listing, no reading), and are named here.
  dir=$(pwd -P)
  while [ "$dir" != "/" ]; do
    if ! setpriv --reuid=nobody --regid=nogroup --clear-groups -- test -x "$dir"; then
      echo "letting other users pass through $dir (chmod o+x)"
      chmod o+x "$dir"
    fi
    dir=$(dirname "$dir")
  done
fi
ctest --preset default -j2 --timeout 300 -L nonroot
took "the tests as a user who is not root"
[ "${1:-}" = "--quick" ] && exit 0

# The Debian package: built, checked, and (as root) installed, run and purged again.
echo "== the Debian package"
bash scripts/package-tests.sh build
took "the package tests"

echo "== build and test with sanitizers"
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j2
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --preset sanitize -j2 --timeout 600 -LE nonroot
took "the sanitizer build and suite"

echo "== fuzz"
bash scripts/fuzz.sh 120
took "fuzzing"

echo "== Windows build and tests under Wine"
bash scripts/windows-tests.sh
took "the Windows build and tests"
echo "== all tests passed in $SECONDS s"
