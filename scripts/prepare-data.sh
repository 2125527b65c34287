#!/usr/bin/env bash
# prepare-data.sh SHIPPED-FOLDER DATA-FOLDER
# Brings the shipped data a build made (SHIPPED-FOLDER: its tables, pictures and the
# set's stamp "_shipped.stamp", and the quick-help pages in "qhfiles") into a data folder. The user's own files are never
# touched: shipped tables only ever go in under their shipped names ("_layout.dbf", ...),
# and the program's start-up takes them in, then notes in "shipped.stamp" which set the
# folder has taken. So this may be run again on a folder at any time:
# - a new folder gets the whole set;
# - a folder that has taken this set already gets nothing;
# - a folder that took an older set gets the files of this set that differ from it, and
#   the program offers them to the user once;
# - a folder that took a newer set than this build's gets nothing;
# - a folder set up before the program kept its stamp holds this set already (its tables
#   came from it): it gets the stamp, and the program then knows the shipped files that
#   earlier runs copied in again for what they are.
set -euo pipefail
usage="usage: prepare-data.sh SHIPPED-FOLDER DATA-FOLDER"
shipped=${1:?$usage}
data=${2:?$usage}
stamp=_shipped.stamp
taken=shipped.stamp

if [ ! -f "$shipped/$stamp" ]; then
  echo "prepare-data.sh: $shipped holds no shipped data ($stamp is missing)" >&2
  exit 1
fi
mkdir -p "$data"

# The quick-help pages are part of the program, not of the user's data: every run brings
# in the build's pages where the folder has none, or an older one, whatever else it does.
if [ -d "$shipped/qhfiles" ]; then
  mkdir -p "$data/qhfiles"
  for page in "$shipped"/qhfiles/*; do
    [ -f "$page" ] || continue
    name=$(basename "$page")
    if [ ! -f "$data/qhfiles/$name" ] ||
       { ! cmp -s "$page" "$data/qhfiles/$name" && [ "$page" -nt "$data/qhfiles/$name" ]; }; then
      part="$data/qhfiles/.prepare-$$-$name"
      cp "$page" "$part" && mv -f "$part" "$data/qhfiles/$name" || { rm -f "$part"; exit 1; }
    fi
  done
fi

# True when the folder has a file of that name, whatever the case of its letters.
has() { [ -n "$(find "$data" -maxdepth 1 -type f -iname "$1" -print -quit)" ]; }

# Copies a shipped file in under the given name; an earlier copy of that name is
# replaced in one step, so the program never finds half a file.
put() {
  local part="$data/.prepare-$$-$2"
  if cp "$1" "$part" && mv -f "$part" "$data/$2"; then
    return 0
  fi
  rm -f "$part"
  return 1
}

# The pictures of the sample layouts: only those the image library lacks.
pictures() {
  if [ -d "$shipped/assets" ]; then
    mkdir -p "$data/assets"
    find "$shipped/assets" -maxdepth 1 -type f -exec cp -n {} "$data/assets/" \;
  fi
}

version() { sed -n 's/^version //p' "$1" | head -n 1; }
entries() { grep -E '^[^ /]+ [0-9a-f]{64}$' "$1" || true; }

if [ ! -f "$data/$taken" ]; then
  if has layout.dbf || has formats.dbf || has prayers.dbf || has sysset.dbf; then
    put "$shipped/$stamp" "$taken"
    exit 0
  fi
  # A new folder.
  while read -r name _; do
    put "$shipped/$name" "$name"
  done < <(entries "$shipped/$stamp")
  pictures
  put "$shipped/$stamp" "$stamp"
  exit 0
fi

now=$(version "$shipped/$stamp")
before=$(version "$data/$taken")
if [ -n "$before" ] && [ "$now" != "$before" ] &&
   [ "$(printf '%s\n%s\n' "$now" "$before" | sort -V | tail -n 1)" = "$before" ]; then
  exit 0 # an older build: the folder keeps the newer set it has
fi

offered=()
while read -r name digest; do
  if grep -qxF "$name $digest" "$data/$taken"; then
    # Taken already; a copy an earlier, unanswered offer left goes.
    case "$name" in _* | syssetnu.dbf) rm -f "$data/$name" ;; esac
  else
    offered+=("$name")
  fi
done < <(entries "$shipped/$stamp")
if [ ${#offered[@]} -eq 0 ] && [ "$now" = "$before" ]; then
  exit 0 # this set is the folder's already
fi
for name in "${offered[@]}"; do
  put "$shipped/$name" "$name"
done
pictures
put "$shipped/$stamp" "$stamp"
