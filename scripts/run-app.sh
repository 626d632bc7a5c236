#!/usr/bin/env bash
# Installs what is missing, builds, and starts Quillomarch on this desktop.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Quillomarch needs a desktop session: no DISPLAY or WAYLAND_DISPLAY is set." >&2
  exit 1
fi

scripts/install-deps.sh
scripts/build.sh
exec build/bin/quillomarch "$@"
