#!/usr/bin/env bash
# scripts/run beside the simulated arm: the frames the arm received are still there to read
# after the run has ended, in the file the script named.
# Usage: run_keeps_frame_log.sh SOURCE-DIR FOLDER-OF-vexlo-armsim
set -euo pipefail
src=$(cd "$1" && pwd)
bin=$(cd "$2" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/vexlo-runlog.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The programs as built, the window replaced by a stand-in that resets the arm, asks for its
# version (so the reset is taken by the time the answer comes) and ends.
mkdir -p "$work/build/bin"
ln -s "$bin/vexlo-armsim" "$work/build/bin/vexlo-armsim"
cat >"$work/build/bin/vexlo" <<'PROGRAM'
#!/usr/bin/env bash
set -euo pipefail
port=${VEXLO_EXTRA_PORTS%%:*}
exec 3<>"$port"
printf '\x55\x55\x02\x0c\x55\x55\x02\x01' >&3
timeout 5 head -c 6 <&3 >/dev/null
PROGRAM
chmod +x "$work/build/bin/vexlo"

said=$(XDG_STATE_HOME="$work/state" VEXLO_RUN_BUILT="$work/build" bash "$src/scripts/run" --no-view 2>&1)
fail() {
  echo "$1" >&2
  echo "scripts/run said:" >&2
  echo "$said" >&2
  exit 1
}

log=$(sed -n 's/^The simulated arm.s frame log is kept at //p' <<<"$said")
[ -n "$log" ] || fail "the run did not say where the frame log is"
case $log in
  "$work/state/vexlo/"*.log) ;;
  *) fail "the frame log is at $log, not in the user's state folder" ;;
esac
grep -qF "$log" <<<"$(head -n 1 <<<"$said")" || fail "the first line does not name the frame log"
[ -f "$log" ] || fail "the frame log $log is gone after the run"
grep -q ' 55 55 02 0C$' "$log" || fail "the frame log does not hold the reset frame"
grep -q ' 55 55 02 01$' "$log" || fail "the frame log does not hold the version request"
echo "frame log kept at $log"
