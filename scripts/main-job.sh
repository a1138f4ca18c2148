#!/usr/bin/env bash
# The main job: builds the programs and runs them on a ready-made emulated handset.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default
bin=build/default
handset=${1:-build/demo-handset}
rm -rf "$handset"
"$bin/tools/handsetctl/handsetctl" init "$handset"
"$bin/tools/handsetctl/handsetctl" --handset "$handset" summary

# A real session on the fresh handset: identity and capacity, an upload of a generated sample
# music file (its content-type header first, so that the playlist keeps it), the playlist.
pcsync="$bin/tools/pcsync/pcsync"
export DEVICEAGENT="$bin/agent/app/DeviceAgent"
sample=build/demo-sample.dcf
{ printf 'audio/x-mp3\n'; head -c 262144 /dev/zero | tr '\0' 's'; } >"$sample"
if "$pcsync" info --help >/dev/null 2>&1; then
  "$pcsync" --handset "$handset" info
fi
"$pcsync" --handset "$handset" put "$sample"
"$pcsync" --handset "$handset" playlist

# Read a music file back from the handset, compare it with what was sent, then delete it.
export DEVICEAGENT="$bin/agent/app/DeviceAgent"
pcsync=("$bin/tools/pcsync/pcsync" --handset "$handset")
demo_dir=$(mktemp -d)
trap 'rm -rf "$demo_dir"' EXIT
{ printf 'audio/x-mp3\0\0\0\0\0\0\0\0\0'; head -c 200000 /dev/urandom; } > "$demo_dir/D00001.dcf"
"${pcsync[@]}" put "$demo_dir/D00001.dcf"
"${pcsync[@]}" size '\My Documents\Tavio\D00001.dcf'
"${pcsync[@]}" get '\My Documents\Tavio\D00001.dcf' -o "$demo_dir/D00001.back"
cmp "$demo_dir/D00001.dcf" "$demo_dir/D00001.back"
echo "read back: identical"
"${pcsync[@]}" rm D00001.dcf
