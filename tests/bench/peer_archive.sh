#!/usr/bin/env bash
# What a user would script instead of the archive job with the standard tools,
# for the benchmark: for every customer's de_orders.hs2 and fr_orders.hs2,
# `unzip -p` inflates every entry into `md5sum` (one stream per archive), and
# the archive is built again in OUT_FOLDER, the rebuild the job does:
#   deflate (default): `unzip` unpacks it into a folder and `zip -r` packs the
#                      folder, every entry deflated again;
#   copy:              `zip -U` copies the entries, still compressed.
# Prints "archives N".
# usage: peer_archive.sh INSTALLATION OUT_FOLDER [deflate|copy]
set -euo pipefail
installation=$1
out=$2
mode=${3:-deflate}
count=0
for customer in "$installation"/CID/*/; do
  customer=${customer%/}
  cid=${customer##*/}
  for language in de fr; do
    archive=$customer/${language}_orders.hs2
    [ -f "$archive" ] || continue
    unzip -p "$archive" | md5sum >>"$out/md5sums"
    rebuilt=$out/${cid}_$language.zip
    if [ "$mode" = copy ]; then
      zip -q -U "$archive" --out "$rebuilt"
    else
      unzip -q "$archive" -d "$out/unpacked"
      (cd "$out/unpacked" && zip -q -r -D "$rebuilt" .)
      rm -rf "$out/unpacked"
    fi
    count=$((count + 1))
  done
done
echo "archives $count"
