#!/usr/bin/env bash
# Manual check of the Linux VST2 module in a real host: Debian's Ardour 7 (apt-get install
# ardour) scans it, records a test signal headless on the Dummy backend, renders the session with
# the limiter on the track, and the render is compared bit for bit with vexo-host's (vst2 loader)
# over the very signal Ardour fed the plug-in. Not part of CI.
#   tools/ardour_check/ardour_vst2_check.sh [BUILD_DIR]   (default build/release)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build/release}" && pwd)
module="$build/Vexo Limiter.so"
host="$build/tools/vexo_host/vexo-host"
for f in "$module" "$host" /usr/bin/ardour7-lua /usr/bin/ardour7-export; do
  [ -e "$f" ] || { echo "missing: $f (build first; apt-get install ardour)" >&2; exit 2; }
done

work=$(mktemp -d /tmp/vexo-ardour-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lxvst" "$work/home"
cp "$module" "$work/lxvst/"
# Ardour's own settings and plug-in caches go to a scratch home, never the user's.
unset XDG_CONFIG_HOME XDG_CACHE_HOME
export HOME="$work/home" LXVST_PATH="$work/lxvst"
export LD_LIBRARY_PATH=/usr/lib/ardour7${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}

# Ardour takes a scanner's results only for plug-ins it has already listed as found: a throwaway
# session first lets it find the module, then the scanner indexes it.
cat > "$work/first.lua" <<LUA
AudioEngine:set_backend("None (Dummy)", "", "")
assert(create_session("$work/first", "first", 48000), "no session")
close_session()
LUA
ardour7-lua "$work/first.lua" >/dev/null 2>&1 || true
echo "== Ardour's VST2 scanner"
/usr/lib/ardour7/ardour-vst-scanner -f "$work/lxvst/Vexo Limiter.so"
cat "$work"/home/.cache/ardour7/vst/*.v2i | grep VST2Info

# Threshold -12.5 dB and Release 50 ms, as normalised VST2 values and as the texts vexo-host takes.
cat > "$work/session.lua" <<LUA
local backend = AudioEngine:set_backend("None (Dummy)", "", "")
backend:set_device_name("Square Sweep Swell")
assert(create_session("$work/session", "vexo", 48000), "no session")
local t = Session:new_audio_track(2, 2, nil, 1, "Limited", ARDOUR.PresentationInfo.max_order,
                                  ARDOUR.TrackMode.Normal, true):front()
t:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
Session:maybe_enable_record(false)
Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(3000000)
Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(500000)
t:rec_enable_control():set_value(0, PBD.GroupControlDisposition.NoGroup)
-- Back to the start: the export's read-ahead then feeds the plug-in nothing from elsewhere.
Session:request_locate(0, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(500000)
Session:save_state("dry", false, false, false, false, false)
local p = ARDOUR.LuaAPI.new_plugin(Session, "Vexo Limiter", ARDOUR.PluginType.LXVST, "")
assert(not p:isnil(), "Ardour did not find the Vexo Limiter")
assert(t:add_processor_by_index(p, 0, nil, true))
local plugin = p:to_insert():plugin(0)
print("loaded: " .. plugin:name() .. " by " .. plugin:maker() .. ", id " .. plugin:unique_id() ..
      ", latency " .. p:signal_latency() .. " samples, " .. plugin:parameter_count() .. " parameters")
ARDOUR.LuaAPI.set_processor_param(p, 0, 0.46067968)
ARDOUR.LuaAPI.set_processor_param(p, 2, 0.45930895)
Session:save_state("", false, false, false, false, false)
close_session()
LUA
echo "== Ardour session (Dummy backend, 3 s recorded)"
ardour7-lua "$work/session.lua" 2>&1 | grep -E "^loaded|Error" || true
[ -f "$work/session/vexo.ardour" ] || { echo "Ardour made no session" >&2; exit 1; }
echo "== Ardour renders the track without and with the limiter"
ardour7-export -b float -o "$work/dry.wav" "$work/session" dry >/dev/null 2>&1
ardour7-export -b float -o "$work/ardour.wav" "$work/session" vexo >/dev/null 2>&1
echo "== vexo-host --loader vst2 over Ardour's dry render"
"$host" --loader vst2 --plugin "$module" "$work/dry.wav" "$work/vexo-host.wav" Threshold=-12.5dB Release=50ms
echo "== Ardour's render against vexo-host's"
python3 "$here/CompareWav.py" compare "$work/ardour.wav" "$work/vexo-host.wav"
