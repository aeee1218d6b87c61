#!/usr/bin/env bash
# Sets everything up and runs the program.
source "$(dirname "$0")/scripts/common.sh"
"$QUENVAR_ROOT/setup.sh"
exec "$QUENVAR_ROOT/build/bin/quenvar-cli" tree "$@"
