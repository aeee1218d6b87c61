#!/usr/bin/env bash
# Installs what Quenvar needs on Debian 12 and builds it into build/ from scratch.
source "$(dirname "$0")/scripts/common.sh"
install_packages "${QUENVAR_PACKAGES[@]}"
rm -rf "$QUENVAR_ROOT/build"
configure_and_build "$QUENVAR_ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "quenvar: built into $QUENVAR_ROOT/build/bin"
