#!/usr/bin/env bash
# Makes CUPS ready for the tests that print through it: starts cupsd when it is not
# running, lets queues write to a file, and makes "vellora-test", a queue whose device is
# a file, so a test can read back what the program sent. Each test program that prints
# adds a queue of its own like it when it first asks for one (tests/support/
# support_cups.h), with the same driver (cups-test-queue.ppd) and an output file of its
# own in $OUTDIR, so programs printing at the same moment never read each other's sheets. Needs
# root (CI runs the tests as root); without it, or without cupsd, it says so and fails,
# and the tests that need a queue skip.
set -euo pipefail

QUEUE=vellora-test
OUTDIR=/var/tmp/vellora-cups
OUTPUT=$OUTDIR/output.prn

if ! command -v cupsd >/dev/null || ! command -v lpadmin >/dev/null; then
  echo "cups-test-queue: cupsd or lpadmin is not installed" >&2
  exit 1
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "cups-test-queue: must run as root to start cupsd and add a queue" >&2
  exit 1
fi

# A file device is refused unless the scheduler allows it; the change needs a restart.
conf=/etc/cups/cups-files.conf
restart=no
if ! grep -q '^FileDevice Yes' "$conf"; then
  sed -i '/^#\?FileDevice/d' "$conf"
  echo 'FileDevice Yes' >> "$conf"
  restart=yes
fi

running() { lpstat -r 2>/dev/null | grep -q 'is running'; }
if running && [ "$restart" = yes ]; then
  if command -v systemctl >/dev/null && systemctl is-active --quiet cups 2>/dev/null; then
    systemctl restart cups
  else
    kill "$(cat /run/cups/cupsd.pid 2>/dev/null || pgrep -o -x cupsd)" 2>/dev/null || true
    for _ in $(seq 50); do running || break; sleep 0.1; done
  fi
fi
if ! running; then
  cupsd # goes into the background by itself
  for _ in $(seq 100); do running && break; sleep 0.1; done
fi
running || { echo "cups-test-queue: cupsd did not start" >&2; exit 1; }

mkdir -p "$OUTDIR"
chmod 1777 "$OUTDIR"
# CUPS writes nothing to a file device from a raw queue: the queue gets a small driver
# whose one filter (gziptoany, of cups-core-drivers) passes the PDF it is sent through
# unchanged, so the file holds exactly what the program printed.
lpadmin -p "$QUEUE" -E -v "file://$OUTPUT" -P "$(dirname "$0")/cups-test-queue.ppd"
cupsenable "$QUEUE"
cupsaccept "$QUEUE"
echo "CUPS test queue $QUEUE writes to $OUTPUT"
