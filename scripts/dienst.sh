#!/usr/bin/env bash
# The sync service as it runs for real: torvel-dienst behind nginx, both in the foreground.
#
#   scripts/dienst.sh --poort P --database BESTAND [--certificaat PEM --sleutel PEM] [--map MAP]
#                     [--programma torvel-dienst]
#
# nginx listens on port P (with a certificate and a key: TLS on every address; without: plain HTTP
# on loopback only) and passes complete requests on to the service, which listens only for nginx
# on a Unix socket in MAP. nginx's configuration (made from dienst/nginx.conf.in), its temporary
# files and the socket live in MAP: a new temporary folder, removed at the end, unless --map names
# one. Once both are up it prints "klaar op http[s]://ADRES:P" on standard output. SIGTERM or SIGINT
# ends both, and the script exits 0; when either ends by itself, the other is ended and the script
# exits with a failure. Runs as root (nginx's workers then run as nobody) or as an ordinary user.
set -euo pipefail
hier="$(cd "$(dirname "$0")/.." && pwd)"

fout() {
  echo "dienst.sh: $*" >&2
  exit 2
}
poort="" database="" certificaat="" sleutel="" map="" programma="$hier/build/dienst/torvel-dienst"
while [ $# -gt 0 ]; do
  [ $# -ge 2 ] || fout "$1 zonder waarde"
  case "$1" in
    --poort) poort=$2 ;;
    --database) database=$2 ;;
    --certificaat) certificaat=$2 ;;
    --sleutel) sleutel=$2 ;;
    --map) map=$2 ;;
    --programma) programma=$2 ;;
    *) fout "onbekend argument: $1" ;;
  esac
  shift 2
done
[[ "$poort" =~ ^[0-9]+$ ]] && [ "$poort" -ge 1 ] && [ "$poort" -le 65535 ] || fout "--poort moet een poort van 1 tot 65535 zijn"
[ -n "$database" ] || fout "--database ontbreekt"
if { [ -n "$certificaat" ] && [ -z "$sleutel" ]; } || { [ -z "$certificaat" ] && [ -n "$sleutel" ]; }; then
  fout "--certificaat en --sleutel horen samen"
fi
[ -x "$programma" ] || fout "$programma is geen programma (bouw eerst met scripts/bouw.sh)"
command -v nginx >/dev/null || [ -x /usr/sbin/nginx ] || fout "nginx ontbreekt (scripts/installeer.sh installeert het)"
nginx_programma=$(command -v nginx || echo /usr/sbin/nginx)

