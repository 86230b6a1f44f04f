#!/usr/bin/env bash
# Renders the editor picture that README.md shows, through the command-line host's editor
# harness: the panel with a typical mastering setting, the pointer resting on the Threshold
# slider. Run it after a build when the panel's look changes, and check the picture in.
#   tools/editor_picture/make_editor_picture.sh [build folder, default build/release]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-"$here/../../build/release"}
host="$build/tools/vexo_host/vexo-host"
[ -x "$host" ] || { echo "make_editor_picture.sh: no $host (build first: ./run.sh test)" >&2; exit 1; }

events=$(mktemp)
trap 'rm -f "$events"' EXIT
cat >"$events" <<'EVENTS'
# Let the boxes and sliders show the settings, then rest the pointer on Threshold until its
# glow has settled.
tick 8
move 250 100
tick 30
EVENTS
"$host" --editor "$here/editor.png" --gui-events "$events" \
  Threshold=-6.5dB Ceiling=-0.3dB Release=120ms A.Release=On >/dev/null
echo "wrote $here/editor.png"
