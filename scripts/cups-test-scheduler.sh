#!/usr/bin/env bash
# cups-test-scheduler.sh start|stop FOLDER
#
# A print scheduler of the tests' own, so that printing through CUPS is tested without
# touching the machine's printing: a cupsd with its own configuration, spool, cache,
# state, logs and domain socket, all in FOLDER, started by whoever runs the tests (root
# or not). The tests reach it through CUPS_SERVER=FOLDER/sock/cups.sock (libcups, Qt's
# print support and the lp tools all honour it); each test program that prints adds a
# queue of its own on it, writing to a file in FOLDER/output (tests/support/support_cups.h).
# Nothing of the machine's printing is touched: its cupsd is never asked anything, its
# printers and /etc/cups stay as they are. ctest starts this one before the first test
# that prints and stops it after the last (the "cups" fixture, tests/CMakeLists.txt).
#
# start  stops what an earlier run of the same FOLDER left, makes FOLDER afresh, starts
#        cupsd and waits until it answers. It is stopped again when the process that ran
#        `start` (ctest) ends, even when the run is interrupted and `stop` never comes.
#        Without cupsd installed it says so and succeeds: the tests that print then skip.
# stop   stops the scheduler and removes FOLDER.
set -euo pipefail

action=${1:-}
base=${2:-}
case "$base" in
  /*) ;;
  *) echo "usage: $0 start|stop /absolute/folder" >&2; exit 2 ;;
esac
sock=$base/sock/cups.sock

# Whether the process belongs to this FOLDER's scheduler (its cupsd or its watch), so that
# a pid written down by an earlier run and taken since by another process is left alone.
# (Read whole before they are searched: a search that stops at the first match would cut
# its writer short, which pipefail takes for a failure.)
ours() {
  local args
  alive "$1" || return 1
  args=$(tr '\0' '\n' < "/proc/$1/cmdline" 2>/dev/null) || return 1
  grep -qxF -e "$base/cupsd.conf" -e "$base" <<< "$args"
}

# Whether the process is there and has not ended (an ended one its parent has not yet
# reaped still has its pid).
alive() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  [ "${stat%% *}" != Z ]
}

end() {
  local file=$1 pid
  pid=$(cat "$file" 2>/dev/null) || return 0
  [ -n "$pid" ] && [ "$pid" != $$ ] && ours "$pid" || return 0
  kill -TERM "$pid" 2>/dev/null || return 0
  for _ in $(seq 100); do alive "$pid" || return 0; sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null || true
}

stop() {
  [ -e "$base" ] || [ -L "$base" ] || return 0
  if [ -L "$base" ] || [ ! -O "$base" ]; then
    echo "cups-test-scheduler: $base is not this user's folder (another user's run of these tests?): remove it" >&2
    return 1
  fi
  end "$base/watch.pid"
  end "$base/cupsd.pid"
  rm -rf -- "$base"
}

running() { [[ $(CUPS_SERVER=$sock lpstat -r 2>/dev/null) == *"is running"* ]]; }

start() {
  if ! command -v cupsd >/dev/null || ! command -v lpadmin >/dev/null || ! command -v lpstat >/dev/null; then
    echo "cups-test-scheduler: cupsd or the lp tools are not installed: the tests printing through CUPS will skip"
    return 0
  fi
  stop
  # The folder is made here and nowhere else, so it is this user's and nobody else's
  # (mkdir fails on anything already there). The socket's folder is its owner's alone:
  # whoever reaches the socket may do anything on this scheduler.
  mkdir -m 0700 "$base"
  mkdir -m 0700 "$base/sock"
  mkdir "$base/log" "$base/spool" "$base/spool/tmp" "$base/cache" "$base/state" "$base/output"
  # Run by root, cupsd runs its filters as its User (lp): they read the queues' drivers and
  # the jobs' files below the folder, so they must pass through it. The output files are
  # written by cupsd itself.
  [ "$(id -u)" -ne 0 ] || chmod 0711 "$base"

  # FileDevice lets a queue's device be a file; the Printcap, the certificates (StateDir)
  # and the queues (printers.conf, ppd/) stay in the folder too. The filters and data are
  # the system's, only read.
  cat > "$base/cups-files.conf" <<EOF
ServerRoot $base
StateDir $base/state
CacheDir $base/cache
RequestRoot $base/spool
TempDir $base/spool/tmp
ServerBin /usr/lib/cups
DataDir /usr/share/cups
DocumentRoot /usr/share/cups/doc-root
ErrorLog $base/log/error_log
AccessLog $base/log/access_log
PageLog $base/log/page_log
Printcap $base/printcap
FileDevice Yes
EOF
  # The socket only: no network port, so it never meets the system's scheduler (port 631)
  # nor another run's; no browsing, nothing announced or looked for on the network.
  cat > "$base/cupsd.conf" <<EOF
Listen $sock
Browsing Off
WebInterface No
LogLevel info
MaxLogSize 0
<Policy default>
<Limit All>
Order Allow,Deny
</Limit>
</Policy>
EOF

  # In a session of its own, so that a Ctrl+C meant for ctest reaches neither it nor its
  # watch, which stops it in order; with no system bus, so that it registers nothing
  # (colord, Avahi) with the machine. Its pid is that of the shell that becomes it.
  setsid bash -c 'echo $$ > "$1/cupsd.pid"; exec env -u NOTIFY_SOCKET -u LISTEN_FDS -u LISTEN_PID \
      DBUS_SYSTEM_BUS_ADDRESS="unix:path=$1/no-bus" cupsd -f -c "$1/cupsd.conf" -s "$1/cups-files.conf"' \
    cupsd "$base" </dev/null >>"$base/log/cupsd.out" 2>&1 &
  # The watch stops it when the run that started it ends, however it ends. It knows this
  # start by a mark of its own, so a watch of an earlier start never stops a later one.
  local mark
  mark=$$.$(date +%s%N)
  echo "$mark" > "$base/mark"
  setsid bash "$0" watch "$base" "${3:-$PPID}" "$mark" </dev/null >/dev/null 2>&1 &

  for _ in $(seq 300); do
    running && [ -s "$base/watch.pid" ] && break
    pid=$(cat "$base/cupsd.pid" 2>/dev/null || true)
    if [ -n "$pid" ] && ! alive "$pid"; then
      break
    fi
    sleep 0.1
  done
  if ! running || [ ! -s "$base/watch.pid" ]; then
    echo "cups-test-scheduler: cupsd did not start; its log:" >&2
    cat "$base/log/cupsd.out" "$base/log/error_log" >&2 2>/dev/null || true
    stop
    return 1
  fi
  echo "the tests' print scheduler answers on $sock (pid $(cat "$base/cupsd.pid"))"
}

watch() {
  local watched=$1 mark=$2
  current() { [ "$(cat "$base/mark" 2>/dev/null)" = "$mark" ]; }
  current || return 0
  echo $$ > "$base/watch.pid"
  while kill -0 "$watched" 2>/dev/null && current; do sleep 1; done
  if current; then stop; fi
}

case "$action" in
  start) start "$@" ;;
  stop) stop ;;
  watch) watch "${3:?}" "${4:?}" ;;
  *) echo "usage: $0 start|stop /absolute/folder" >&2; exit 2 ;;
esac
