#!/usr/bin/env bash
# Runs ctest on an already built folder under Xvfb, in a private D-Bus session
# with a fresh, unlocked keyring, with HOME and the runtime folder set to new
# temporary folders: scripts/test-session.sh BUILD_DIR [ctest arguments...].
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=$1
shift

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
    build_dir=$1
    shift
    ctest --test-dir "$build_dir" --output-on-failure --timeout 300 --parallel "$(nproc)" "$@"
  ' ctest "$build_dir" "$@"