# Paths go into nginx's configuration between double quotes: one that could end the quote or name a
# variable there is refused, so no path changes what the configuration says.
absoluut() { case "$1" in /*) printf '%s' "$1" ;; *) printf '%s/%s' "$PWD" "$1" ;; esac; }
veilig() {
  case "$1" in *[\"\$\\\;{}]* | *$'\n'*) fout "dit pad kan nginx niet veilig lezen: $1" ;; esac
}
if [ -n "$certificaat" ]; then
  certificaat=$(absoluut "$certificaat") sleutel=$(absoluut "$sleutel")
  veilig "$certificaat"
  veilig "$sleutel"
  [ -r "$certificaat" ] && [ -r "$sleutel" ] || fout "certificaat of sleutel is niet leesbaar"
fi

eigen_map=""
if [ -z "$map" ]; then
  map=$(mktemp -d "${TMPDIR:-/tmp}/torvel-dienst.XXXXXX")
  eigen_map=$map
else
  mkdir -p "$map"
  map=$(cd "$map" && pwd)
fi
veilig "$map"
socket="$map/dienst.sock"
[ ${#socket} -lt 100 ] || fout "het pad van de map is te lang voor een Unix-socket: $map"
mkdir -p "$map/tijdelijk"
rm -f "$socket"

dienst_pid="" nginx_pid=""
opruimen() {
  set +e
  trap - EXIT TERM INT
  # nginx in a process group of its own: its workers go too, also when its master has gone.
  [ -n "$nginx_pid" ] && kill -TERM -- "-$nginx_pid" 2>/dev/null
  [ -n "$dienst_pid" ] && kill -TERM "$dienst_pid" 2>/dev/null
  [ -n "$nginx_pid" ] && wait "$nginx_pid" 2>/dev/null
  [ -n "$dienst_pid" ] && wait "$dienst_pid" 2>/dev/null
  [ -n "$eigen_map" ] && rm -rf "$eigen_map"
}
trap 'opruimen; exit 0' TERM INT
trap 'opruimen' EXIT

# The service, on the Unix socket only nginx reaches (it takes the client's address from nginx's
# X-Real-IP there). The descriptor limit is raised to what the system allows, for nginx's many
# connections.
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true
"$programma" --socket "$socket" --poort 0 --database "$database" &
dienst_pid=$!
for ((i = 0; i < 300; i++)); do
  [ -S "$socket" ] && break
  kill -0 "$dienst_pid" 2>/dev/null || fout "de dienst stopte bij het starten"
  sleep 0.1
done
[ -S "$socket" ] || fout "de dienst luisterde niet binnen 30 s"
doel="http://unix:$socket:"

# nginx's configuration.
gebruiker=""
if [ "$(id -u)" -eq 0 ]; then
  # The workers run as nobody: they need the folder, their temporary files and the socket.
  groep=$(id -gn nobody)
  gebruiker="user nobody $groep;"
  chmod 0711 "$map"
  [ -S "$socket" ] && chgrp "$groep" "$socket" && chmod 0660 "$socket"
fi
descriptors=$(ulimit -n)
[ "$descriptors" = unlimited ] && descriptors=65536
werkers=$(nproc)
[ "$werkers" -le 4 ] || werkers=4
# Each request holds two connections in its worker, and the workers share the descriptor limit's
# room; some are kept for files and logs.
verbindingen=$(((descriptors - 64) / 2))
[ "$verbindingen" -le 16384 ] || verbindingen=16384
[ "$verbindingen" -ge 64 ] || fout "te weinig descriptors voor nginx ($descriptors)"
heeft_ipv6=""
grep -q '^00000000000000000000000000000001 ' /proc/net/if_inet6 2>/dev/null && heeft_ipv6=1
if [ -n "$certificaat" ]; then
  luister="    listen $poort ssl;"
  [ -z "$heeft_ipv6" ] || luister+=$'\n'"    listen [::]:$poort ssl;"
  tls="    ssl_certificate \"$certificaat\";
    ssl_certificate_key \"$sleutel\";
    ssl_protocols TLSv1.2 TLSv1.3;
    ssl_session_cache shared:tls:10m;
    ssl_session_timeout 1h;"
  schema=https
else
  luister="    listen 127.0.0.1:$poort;"
  [ -z "$heeft_ipv6" ] || luister+=$'\n'"    listen [::1]:$poort;"
  tls=""
  schema=http
fi
conf=$(<"$hier/dienst/nginx.conf.in")
conf=${conf//@GEBRUIKER@/"$gebruiker"}
conf=${conf//@WERKERS@/"$werkers"}
conf=${conf//@DESCRIPTORS@/"$descriptors"}
conf=${conf//@VERBINDINGEN@/"$verbindingen"}
conf=${conf//@MAP@/"$map"}
conf=${conf//@LUISTER@/"$luister"}
conf=${conf//@TLS@/"$tls"}
conf=${conf//@DIENST@/"\"$doel\""}
printf '%s\n' "$conf" >"$map/nginx.conf"

setsid "$nginx_programma" -p "$map" -c "$map/nginx.conf" -e stderr -g 'daemon off;' &
nginx_pid=$!
klaar=""
for ((i = 0; i < 100; i++)); do
  kill -0 "$nginx_pid" 2>/dev/null || break
  if (exec 3<>"/dev/tcp/127.0.0.1/$poort") 2>/dev/null; then
    klaar=1
    break
  fi
  sleep 0.1
done
if [ -z "$klaar" ]; then
  echo "dienst.sh: nginx luisterde niet op poort $poort" >&2
  exit 1
fi
echo "klaar op $schema://127.0.0.1:$poort"

# Until a signal, or until one of the two ends by itself.
set +e
wait -n "$dienst_pid" "$nginx_pid"
code=$?
if kill -0 "$dienst_pid" 2>/dev/null; then wie=nginx; else wie="de dienst"; fi
echo "dienst.sh: $wie stopte (code $code); de ander wordt gestopt" >&2
exit 1
