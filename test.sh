#!/usr/bin/env bash
# Sets everything up and runs all tests: a normal build, then the core tests under
# AddressSanitizer with UndefinedBehaviorSanitizer.
source "$(dirname "$0")/scripts/common.sh"
"$QUENVAR_ROOT/setup.sh"
cd "$QUENVAR_ROOT/build"
ctest --output-on-failure --timeout 300 || fail "tests failed"

if [ "${QUENVAR_SKIP_SANITIZERS:-0}" != 1 ]; then
  rm -rf "$QUENVAR_ROOT/build-asan"
  configure_and_build "$QUENVAR_ROOT/build-asan" -DCMAKE_BUILD_TYPE=Debug \
    -DQUENVAR_SANITIZE=address,undefined -DQUENVAR_BUILD_BENCH=OFF
  cd "$QUENVAR_ROOT/build-asan"
  ctest --output-on-failure --timeout 600 || fail "tests under AddressSanitizer/UndefinedBehaviorSanitizer failed"
fi
echo "quenvar: all tests passed"
