#!/usr/bin/env bash
# Installs what is missing, builds, starts a local demo database and the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh
scripts/db-start.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target fatturazione scambio
client=(mariadb --protocol=TCP -h 127.0.0.1 -P 3306 -uroot -pquillrok_29)
mkdir -p demo/xml
# The demo works in a database of its own, marked as made here: a company's real
# database on the same server is never touched. The demo's sales documents go into
# the accounting database only while that holds none.
demo_db=xml_demo
out="$root/demo/xml/"
[ ${#out} -le 40 ] || out=/tmp/fatture-demo-xml/
exists=$("${client[@]}" -N -e "SELECT COUNT(*) FROM information_schema.schemata WHERE schema_name='$demo_db'")
if [ "$exists" = 0 ]; then
  "${client[@]}" -e "CREATE DATABASE $demo_db CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci"
  "${client[@]}" "$demo_db" < db/xml_quova.sql
  "${client[@]}" -e "CREATE TABLE $demo_db.demo_creato (creato DATETIME NOT NULL); INSERT INTO $demo_db.demo_creato VALUES (NOW())"
  sed -n '/^INSERT INTO quova24\./q;p' db/demo.sql | sed "s/xml_quova\./$demo_db./g" | "${client[@]}"
  if [ "$("${client[@]}" -N -e 'SELECT COUNT(*) FROM quova24.testata')" = 0 ]; then
    sed -n '/^INSERT INTO quova24\./,$p' db/demo.sql | "${client[@]}"
  fi
fi
if [ "$("${client[@]}" -N -e "SELECT COUNT(*) FROM information_schema.tables WHERE table_schema='$demo_db' AND table_name='demo_creato'")" = 1 ]; then
  "${client[@]}" "$demo_db" < db/xml_quova.sql
  # The company folder must exist and end with the separator, in at most 40 characters.
  mkdir -p "$out"
  "${client[@]}" -e "UPDATE $demo_db.azienda SET path='$out' ORDER BY codice LIMIT 1"
else
  echo "Il database $demo_db esiste già e non è stato creato da questo script: non viene modificato." >&2
  out=$("${client[@]}" -N -e "SELECT path FROM $demo_db.azienda ORDER BY codice LIMIT 1" 2>/dev/null || true)
fi
[ -n "$out" ] && mkdir -p "$out/ricevute" "$out/inviate" 2>/dev/null || true
cd demo
# The exchange service takes http://localhost (port 80) when it may: as root
# with the port free. Otherwise the first free port from 8580; line 4 of ip.ini
# tells the program the same address.
[ -f ip.ini ] && "$root/scripts/exchange.sh" stop >/dev/null || true
busy() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
address=
if [ "$(id -u)" -eq 0 ] && ! busy 80; then
  address=http://localhost
else
  for port in $(seq 8580 8599); do
    busy "$port" || { address="http://localhost:$port"; break; }
  done
fi
[ -n "$address" ] || { echo "Nessuna porta libera per il servizio di scambio" >&2; exit 1; }
printf '127.0.0.1\n%s\nA\n%s\n' "$demo_db" "$address" > ip.ini
# The service ends with the program: it watches this process, which exec turns
# into the program.
"$root/scripts/exchange.sh" start --stop-with $$
exec "$root/build/fatturazione"
