#!/usr/bin/env bash
# The newcomer check: the README's run command (bash scripts/run.sh) in a fresh minimal
# Debian 12 root, as a new user runs it on a fresh machine. It passes when Lumaro's window
# comes up, the run ends on TERM with status 143, no process of the run is left, nothing
# of it is left in the root's temporary folder, and every target of the run build builds.
#     scripts/newcomer-check.sh          (as root: debootstrap, chroot and namespaces)
# - The minimal root (debootstrap --variant=minbase bookworm) is made once and kept as a
#   tarball in the cache folder ($LUMARO_CI_CACHE, else ${XDG_CACHE_HOME:-~/.cache}/lumaro-ci,
#   outside the clone) and made anew when it is older than 30 days; the packages that
#   debootstrap and apt download are kept there too.
# - The mirror and the bookworm, bookworm-updates and bookworm-security sources are taken
#   from this machine's apt sources (/etc/apt/sources.list, sources.list.d/*.list and
#   *.sources; mirror+file: lists and suites named by an alias such as stable read as
#   scripts/apt-sources.sh says); nothing of them is written into the clone. The proxies of
#   the environment and of apt's configuration reach wget, debootstrap and apt in the root.
# - The clone's tracked files, as they are in the work tree, go to a plain user's home in
#   the root. The run set is installed first, with the network (scripts/install-deps.sh
#   run, as root in the root); the run command then runs as that user in PID, network and
#   mount namespaces of its own, so that its X server and processes meet nobody else's, and
#   its own install step finds nothing missing.
# Only a mirror that cannot be reached skips the check, with a line saying so; any other
# failure fails it. CMAKE_BUILD_PARALLEL_LEVEL, when set, reaches the build in the root.
set -euo pipefail

user=newcomer
home=/home/$user

fail() { echo "newcomer check FAILED: $*" >&2; exit 1; }

# Makes /proc (of the PID namespace it runs in), /dev (with a pseudo-terminal instance of its
# own) and /sys in ROOT. Runs in a mount namespace of its own whose mounts below the work
# folder are private, so the mounts end with it and never show outside.
mount_system() {  # mount_system ROOT
  local root=$1 node
  # Where the work folder is a mount of its own (see below), this namespace's copy of it
  # becomes private before anything is mounted in it.
  [ "${LUMARO_CHECK_WORK_MOUNT:-}" != 1 ] || mount --make-rprivate "$work"
  mount -t proc proc "$root/proc"
  mount -t sysfs -o ro sysfs "$root/sys"
  mount -t tmpfs -o mode=755,nosuid dev "$root/dev"
  for node in null zero full random urandom tty; do
    touch "$root/dev/$node"
    mount --bind "/dev/$node" "$root/dev/$node"
  done
  mkdir "$root/dev/pts" "$root/dev/shm"
  mount -t devpts -o newinstance,ptmxmode=0666,mode=620,gid=5 devpts "$root/dev/pts"
  ln -s pts/ptmx "$root/dev/ptmx"
  mount -t tmpfs -o mode=1777,nosuid,nodev shm "$root/dev/shm"
  ln -s /proc/self/fd "$root/dev/fd"
  ln -s /proc/self/fd/0 "$root/dev/stdin"
  ln -s /proc/self/fd/1 "$root/dev/stdout"
  ln -s /proc/self/fd/2 "$root/dev/stderr"
}

# The steps inside the namespaces; the script calls itself for them.
if [ "${1:-}" = --install-step ]; then  # --install-step WORK CACHE: PID and mount namespace
  work=$2 cache=$3 root=$2/root
  mount_system "$root"
  # The downloaded packages stay in the cache folder for the next check.
  mount --bind "$cache/archives" "$root/var/cache/apt/archives"
  proxies=()
  for name in http_proxy https_proxy no_proxy HTTP_PROXY HTTPS_PROXY NO_PROXY; do
    [ -z "${!name:-}" ] || proxies+=("$name=${!name}")
  done
  exec chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "${proxies[@]}" \
    bash "$home/lumaro/scripts/install-deps.sh" run
