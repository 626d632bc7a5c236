#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite under Xvfb in
# a private D-Bus session with a fresh, unlocked keyring, with HOME and the
# runtime folder set to new temporary folders.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build.sh

scratch=$(mktemp -d /tmp/quillomarch-tests.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/runtime"
chmod 700 "$scratch/runtime"
export HOME="$scratch/home"
export XDG_RUNTIME_DIR="$scratch/runtime"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
unset WAYLAND_DISPLAY

# Starting the keyring without --unlock would wait on a password prompt.
xvfb-run -a -s "-screen 0 1920x1080x24" \
  dbus-run-session -- bash -c '
    echo -n quillomarch-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    # Tests that write to the keyring run only inside this private session.
    export QUILLOMARCH_PRIVATE_KEYRING=1
    ctest --test-dir build --output-on-failure --timeout 300 --parallel "$(nproc)" "$@"
  ' ctest "$@"
