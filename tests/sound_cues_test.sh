#!/usr/bin/env bash
# sound_cues_test.sh -- the cues in mazesim's WAV at the trace's events; the real window's stream holds the same
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [[ ! -x "${MAZESIM:-}" || ! -x "${CUE_SCAN:-}" ]]; then
    echo "sound_cues_test: mazesim or cue_scan is not built"
    exit 1
fi
exec timeout 280 /usr/bin/python3 "$here/lib/sound_e2e.py"
