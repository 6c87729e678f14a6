#!/bin/sh
# Smoke test in tmux: mox_ime shows its splash in an 80x25 window, a key ends it with exit
# code 0, and the shell's terminal is back in canonical mode with echo afterwards. It runs
# in a home folder of its own whose MOX_IME.CFG does not parse, so start-up stops there.
# Usage: tests/e2e/tmux_smoke.sh BUILD_DIR
set -eu
build=${1:?usage: $0 BUILD_DIR}
binary=$(cd "$build" && pwd)/mox_ime
socket=mox_ime_smoke_$$
state=$(mktemp -d)
mkdir "$state/home"
printf 'XYZ\r\n2\r\n' > "$state/home/MOX_IME.CFG"
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$state"' EXIT

tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 \
  "cd '$state/home' && env TERM=xterm-256color HOME='$state/home' XDG_STATE_HOME='$state' '$binary'; echo EXIT=\$?; stty -a; sleep 60"

# Polls the pane for a text, for up to 20 seconds.
wait_for() {
  i=0
  while [ $i -lt 200 ]; do
    if tmux -L "$socket" capture-pane -p -t 0 | grep -q -- "$1"; then return 0; fi
    sleep 0.1
    i=$((i + 1))
  done
  echo "FAIL: '$1' never appeared; the pane shows:" >&2
  tmux -L "$socket" capture-pane -p -t 0 >&2
  return 1
}

wait_for "PRESS KEY OR MOUSE BUTTON"
wait_for "MOX_IME.EXE  V1.00"
tmux -L "$socket" send-keys -t 0 x
wait_for "EXIT=0"
wait_for " icanon "
wait_for " echo "
echo "PASS: splash shown, a key ended it, the terminal is back in its normal mode"
