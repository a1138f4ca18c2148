#!/usr/bin/env bash
# The main job: builds the programs and runs them on a ready-made emulated handset.
set -euo pipefail
cd "$(dirname "$0")/.."

# The set-up's own output (package manager, compiler) goes to one log; a person sees one line per
# step, and the log's last lines when a step fails.
mkdir -p build
log=build/main-job.log
: >"$log"
step() {  # step "what" command...
  local what=$1 start=$SECONDS
  shift
  printf '%s ... ' "$what"
  if "$@" >>"$log" 2>&1; then
    printf 'done (%d s)\n' $((SECONDS - start))
  else
    printf 'failed; the last lines of %s:\n' "$log"
    tail -n 30 "$log" >&2
    exit 1
  fi
}
step "installing packages (scripts/install-deps.sh)" bash scripts/install-deps.sh
step "configuring the build (cmake --preset default)" cmake --preset default
step "building the programs (cmake --build --preset default)" cmake --build --preset default
bin=build/default
# The agent's debug lines stay quiet unless asked for (HANDSET_QUIET=0).
export HANDSET_QUIET=${HANDSET_QUIET:-1}
handset=${1:-build/demo-handset}
rm -rf "$handset"
step "creating an emulated handset in $handset" "$bin/tools/handsetctl/handsetctl" init "$handset"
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

# Read the uploaded sample back, compare it with what was sent, then delete it.
sample_back=build/demo-sample.back
"$pcsync" --handset "$handset" size '\My Documents\Tavio\demo-sample.dcf'
"$pcsync" --handset "$handset" get '\My Documents\Tavio\demo-sample.dcf' -o "$sample_back"
cmp "$sample" "$sample_back"
echo "read back: identical"
"$pcsync" --handset "$handset" rm demo-sample.dcf

# The main job proper: a generated sample music folder synced onto the fresh handset. The sync
# prints its plan, one progress display and, last, the playlist the handset rebuilt; then the
# agent window's screen is saved. The "café" file is skipped: code page 949 has no "é".
music=build/demo-music
rm -rf "$music"
mkdir -p "$music/lyr"
for n in 1 2 3; do
  { printf '\001\013\001audio/x-mp3'; head -c $((n * 300000)) /dev/zero | tr '\0' "$n"; } \
    >"$music/track0$n.dcf"
done
printf 'companion of track01' >"$music/track01.mlf"
printf '\001\016\001binary/x-lyric la la la\n' >"$music/lyr/tlrck01.dcf"
{ printf '\001\013\001audio/x-mp3'; head -c 4096 /dev/zero | tr '\0' 'k'; } >"$music/노래 04.dcf"
cp "$music/노래 04.dcf" "$music/café 05.dcf"
"$pcsync" --handset "$handset" sync "$music" --dry-run
"$pcsync" --handset "$handset" sync "$music"
if "$bin/tools/handsetctl/handsetctl" screenshot --help >/dev/null 2>&1; then
  "$bin/tools/handsetctl/handsetctl" --handset "$handset" screenshot build/demo-sync-screen.png
  echo "screen saved: build/demo-sync-screen.png"
fi

# The portal: the local authorisation server stands in for the portal's gateway on the handset's
# own address (port 7060) and device.ini's [portal] auth_host names it; the handset's telephony
# library answers the carrier's WIPI request; the portal application brings the data connection up
# through the emulated connection manager, is authorised, and prints each notification as it
# arrives. The events and the cookies the handset's internet layer received are shown on one line
# each; the whole exchange is in the log.
handsetctl="$bin/tools/handsetctl/handsetctl"
address=$(sed -n 's/^listen_address *= *//p' "$handset/device.ini")
sed -i "s/^auth_host *=.*/auth_host = $address/" "$handset/device.ini"
# The profile text is the user-agent header the phone software gives the carrier library.
for setting in "wipi_min 01612345678" "wipi_signal 0,-80,3" "wipi_time 0,20261213120000" \
  "profile JMB22HX09031032024022111612345678;;;;;"; do
  # shellcheck disable=SC2086  # two words: the key and its value
  "$handsetctl" --handset "$handset" phone set $setting >>"$log"
done
auth_log=build/demo-authserver.log
"$bin/tools/authserver/authserver" --address "$address" --count 1 \
  --cookie "RUNO_ID=demo-1234; path=/; domain=localhost" --cookie "SESSION=main-job" \
  --version 1.0 >"$auth_log" 2>&1 &
auth_pid=$!
trap 'kill "$auth_pid" 2>/dev/null || true' EXIT
listening() {  # the server's first line says it listens; 10 s at the most
  for _ in $(seq 100); do
    grep -q '^authserver: listening' "$auth_log" && return 0
    kill -0 "$auth_pid" 2>/dev/null || break
    sleep 0.1
  done
  cat "$auth_log"
  return 1
}
step "starting the local authorisation server on $address:7060" listening
portal_out=build/demo-portal.txt
portal_connect() {
  local rc=0
  "$bin/tools/portal/portal" --handset "$handset" --wait 30 \
    connect --id demo --password demo-pw login cookie >"$portal_out" 2>&1 || rc=$?
  cat "$portal_out" "$auth_log"
  return "$rc"
}
step "connecting and authorising with tools/portal" portal_connect
echo "  events: $(sed -n 's/^event \([0-9]* [A-Z_0-9]*\).*/\1/p' "$portal_out" | paste -sd, - |
  sed 's/,/, /g')"
echo "  cookies in $handset/cookies.txt: $(awk -F'\t' '!/^#/ && NF == 7 {print $1 " " $6 "=" $7}' \
  "$handset/cookies.txt" | paste -sd, - | sed 's/,/, /g')"
echo "  user agent sent: $(sed -n 's/^User-Agent: \(.*\)\\r\\n$/\1/p' "$auth_log" | head -1)"
