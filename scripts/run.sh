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
if [ "$("${client[@]}" -N -e 'SELECT COUNT(*) FROM xml_quova.azienda')" = 0 ]; then
  "${client[@]}" < db/demo.sql
fi
# The company folder must exist and end with the separator, in at most 40 characters.
out="$root/demo/xml/"
[ ${#out} -le 40 ] || out=/tmp/fatture-demo-xml/
mkdir -p "$out"
"${client[@]}" -e "UPDATE xml_quova.azienda SET path='$out' ORDER BY codice LIMIT 1"
mkdir -p "$out/ricevute" "$out/inviate"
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
printf '127.0.0.1\nxml_quova\nA\n%s\n' "$address" > ip.ini
# The service ends with the program: it watches this process, which exec turns
# into the program.
"$root/scripts/exchange.sh" start --stop-with $$
exec "$root/build/fatturazione"
