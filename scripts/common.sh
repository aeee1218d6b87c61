# Shared by setup.sh, run.sh and test.sh: package installation and the build.
set -euo pipefail

QUENVAR_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

fail() {
  echo "quenvar: $*" >&2
  exit 1
}

# Debian packages the build, the tests and the benchmarks need.
QUENVAR_PACKAGES=(g++ cmake ninja-build make libgtest-dev googletest libbenchmark-dev
                  clang libclang-rt-dev libmodbus-dev pkg-config qt6-base-dev qt6-serialport-dev qt6-l10n-tools libgl-dev)

install_packages() {
  local missing=()
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$package")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "quenvar: installing ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || fail "need root or sudo to install: ${missing[*]}"
    sudo=sudo
  fi
  $sudo apt-get update -q || fail "apt-get update failed"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}" \
    || fail "could not install the packages: ${missing[*]}"
}

# configure_and_build BUILD_DIR [cmake options...]
configure_and_build() {
  local build_dir=$1
  shift
  local generator=()
  if command -v ninja >/dev/null; then generator=(-G Ninja); fi
  cmake -S "$QUENVAR_ROOT" -B "$build_dir" "${generator[@]}" "$@" \
    || fail "configuring $build_dir failed"
  cmake --build "$build_dir" --parallel "$(nproc)" || fail "building $build_dir failed"
}
