#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite under Xvfb in
# a private D-Bus session with a fresh, unlocked keyring, with HOME and the
# runtime folder set to new temporary folders.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build.sh
exec scripts/test-session.sh build "$@"
