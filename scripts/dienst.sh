#!/usr/bin/env bash
# The sync service as it runs for real: torvel-dienst behind nginx, both in the foreground.
#
#   scripts/dienst.sh --poort P --database BESTAND [--certificaat PEM --sleutel PEM] [--map MAP]
#                     [--programma torvel-dienst]
#
# nginx listens on port P (with a certificate and a key: TLS on every address; without: plain HTTP
# on loopback only) and passes complete requests on to the service, which listens only on a Unix
# socket in MAP that only nginx's workers and the service reach. nginx's configuration (made from
# dienst/nginx.conf.in), its temporary files and the socket live in MAP: a new temporary folder,
# removed at the end, unless --map names one (one script per MAP). The database's folder is made
# when missing. Once a request through nginx got the service's answer it prints "klaar op
# http[s]://ADRES:P" on standard output. SIGTERM or SIGINT ends both, and the script exits 0; when
# either ends by itself, the other is ended and the script exits with a failure; when the script is
# killed outright, both end with it.
#
# Run as root, the service runs as the system user torvel-dienst and nginx's workers as torvel-rand,
# each with a group of its own; both users are made here when missing (useradd --system, as a
# package's installation would). The socket is torvel-dienst's, in group torvel-rand, mode 0660.
# Run as an ordinary user, all of it runs as that user and the socket is 0600.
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
for nodig in setpriv setsid flock curl; do
  command -v "$nodig" >/dev/null || fout "$nodig ontbreekt (scripts/installeer.sh installeert het)"
done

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

# Who runs what. As root each half gets a system user of its own, so neither can touch the other's
# files and no daemon that shares a common group (such as nogroup) reaches the socket.
als_root=""
[ "$(id -u)" -ne 0 ] || als_root=1
dienst_gebruiker=torvel-dienst rand_gebruiker=torvel-rand
if [ -n "$als_root" ]; then
  for g in "$dienst_gebruiker" "$rand_gebruiker"; do
    id -u "$g" >/dev/null 2>&1 ||
      useradd --system --user-group --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$g" ||
      fout "de systeemgebruiker $g is niet te maken"
  done
fi
# A command as `gebruiker` (as an ordinary user: as that user).
als() {
  local gebruiker=$1
  shift
  if [ -n "$als_root" ]; then
    setpriv --reuid="$gebruiker" --regid="$gebruiker" --init-groups -- "$@"
  else
    "$@"
  fi
}

# The database's folder, made when missing (for the service alone); the service must be able to
# write there, and the files it left there before.
database=$(absoluut "$database")
database_map=$(dirname "$database")
if [ ! -e "$database_map" ]; then
  mkdir -p "$(dirname "$database_map")" && mkdir -m 0700 "$database_map" ||
    fout "de map voor de database is niet te maken: $database_map"
  [ -z "$als_root" ] || chown "$dienst_gebruiker:$dienst_gebruiker" "$database_map"
fi
wie=""
[ -z "$als_root" ] || wie=" (gebruiker $dienst_gebruiker)"
als "$dienst_gebruiker" test -d "$database_map" -a -w "$database_map" -a -x "$database_map" ||
  fout "de dienst$wie kan niet schrijven in $database_map, de map van de database; maak hem van de dienst${als_root:+ (chown $dienst_gebruiker: $database_map)}"
for bestand in "$database" "$database-wal" "$database-shm"; do
  [ ! -e "$bestand" ] || als "$dienst_gebruiker" test -w "$bestand" ||
    fout "de dienst$wie kan $bestand niet schrijven; maak het van de dienst${als_root:+ (chown $dienst_gebruiker: $bestand)}"
done

eigen_map=""
if [ -z "$map" ]; then
  map=$(mktemp -d "${TMPDIR:-/tmp}/torvel-dienst.XXXXXX")
  eigen_map=$map
else
  mkdir -p "$map"
  map=$(cd "$map" && pwd)
