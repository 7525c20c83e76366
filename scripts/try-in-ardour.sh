#!/usr/bin/env bash
# Tries Hoopvane in a real Linux DAW, Debian's Ardour 7, driven headless by its Lua session tool
# (ardour7-lua): one track per microphone of the demo session with Hoopvane inserted (VST3, or LV2
# with --lv2), the drum modes set by their labels, every track bounced through its plug-in and
# the bounces scored with hoopvane-score. Not part of CI: Ardour's Lua tool is not stable enough.
#
#   bash scripts/try-in-ardour.sh [--vst3 | --lv2] [--build DIR]
#
# DIR (or HOOPVANE_BUILD) is the build folder whose bundles and tools are used; ./build by default,
# which is built first when it is incomplete.
#
# Ardour runs with a temporary home folder that holds only this build's bundle, so neither an
# installed copy nor the user's Ardour settings take part. Ardour 7.3's Lua cannot import audio
# without its GUI, so the demo's files are written into the session file as external sources,
# one region each, before the session is loaded again for the bounce. Ardour 7 keeps time in
# superclock units (282240000 a second) and writes a region's position into its length
# ("a<length>@a<position>"): a region with a separate position attribute is rejected.
#
# The bounces are sample-aligned with the inputs (Ardour compensates the reported latency) and are
# scored like hoopvane-render's output. There is no learning pass: the table compares with
# `hoopvane-render --no-learn`, not with scripts/demo.sh. The modes Ardour saved are checked
# before the bounce (a lost LV2 property message once left the snares in Tom mode).
set -euo pipefail
cd "$(dirname "$0")/.."