fi
if [ "${1:-}" = --run-step ]; then  # --run-step WORK: PID, network and mount namespace; PID 1
  work=$2 root=$2/root
  mount_system "$root"
  ip link set lo up
  # As on a booted Debian: the X servers' socket folder exists (systemd-tmpfiles makes it).
  install -d -m 1777 "$root/tmp/.X11-unix"
  (cd "$root/tmp" && find . | sort) >"$work/tmp-before"

  as_user=(chroot --userspec="$user:$user" "$root" env -i HOME="$home" USER="$user" LOGNAME="$user"
           SHELL=/bin/bash PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8
           ${CMAKE_BUILD_PARALLEL_LEVEL:+CMAKE_BUILD_PARALLEL_LEVEL=$CMAKE_BUILD_PARALLEL_LEVEL})
  log=$work/run.log
  start=$SECONDS
  "${as_user[@]}" bash -c 'cd ~/lumaro && exec bash scripts/run.sh' </dev/null >"$log" 2>&1 &
  run=$!
  trap 'kill -TERM "$run" 2>/dev/null' EXIT
  show_log() { echo "--- the run command's output (last 60 lines):"; tail -n 60 "$log"; }
  running() { kill -0 "$run" 2>/dev/null; }

  # Lumaro is up when a window of its process is mapped on the run's X server. The
  # process numbers here are the namespace's, the same as inside the root.
  lumaro=
  window_up() {
    local auth
    [ -n "$lumaro" ] && kill -0 "$lumaro" 2>/dev/null || return 1
    for auth in "$root"/tmp/xvfb-run.*/Xauthority; do
      [ -f "$auth" ] || continue
      [ -n "$(DISPLAY=:"$display" XAUTHORITY="$auth" xdotool search --onlyvisible --pid "$lumaro" 2>/dev/null)" ] && return 0
    done
    return 1
  }
  # Configure and build come first: up to 30 minutes on a slow machine.
  while running && ! grep -q '^Lumaro runs (process [0-9]*)' "$log"; do
    [ $((SECONDS - start)) -lt 1800 ] || { show_log; fail "Lumaro did not start within 30 minutes"; }
    sleep 1
  done
  running || { show_log; fail "the run command ended before Lumaro started"; }
  lumaro=$(sed -n 's/^Lumaro runs (process \([0-9]*\)).*/\1/p' "$log")
  started=$((SECONDS - start))
  display=
  # xvfb-run -a takes the first free display number; its lock file tells which.
  for ((i = 0; i < 600; i++)); do
    for lock in "$root"/tmp/.X*-lock; do
      [ -f "$lock" ] && { display=${lock##*/.X}; display=${display%-lock}; break; }
    done
    [ -z "$display" ] || break
    sleep 0.1
  done
  for ((i = 0; i < 600; i++)); do window_up && break; sleep 0.1; done
  window_up || { show_log; fail "Lumaro (process $lumaro) started but showed no window within 60 s"; }
  echo "newcomer check: Lumaro's window is up, $((SECONDS - start)) s after the run command started (Lumaro started after ${started} s)"
  # Past the login's five seconds: Lumaro still runs and shows a window.
  sleep 8
  window_up || { show_log; fail "Lumaro ended or lost its window within 8 s of showing it"; }

  kill -TERM "$run"
  for ((i = 0; i < 600; i++)); do running || break; sleep 0.1; done
  running && { show_log; fail "the run command did not end within 60 s of TERM"; }
  trap - EXIT
  status=0
  wait "$run" || status=$?
  [ "$status" -eq 143 ] || { show_log; fail "the run command ended with status $status after TERM, not 143"; }

  # Nothing of the run is left: this shell is the namespace's first process, and every
  # other process in the namespace belongs to the run. The root's /proc is the namespace's.
  left=()
  for ((i = 0; i < 300; i++)); do
    left=()
    for dir in "$root"/proc/[0-9]*; do [ "${dir##*/}" = $$ ] || left+=("${dir##*/}"); done
    [ ${#left[@]} -eq 0 ] && break
    sleep 0.1
  done
  if [ ${#left[@]} -gt 0 ]; then
    for pid in "${left[@]}"; do echo "left: process $pid: $(tr '\0' ' ' <"$root/proc/$pid/cmdline" 2>/dev/null)"; done
    fail "processes of the run are left"
  fi
  (cd "$root/tmp" && find . | sort) >"$work/tmp-after"
  if ! cmp -s "$work/tmp-before" "$work/tmp-after"; then
    diff "$work/tmp-before" "$work/tmp-after" | sed 's/^/  /'
    fail "the run left something in the root's temporary folder (/tmp)"
  fi
  echo "newcomer check: TERM ended the run with status 143; no process and nothing in /tmp left"

  # The run build configured every target it can with the run set: each must build.
  "${as_user[@]}" bash -c 'cd ~/lumaro && cmake --build build -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"' \
    </dev/null >"$log" 2>&1 || { show_log; fail "not every target of the run build builds"; }
  echo "newcomer check: every target of the run build builds"
  exit 0
fi

cd "$(dirname "$0")/.."
clone=$PWD
[ "$(id -u)" -eq 0 ] || fail "it needs root (debootstrap, chroot and namespaces); CI runs as root"
for tool in debootstrap wget unshare chroot ip xdotool git; do
  command -v "$tool" >/dev/null || fail "$tool is missing (bash scripts/install-deps.sh test installs it)"
done

cache=${LUMARO_CI_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/lumaro-ci}
mkdir -p "$cache/debs" "$cache/archives/partial"
cache=$(realpath "$cache")
case "$cache/" in "$clone"/*) fail "the cache folder $cache lies in the clone" ;; esac

# This machine's sources of the three suites, one "URI SUITE COMPONENTS..." line each, and
# the mirror of its first bookworm source (scripts/apt-sources.sh says how it reads them).
listed=$(bash "$clone/scripts/apt-sources.sh" sources) || fail "this machine's apt sources cannot be read"
mirror=$(bash "$clone/scripts/apt-sources.sh" mirror) || fail "this machine's apt sources cannot be read"
sources=()
[ -z "$listed" ] || mapfile -t sources <<<"$listed"
[ -n "$mirror" ] || fail "this machine's apt sources name no bookworm mirror"

# This machine's proxies (of the environment or of apt's configuration) reach wget and
# debootstrap here and apt in the root, through the environment.
proxies=$(bash "$clone/scripts/apt-sources.sh" proxies) || fail "this machine's proxy settings cannot be read"
while IFS='=' read -r name value; do
  upper=${name^^}
  if [ -n "$value" ]; then export "$name=$value" "$upper=$value"; else unset "$name" "$upper"; fi
done <<<"$proxies"

# A mirror that cannot be reached (wget's network failure) skips the check; one that
# answers with an error fails it.
for line in "${sources[@]}"; do
  read -r uri suite _ <<<"$line"
  status=0
  wget -q -T 20 -t 2 -O /dev/null "$uri/dists/$suite/InRelease" || status=$?
  if [ "$status" -eq 4 ]; then
    echo "newcomer check skipped: the mirror $uri cannot be reached"
    exit 0
  fi
  [ "$status" -eq 0 ] || fail "the mirror $uri did not give $suite's InRelease (wget status $status)"
done

# The minimal root, made once (https mirrors need the certificates in it too).
arch=$(dpkg --print-architecture)
include=()
ca=
if printf '%s\n' "${sources[@]}" | grep -q '^https:'; then include=(--include=ca-certificates); ca=-ca; fi
tarball=$cache/bookworm-minbase-$arch$ca.tar.gz
if [ ! -s "$tarball" ] || [ -n "$(find "$tarball" -mtime +30)" ]; then
  echo "newcomer check: making the minimal root ($mirror)"
  boot=$(mktemp -d "$cache/bootstrap.XXXXXX")
  trap 'rm -rf --one-file-system "$boot"' EXIT
  debootstrap --variant=minbase --arch="$arch" --cache-dir="$cache/debs" "${include[@]}" \
      bookworm "$boot/root" "$mirror" >"$boot/log" 2>&1 ||
    { tail -n 30 "$boot/log"; fail "debootstrap did not make the minimal root"; }
  tar -C "$boot/root" -czf "$tarball.tmp" .
  mv "$tarball.tmp" "$tarball"
  rm -rf --one-file-system "$boot"
  trap - EXIT
fi

work=$(mktemp -d "$cache/check.XXXXXX")
trap 'rm -rf --one-file-system "$work"' EXIT
root=$work/root
mkdir "$root"
tar -C "$root" -xzf "$tarball"
printf 'deb %s\n' "${sources[@]}" >"$root/etc/apt/sources.list"
rm -f "$root"/etc/apt/sources.list.d/*
cp -L /etc/resolv.conf "$root/etc/resolv.conf"
chroot "$root" useradd --create-home --shell /bin/bash "$user"
mkdir "$root$home/lumaro"
git -C "$clone" ls-files -z |
  tar -C "$clone" --null --no-recursion --ignore-failed-read -T - -cf - 2>/dev/null |
  tar -C "$root$home/lumaro" -xf -
chroot "$root" chown -R "$user:$user" "$home/lumaro"

# The mounts of the steps' namespaces must never reach this machine's. unshare keeps them
# in by making every mount of its namespace private, through /; where / is no mount point
# (a plain chroot) that fails, and the work folder becomes a mount of its own
# instead, in which alone the steps mount, and the namespaces leave / as it is. Each step's
# namespace makes its copy of that mount private; this one's stays as it was made, so that
# its unmount at the end also reaches any copy that / handed on.
isolate=()
if ! unshare --mount true 2>/dev/null; then
  mount --bind "$work" "$work"
  trap 'umount "$work"; rm -rf --one-file-system "$work"' EXIT
  isolate=(--propagation unchanged)
  export LUMARO_CHECK_WORK_MOUNT=1
  echo "newcomer check: / is no mount point here; the steps mount only in a private mount of the work folder"
fi

start=$SECONDS
unshare --mount "${isolate[@]}" --pid --fork bash "$0" --install-step "$work" "$cache" >"$work/install.log" 2>&1 ||
  { tail -n 40 "$work/install.log"; fail "installing the run set in the root failed"; }
echo "newcomer check: the run set installed in $((SECONDS - start)) s"
unshare --mount "${isolate[@]}" --pid --net --fork bash "$0" --run-step "$work"
echo "newcomer check passed"