fi
veilig "$map"
# nginx reads the socket's address as unix:PATH: up to the first colon.
case "$map" in *:*) fout "nginx leest een pad met een dubbele punt als iets anders: $map" ;; esac
socket="$map/dienst/dienst.sock"
[ ${#socket} -lt 100 ] || fout "het pad van de map is te lang voor een Unix-socket: $map"

# One script per folder: a second one would take the first one's socket and nginx. The lock goes
# with the script (its children do not inherit it).
exec 9>>"$map/dienst.slot"
flock -n 9 || fout "in $map draait al een scripts/dienst.sh; kies een andere --map"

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
if [ -n "$eigen_map" ]; then
  # Killed outright, the script cannot remove its folder: a helper that holds the other end of a
  # pipe hears of its end, waits for the service's socket and nginx's pid file to go, and removes it.
  exec 8> >(
    trap '' INT TERM HUP
    exec 9>&- >/dev/null 2>&1
    cat
    for ((i = 0; i < 100; i++)); do
      [ -e "$socket" ] || [ -e "$map/nginx.pid" ] || break
      sleep 0.1
    done
    rm -rf "$eigen_map"
  )
fi

# The folders: the socket's for the service (nginx's workers may only enter it), the temporary files'
# for the workers.
mkdir -p "$map/dienst" "$map/tijdelijk"
if [ -n "$als_root" ]; then
  chmod 0711 "$map"
  chown "$dienst_gebruiker:$rand_gebruiker" "$map/dienst"
  chmod 0750 "$map/dienst"
  chown "$rand_gebruiker:$rand_gebruiker" "$map/tijdelijk"
  als "$rand_gebruiker" test -x "$map/dienst" -a -x "$map/tijdelijk" ||
    fout "de werkers van nginx (gebruiker $rand_gebruiker) kunnen niet in $map: elke map erboven moet voor iedereen te doorlopen zijn (chmod o+x), of kies een andere --map"
fi

# The service and nginx end with the script also when it is killed outright (the kernel sends them
# SIGTERM when it goes); neither holds the script's lock or its helper's pipe.
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true
# What the service makes (the database) is its own alone.
if [ -n "$als_root" ]; then
  (umask 077 && exec setpriv --pdeathsig TERM --reuid="$dienst_gebruiker" --regid="$dienst_gebruiker" \
    --groups="$rand_gebruiker" -- "$programma" --socket "$socket" --socketgroep "$rand_gebruiker" \
    --database "$database" 8>&- 9>&-) &
else
  (umask 077 && exec setpriv --pdeathsig TERM -- "$programma" --socket "$socket" --database "$database" 8>&- 9>&-) &
fi
dienst_pid=$!
# The service listens once its database is ready. A long start (the clean-up of a large file of an
# older service, which the service reports as it goes) is waited for as long as the service works at
# it, as its run time shows; one that stood still for 30 s hangs.
looptijd() {
  local stat velden
  stat=$(<"/proc/$1/stat") 2>/dev/null || return 0
  read -ra velden <<<"${stat##*) }"
  echo $((velden[11] + velden[12]))
}
gezien=$(looptijd "$dienst_pid") stil=0 gemeld=""
for ((i = 1; ; i++)); do
  [ -S "$socket" ] && break
  kill -0 "$dienst_pid" 2>/dev/null || fout "de dienst stopte bij het starten"
  sleep 0.1
  ((i % 100 == 0)) || continue
  nu=$(looptijd "$dienst_pid")
  if [ "$nu" != "$gezien" ]; then
    gezien=$nu stil=0
  else
    stil=$((stil + 10))
  fi
  [ "$stil" -lt 30 ] || fout "de dienst luisterde na $((i / 10)) s nog niet en werkte de laatste 30 s niet"
  if [ -z "$gemeld" ] && [ "$stil" -eq 0 ]; then
    echo "dienst.sh: de dienst is na $((i / 10)) s nog bezig met starten; dienst.sh wacht zolang hij werkt" >&2
    gemeld=1
  fi
done
doel="http://unix:$socket:"

# nginx's configuration.
gebruiker=""
[ -z "$als_root" ] || gebruiker="user $rand_gebruiker $rand_gebruiker;"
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

# A port something else holds would be answered by that other: say so instead of starting.
for gast in 127.0.0.1 ${heeft_ipv6:+::1}; do
  if (exec 3<>"/dev/tcp/$gast/$poort") 2>/dev/null; then
    echo "dienst.sh: op poort $poort luistert al iets anders" >&2
    exit 1
  fi
done

setpriv --pdeathsig TERM -- setsid "$nginx_programma" -p "$map" -c "$map/nginx.conf" -e stderr -g 'daemon off;' 8>&- 9>&- &
nginx_pid=$!

# Whether nginx's master itself holds the listening socket of the port (its own, not another's).
houdt_poort() {
  local inodes
  inodes=$(find "/proc/$1/fd" -lname 'socket:*' -printf '%l\n' 2>/dev/null | tr -dc '0-9\n') || return 1
  [ -n "$inodes" ] || return 1
  awk -v inodes="$inodes" -v poort="$(printf '%04X' "$2")" '
    BEGIN { n = split(inodes, a, "\n"); for (i = 1; i <= n; i++) w[a[i]] = 1 }
    $4 == "0A" && ($10 in w) { split($2, p, ":"); if (p[2] == poort) gevonden = 1 }
    END { exit !gevonden }' /proc/net/tcp /proc/net/tcp6 2>/dev/null
}

# Ready once a request through nginx got the service's own answer: a GET, which only the service
# answers with 405 "alleen POST".
antwoord="$map/proef"
status="" klaar=""
for ((i = 0; i < 100; i++)); do
  kill -0 "$nginx_pid" 2>/dev/null || break
  kill -0 "$dienst_pid" 2>/dev/null || break
  status=$(curl -sk --noproxy '*' --max-time 5 -o "$antwoord" -w '%{http_code}' "$schema://127.0.0.1:$poort/v1/sync" 8>&- 9>&-) || status=""
  if [ "$status" = 405 ] && grep -q 'alleen POST' "$antwoord" 2>/dev/null; then
    klaar=1
    break
  fi
  status=${status:-geen antwoord}
  sleep 0.1
done
rm -f "$antwoord"
if ! kill -0 "$nginx_pid" 2>/dev/null; then
  echo "dienst.sh: nginx startte niet op poort $poort" >&2
  exit 1
fi
if ! kill -0 "$dienst_pid" 2>/dev/null; then
  echo "dienst.sh: de dienst stopte bij het starten" >&2
  exit 1
fi
if [ -z "$klaar" ]; then
  echo "dienst.sh: een verzoek via nginx bereikte de dienst niet (${status:-geen antwoord})" >&2
  exit 1
fi
if ! houdt_poort "$nginx_pid" "$poort"; then
  echo "dienst.sh: op poort $poort luistert een ander dan deze nginx" >&2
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