format=VST3
build=${HOOPVANE_BUILD:-build}
while [[ $# -gt 0 ]]; do
    case $1 in
        --vst3) format=VST3 ;;
        --lv2) format=LV2 ;;
        --build) [[ $# -ge 2 ]] || { echo "--build needs a folder" >&2; exit 2; }; build=$2; shift ;;
        *) echo "usage: $0 [--vst3 | --lv2] [--build DIR]" >&2; exit 2 ;;
    esac
    shift
done

session=demo/session
out=$(realpath -m "demo/ardour-${format,,}")
build=$(realpath -m "$build")
artefacts=$build/Hoopvane_artefacts/Release
tools=$build/tools

if ! command -v ardour7-lua >/dev/null; then
    sudo_cmd=()
    [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends ardour
fi
if [[ ! -d $artefacts/VST3/Hoopvane.vst3 || ! -d $artefacts/LV2/Hoopvane.lv2 || ! -x $tools/score/hoopvane-score ]]; then
    if [[ $build != "$(realpath -m build)" ]]; then
        echo "$build is not a complete build (bundles and tools)" >&2
        exit 1
    fi
    bash scripts/install-dependencies.sh
    bash scripts/build.sh
fi
[[ -f $session/tracks.csv ]] || "$tools/demo-session/hoopvane-demo-session" --out "$session"

rm -rf "$out"
mkdir -p "$out/rendered"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/.vst3" "$home/.lv2"
if [[ $format == VST3 ]]; then
    cp -r "$artefacts/VST3/Hoopvane.vst3" "$home/.vst3/"
    # Ardour trusts a cache entry only when it is strictly newer than the module (whole seconds),
    # and the scanner stamps it with the module's time when both fall in the same second: the copy
    # is dated back so that the entry is always newer.
    touch -d '1 minute ago' "$home/.vst3/Hoopvane.vst3/Contents/x86_64-linux/Hoopvane.so"
    # Ardour finds VST3 plug-ins only through its scanner's cache, and reads that cache only once
    # a first run has set up its configuration folder.
    echo 'print ("Ardour is set up")' >"$home/setup.lua"
    HOME=$home ardour7-lua "$home/setup.lua" >/dev/null 2>&1
    HOME=$home LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q -f "$home/.vst3/Hoopvane.vst3"
else
    cp -r "$artefacts/LV2/Hoopvane.lv2" "$home/.lv2/"
fi

echo "== Making an Ardour session with Hoopvane ($format) on every track"
python3 - "$session" "$out" "$format" "$artefacts/LV2/Hoopvane.lv2/dsp.ttl" <<'EOF'
import csv, re, sys
session, out, fmt, ttl = sys.argv[1:]

# The labelled values of the drum choices, as the plug-in describes them to hosts.
text = open(ttl).read()
def choices(param_id):
    block = re.search(r"plug:%s\n(.*?) \.\n" % param_id, text, re.S).group(1)
    return {label: float(value) for label, value in re.findall(r'rdfs:label "([^"]+)" ;\s*rdf:value ([-\d.e]+)', block)}

tracks = [row for row in csv.DictReader(open(f"{session}/tracks.csv"))]
plugin_type = "ARDOUR.PluginType.VST3" if fmt == "VST3" else "ARDOUR.PluginType.LV2"
lines = [
    'AudioEngine:set_backend ("None (Dummy)", "", "")',
    'AudioEngine:set_sample_rate (48000)',
    f'assert (create_session ("{out}/session", "hoopvane", 48000), "cannot create the session")',
    'Session:cfg ():set_native_file_header_format (ARDOUR.HeaderFormat.WAVE)',
    'Session:cfg ():set_native_file_data_format (ARDOUR.SampleFormat.Float)',
    # Sets a parameter by the label the plug-in shows for it: the LV2 build reads plain values,
    # the VST3 build normalised ones.
    'function set_by_label (proc, name, choices, label)',
    '  local plug = proc:to_insert ():plugin (0)',
    '  for j = 0, plug:parameter_count () - 1 do',
    '    local _, pd = plug:get_parameter_descriptor (j, ARDOUR.ParameterDescriptor ())',
    '    if pd[2].label == name then',
    '      local value = choices[label]',
    '      if pd[2].upper == 1 and choices.count > 2 then value = value / (choices.count - 1) end',
    '      assert (ARDOUR.LuaAPI.set_processor_param (proc, j, value))',
    '      return',
    '    end',
    '  end',
    '  for p in proc:to_automatable ():all_automatable_params ():iter () do',
    '    local ac = proc:to_automatable ():automation_control (p, false)',
    '    if string.find (ac:name (), ":" .. name .. "$") then',
    '      ac:set_value (choices[label], PBD.GroupControlDisposition.NoGroup)',
    # An LV2 property reaches the plug-in as a message in a later process cycle; without a pause
    # some values were lost before the state was saved.
    '      ARDOUR.LuaAPI.usleep (100000)',
    '      return',
    '    end',
    '  end',
    '  error ("no parameter " .. name)',
    'end',
]
def lua_table(values):
    return "{ " + ", ".join(f'["{k}"] = {v}' for k, v in values.items()) + f", count = {len(values)} }}"
modes, positions = choices("MODE"), choices("SNARE_POS")
for row in tracks:
    lines += [
        f'local t = Session:new_audio_track (1, 1, nil, 1, "{row["track"]}", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()',
        f'local proc = ARDOUR.LuaAPI.new_plugin (Session, "Hoopvane", {plugin_type}, "")',
        'assert (not proc:isnil (), "Ardour does not find Hoopvane")',
        'assert (t:add_processor_by_index (proc, 0, nil, true) == 0)',
        f'set_by_label (proc, "{"Mode" if fmt == "VST3" else "MODE"}", {lua_table(modes)}, "{row["mode"].capitalize()}")',
    ]
    if row["position"]:
        lines.append(f'set_by_label (proc, "{"Snare Position" if fmt == "VST3" else "SNARE_POS"}", {lua_table(positions)}, "{row["position"].capitalize()}")')
lines += ['ARDOUR.LuaAPI.usleep (200000)', 'Session:save_state ("", false, false, false, false, false)', 'close_session ()']
open(f"{out}/create.lua", "w").write("\n".join(lines) + "\n")
EOF
HOME=$home ardour7-lua "$out/create.lua" >"$out/create.log" 2>&1 || { tail "$out/create.log"; exit 1; }
[[ -f $out/session/hoopvane.ardour ]] || { tail "$out/create.log"; echo "Ardour wrote no session" >&2; exit 1; }

echo "== Checking the drum modes in the state Ardour saved"
python3 - "$session" "$out/session" "$format" <<'EOF'
import csv, re, sys
import xml.etree.ElementTree as ET
session, folder, fmt = sys.argv[1:]
root = ET.parse(f"{folder}/hoopvane.ardour").getroot()
modes, positions = ["kick", "snare", "tom"], ["top", "bottom"]

def juce_vst3_id(text):  # JUCE's VST3 parameter ID: the ID string's hash
    h = 0
    for c in text:
        h = (h * 31 + ord(c)) & 0xFFFFFFFF
    return h & 0x7FFFFFFF

def juce_memory_block(text):  # JUCE's MemoryBlock::toBase64Encoding, decoded
    size, data = text.split(".", 1)
    alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
    value = sum(alphabet.index(c) << (6 * i) for i, c in enumerate(data))
    return value.to_bytes((6 * len(data) + 7) // 8, "little")[: int(size)]

def saved_indices(processor):
    if fmt == "VST3":  # normalised values by parameter ID
        ports = {int(p.get("id")): float(p.get("value")) for p in processor.find("vst3").iter("Port")}
        return (round(ports[juce_vst3_id("MODE")] * (len(modes) - 1)),
                round(ports[juce_vst3_id("SNARE_POS")] * (len(positions) - 1)))
    # The LV2 build keeps its parameters (plain values) in its state, in a folder of its own.
    ttl = open(f"{folder}/plugins/{processor.get('id')}/{processor.find('lv2').get('state-dir')}/state.ttl").read()
    state = juce_memory_block(re.search(r'StateString> "([^"]+)"', ttl).group(1)).decode("utf-8", "replace")
    value = lambda param: round(float(re.search(r'id="%s" value="([^"]+)"' % param, state).group(1)))
    return value("MODE"), value("SNARE_POS")

wrong = []
for row in csv.DictReader(open(f"{session}/tracks.csv")):
    route = root.find(f"./Routes/Route[@name='{row['track']}']")
    processor = next(p for p in route.iter("Processor") if p.get("name") == "Hoopvane")
    mode, position = saved_indices(processor)
    if modes[mode] != row["mode"] or (row["position"] and positions[position] != row["position"]):
        wrong.append(f"{row['track']}: {modes[mode]}/{positions[position]}, expected {row['mode']}/{row['position'] or '-'}")
if wrong:
    sys.exit("Ardour saved other drum modes than the ones set:\n  " + "\n  ".join(wrong))
EOF

echo "== Placing the demo tracks on the session's tracks"
python3 - "$session" "$out/session/hoopvane.ardour" <<'EOF'
import csv, os, struct, sys
import xml.etree.ElementTree as ET
session, path = sys.argv[1:]
tree = ET.parse(path)
root = tree.getroot()
superclock_per_sample = 282240000 // 48000  # Ardour 7 keeps audio time in superclock units
next_id = int(root.get("id-counter"))
sources = root.find("Sources")
playlists = {p.get("name"): p for p in root.find("Playlists")}
end = 0
for row in csv.DictReader(open(f"{session}/tracks.csv")):
    file = os.path.abspath(f"{session}/{row['track']}.wav")
    data = open(file, "rb").read()
    # Length in samples from the WAV "data" chunk of a mono file at the session's rate.
    fmt_at, data_at = data.find(b"fmt "), data.find(b"data")
    channels, rate = struct.unpack_from("<HI", data, fmt_at + 10)
    bits = struct.unpack_from("<H", data, fmt_at + 22)[0]
    assert channels == 1 and rate == 48000, f"{file}: {channels} channels at {rate} Hz, expected mono at 48000 Hz"
    length = struct.unpack_from("<I", data, data_at + 4)[0] // (bits // 8)
    end = max(end, length)
    source_id, region_id = str(next_id), str(next_id + 1)
    next_id += 2
    # An external file is named by its full path; Ardour reads it in place and never writes it.
    ET.SubElement(sources, "Source", {"name": file, "type": "audio", "flags": "", "id": source_id, "natural-position": "a0",
                                      "captured-for": "", "channel": "0", "origin": "", "gain": "1", "take-id": ""})
    # The region's position is the part after "@" of its length.
    ET.SubElement(playlists[row["track"]], "Region", {
        "name": row["track"], "id": region_id, "type": "audio", "start": "a0",
        "length": f"a{length * superclock_per_sample}@a0", "sync-position": "a0",
        "ancestral-start": "a0", "ancestral-length": "a0@a0", "stretch": "1", "shift": "1",
        "muted": "0", "opaque": "1", "locked": "0", "video-locked": "0", "automatic": "0", "whole-file": "0",
        "import": "0", "external": "1", "sync-marked": "0", "left-of-split": "0", "right-of-split": "0",
        "hidden": "0", "position-locked": "0", "valid-transients": "0", "layering-index": "0", "tags": "",
        "contents": "0", "envelope-active": "0", "default-fade-in": "0", "default-fade-out": "0",
        "fade-in-active": "0", "fade-out-active": "0", "scale-amplitude": "1", "first-edit": "nothing",
        "channels": "1", "source-0": source_id, "master-source-0": source_id})
ET.SubElement(root.find("Locations"), "Location", {"id": str(next_id), "name": "session", "start": "a0",
                                                   "end": f"a{end * superclock_per_sample}", "flags": "IsSessionRange",
                                                   "locked": "0", "timestamp": "0", "cue": "0"})
root.set("id-counter", str(next_id + 1))
tree.write(path, xml_declaration=True, encoding="UTF-8")
EOF

echo "== Bouncing every track through Hoopvane in Ardour"
python3 - "$session" "$out" <<'EOF'
import csv, sys
session, out = sys.argv[1:]
tracks = [row["track"] for row in csv.DictReader(open(f"{session}/tracks.csv"))]
lines = [
    'AudioEngine:set_backend ("None (Dummy)", "", "")',
    'AudioEngine:set_sample_rate (48000)',
    f'assert (load_session ("{out}/session", "hoopvane"), "cannot load the session")',
    'local range = Session:locations ():session_range_location ()',
    'local first, last = range:start ():samples (), range:_end ():samples ()',
]
for track in tracks:
    lines += [
        f'local t = Session:route_by_name ("{track}"):to_track ()',
        'local region = t:bounce_range (first, last, ARDOUR.InterThreadInfo (), t:main_outs (), false, "")',
        'assert (not region:isnil (), "the bounce failed")',
        f'print ("bounced {track} " .. region:source (0):to_filesource ():path ())',
    ]
# Saved, so the bounces show in the session's source list when it is opened in Ardour.
lines += ['Session:save_state ("", false, false, false, false, false)', 'close_session ()']
open(f"{out}/bounce.lua", "w").write("\n".join(lines) + "\n")
EOF
HOME=$home ardour7-lua "$out/bounce.lua" >"$out/bounce.log" 2>&1 || { tail "$out/bounce.log"; exit 1; }
while read -r _ track file; do
    cp "$file" "$out/rendered/$track.wav"
done < <(grep '^bounced ' "$out/bounce.log")
bounced=$(find "$out/rendered" -name '*.wav' | wc -l)
expected=$(($(wc -l <"$session/tracks.csv") - 1))
[[ $bounced -eq $expected ]] || { tail "$out/bounce.log"; echo "Ardour bounced $bounced of $expected tracks" >&2; exit 1; }

echo
echo "== Scores of the Ardour bounces ($format)"
"$tools/score/hoopvane-score" --session "$session" --rendered "$out/rendered"
echo
echo "Ardour session: $out/session/hoopvane.ardour (open it in Ardour to see and hear the tracks)"
