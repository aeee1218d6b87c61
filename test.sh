#!/usr/bin/env bash
# Sets everything up and runs all tests: a normal build, then the core tests again under
# AddressSanitizer with UndefinedBehaviorSanitizer, and the threaded ones under ThreadSanitizer.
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

  # The programs whose tests run several threads at once.
  threaded=(test_comm test_modbus test_controller)
  rm -rf "$QUENVAR_ROOT/build-tsan"
  cmake -S "$QUENVAR_ROOT" -B "$QUENVAR_ROOT/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DQUENVAR_SANITIZE=thread -DQUENVAR_BUILD_BENCH=OFF || fail "configuring build-tsan failed"
  cmake --build "$QUENVAR_ROOT/build-tsan" --parallel "$(nproc)" --target "${threaded[@]}" \
    || fail "building build-tsan failed"
  for program in "${threaded[@]}"; do
    TSAN_OPTIONS="halt_on_error=1" "$QUENVAR_ROOT/build-tsan/bin/$program" \
      || fail "$program failed under ThreadSanitizer"
  done
fi
echo "quenvar: all tests passed"
