#!/usr/bin/env bash
# test-fresh-debian.sh [RUNS]: the README's two commands on a fresh Debian 12,
# as a new user meets them: a bare Debian 12 root (scripts/debian-root.sh,
# no compiler), a fresh clone of this repository's HEAD in it, root, no
# standard input. In the root, in this order:
#   1. the run command without a screen: the panel must come up against the
#      simulator (its log says "link up"), then it is stopped;
#   2. the run command with a screen (an Xvfb started in the root);
#   3. the test command, RUNS times in a row (default 1): the first installs
#      what the tests need; the others run in a network namespace of their
#      own that has only loopback.
# Prints each phase's time. Needs root (chroot, mounts) and Debian's archive.
# TARNEX_FRESH_DIR is where the root goes (default /var/tmp/tarnex-fresh;
# emptied first, kept afterwards for a look until the next run).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-1}
work=${TARNEX_FRESH_DIR:-/var/tmp/tarnex-fresh}
root=$work/root
t_all=$SECONDS

if [ "$(id -u)" -ne 0 ]; then
  echo "test-fresh: needs root (debootstrap, chroot, mounts)" >&2
  exit 1
fi
if [ -n "$(git -C "$here" status --porcelain --untracked-files=no)" ]; then
  echo "test-fresh: note: uncommitted changes are not tested, only HEAD" >&2
fi

fail() {
  echo "test-fresh: FAIL: $*" >&2
  exit 1
}
phase_start=$SECONDS
phase() {
  echo "test-fresh: $1 ($((SECONDS - phase_start)) s)"
  phase_start=$SECONDS
}

mounts=()
pgids=()
unmount_all() {
  local pgid
  if [ ${#pgids[@]} -gt 0 ]; then
    for pgid in "${pgids[@]}"; do kill -TERM -- "-$pgid" 2>/dev/null || true; done
    sleep 1
    for pgid in "${pgids[@]}"; do kill -KILL -- "-$pgid" 2>/dev/null || true; done
  fi
  local i
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    umount -R "${mounts[$i]}" 2>/dev/null || umount -lR "${mounts[$i]}" 2>/dev/null || true
  done
  mounts=()
}
trap unmount_all EXIT

if [ -d "$root" ]; then
  # A root left by an earlier run, possibly with its mounts still there.
  for m in $(awk -v r="$root/" 'index($2, r) == 1 { print $2 }' /proc/self/mounts | sort -r); do
    umount -l "$m" 2>/dev/null || true
  done
  rm -rf "$root"
fi
mkdir -p "$work"

# --- a bare Debian 12 and a clone
bash "$here/scripts/debian-root.sh" "$root"
git clone --quiet "$here" "$root/root/tarnex"
echo "test-fresh: cloned $(git -C "$root/root/tarnex" log --oneline -1)"
# Packages this machine downloaded already need not come again; apt in the
# root keeps its own lock and cache, so hard links are enough.
find /var/cache/apt/archives -maxdepth 1 -name '*.deb' -exec cp -l -t "$root/var/cache/apt/archives/" {} + 2>/dev/null || true
cp /etc/resolv.conf "$root/etc/resolv.conf"
phase "fresh root and clone"

mount -t proc proc "$root/proc" && mounts+=("$root/proc")
mount -t sysfs sysfs "$root/sys" && mounts+=("$root/sys")
mount --rbind /dev "$root/dev" && mount --make-rslave "$root/dev" && mounts+=("$root/dev")
# Shared memory of its own: the JACK server of the sound tests lives there.
mount -t tmpfs -o mode=1777 shm "$root/dev/shm" && mounts+=("$root/dev/shm")

# in_root [--isolated] COMMAND: runs COMMAND with bash in the clone, as root
# with a clean environment and no standard input; --isolated in a network
# namespace with loopback only.
in_root() {
  local net=()
  if [ "$1" = --isolated ]; then
    net=(unshare --net sh -c 'ip link set lo up && exec "$@"' -)
    shift
  fi
  "${net[@]}" chroot "$root" /usr/bin/env -i \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
    LANG=C.UTF-8 TERM=dumb ${DISPLAY_IN_ROOT:+DISPLAY=$DISPLAY_IN_ROOT} \
    bash -c "cd /root/tarnex && $1" </dev/null
}

# run_panel LOG: the run command in the background until the panel logs its
# first status frame from the simulator, then SIGTERM to all of it.
run_panel() {
  local log=$1
  setsid bash -c "$(declare -f in_root); root='$root' DISPLAY_IN_ROOT='${DISPLAY_IN_ROOT:-}' \
    in_root 'exec bash scripts/run.sh'" >"$log" 2>&1 &
  local pgid=$!
  pgids+=("$pgid")
  local limit=$((SECONDS + 3600))
  until grep -q "link up: first status frame from 127.0.0.1" "$log"; do
    kill -0 "$pgid" 2>/dev/null || {
      tail -n 40 "$log" >&2
      fail "the run command ended before the panel saw the simulator (log: $log)"
    }
    [ $SECONDS -lt $limit ] || fail "no link after an hour (log: $log)"
    sleep 3
  done
  # The panel must still be running: it ends only when told.
  kill -TERM -- "-$pgid" 2>/dev/null || {
    tail -n 20 "$log" >&2
    fail "the run command ended by itself after the link came up (log: $log)"
  }
  local ended=0
  for _ in $(seq 20); do
    kill -0 "$pgid" 2>/dev/null || {
      ended=1
      break
    }
    sleep 0.5
  done
  [ "$ended" = 1 ] || fail "the run command did not end within 10 s of SIGTERM (log: $log)"
  wait "$pgid" 2>/dev/null || true
}

# --- 1. the run command on a machine without a screen
run_panel "$work/run-headless.log"
grep -q "runs on a virtual screen" "$work/run-headless.log" || fail "run.sh did not say it runs on Xvfb"
phase "run command without a screen: panel up against the simulator"

# --- 2. the run command with a screen
setsid chroot "$root" Xvfb :7 -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
pgids+=("$xvfb_pid")
for _ in $(seq 50); do
  [ -e "$root/tmp/.X11-unix/X7" ] && break
  sleep 0.2
done
[ -e "$root/tmp/.X11-unix/X7" ] || fail "Xvfb did not start in the root"
DISPLAY_IN_ROOT=:7 run_panel "$work/run-screen.log"
kill -0 "$xvfb_pid" 2>/dev/null || fail "the root's Xvfb died during the run (log: $work/xvfb.log)"
! grep -q "runs on a virtual screen" "$work/run-screen.log" || fail "run.sh ignored the screen"
phase "run command with a screen: panel up against the simulator"

# --- 3. the test command
for i in $(seq "$runs"); do
  isolated=()
  [ "$i" = 1 ] || isolated=(--isolated)
  # In a session of its own, so that an interrupted check stops it too.
  setsid bash -c "$(declare -f in_root); root='$root' in_root ${isolated[*]} 'bash scripts/test.sh'" \
    >"$work/test-$i.log" 2>&1 &
  pgids+=("$!")
  if ! wait "$!"; then
    tail -n 60 "$work/test-$i.log" >&2
    fail "test command, run $i of $runs (log: $work/test-$i.log)"
  fi
  phase "test command, run $i of $runs: passed"
done
echo "test-fresh: passed ($((SECONDS - t_all)) s in all; logs in $work)"
