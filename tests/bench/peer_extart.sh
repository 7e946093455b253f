#!/usr/bin/env bash
# What a user would script instead of the foreign-articles job, for the
# benchmark: one sqlite3 query joining the vendors (extvend) to their products
# (extart), with the vendor's columns and the product's sent columns, money
# and floating-point values with two decimals, written to OUT.
# Prints "products N" (the rows written).
# usage: peer_extart.sh INSTALLATION OUT
set -euo pipefail
sqlite3 -batch -readonly "$1/CommonData/nivora.db" >"$2" <<'SQL'
select v.ID, v.Name, v.addr1, v.addr2, v.plz, v.loc, v.fax, v.tel,
       a.eaid, a.custart, a.lookupnr, a.vendor, a.cls, a.descr,
       printf('%.2f', a.price), printf('%.2f', a.weight), a.pack, a.minorder
  from extvend v join extart a on a.vendor = v.ID;
SQL
echo "products $(wc -l <"$2")"
