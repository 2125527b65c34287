#!/usr/bin/env bash
# Makes the CUPS queue the printing tests print to by name: "vellora-test", a raw queue
# whose device is a file, so a test can read back what the program sent. Starts cupsd
# when it is not running. Needs root (CI runs the tests as root); without it, or
# without cupsd, it says so and fails, and the tests that need the queue skip.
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
ppd=$(mktemp)
cat > "$ppd" <<'PPD'
*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "VLTEST.PPD"
*Manufacturer: "Vellora"
*Product: "(Vellora test queue)"
*ModelName: "Vellora test queue"
*ShortNickName: "Vellora test queue"
*NickName: "Vellora test queue"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsFilter: "application/pdf 0 gziptoany"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: Letter
*PageSize Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: Letter
*PageRegion Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: Letter
*ImageableArea Letter/US Letter: "0 0 612 792"
*ImageableArea A4/A4: "0 0 595 842"
*DefaultPaperDimension: Letter
*PaperDimension Letter/US Letter: "612 792"
*PaperDimension A4/A4: "595 842"
PPD
lpadmin -p "$QUEUE" -E -v "file://$OUTPUT" -P "$ppd"
rm -f "$ppd"
cupsenable "$QUEUE"
cupsaccept "$QUEUE"
echo "CUPS test queue $QUEUE writes to $OUTPUT"
