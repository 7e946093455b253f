#!/usr/bin/env bash
# What a user would script instead of the inventory job, for the benchmark:
# one sqlite3 process attaches the common database (the vendors' names) and
# then each customer's database in turn, first for its storage locations,
# then for its inventories joined to their article lines and the vendor's
# name, quantities and prices with two decimals, written to OUT (storage
# locations as "S|...", article lines as "R|...").
# Prints "storlocs N sets M" (the rows written).
# usage: peer_inventory.sh INSTALLATION OUT
set -euo pipefail
installation=$1
out=$2
# The script is made without a subshell per customer, so that the time is sqlite3's.
quote() { q=${1//\'/\'\'}; q="'$q'"; }
{
  quote "$installation/CommonData/nivora.db"
  echo "attach $q as common;"
  for pass in storlocs inventories; do
    for customer in "$installation"/CID/*/; do
      [ -f "${customer}nivora.db" ] || continue
      customer=${customer%/}
      quote "${customer##*/}"
      cid=$q
      quote "$customer/nivora.db"
      echo "attach $q as c;"
      if [ "$pass" = storlocs ]; then
        echo "select 'S', id, $cid, name from c.storageLocation;"
      else
        echo "select 'R', i.id, $cid, i.name, datetime(i.dstmp), i.invlocked,
                     r.inv_ownart, r.inv_custart, r.artnrh, printf('%.2f', r.inv_quant), r.name, r.\"group\",
                     ea.Name, r.inv_lookupnr, r.cstr, r.unit_b, r.inv_vendor, r.location, r.inv_rating,
                     printf('%.2f', r.price)
                from c.inventories i join c.inventoryRecord2 r on r.inventory = i.id
                left join common.extvend ea on ea.ID = r.inv_vendor;"
      fi
      echo "detach c;"
    done
  done
} | sqlite3 -batch :memory: >"$out"
echo "storlocs $(grep -c '^S|' "$out" || true) sets $(grep -c '^R|' "$out" || true)"
