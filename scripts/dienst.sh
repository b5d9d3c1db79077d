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
# when missing. Once a request through nginx got the service's answer, over TLS as a device checks
# the certificate (its chain up to what a device trusts: the file TORVEL_SYNC_CA names when set, as
# for the program, else the system's authorities; its dates, its name and its key), it prints
# "klaar op http[s]://ADRES:P" on standard output. SIGTERM or SIGINT ends both, and the script exits 0; when
# either ends by itself, the other is ended and the script exits with a failure; when the script is
# killed outright, both end with it.
#
# Run as root, the service runs as the system user torvel-dienst and nginx's workers as torvel-rand,
# each with a group of its own; both users are made here when missing (useradd --system, as a
# package's installation would). The socket is torvel-dienst's, in group torvel-rand, mode 0660.
# Run as an ordinary user, all of it runs as that user and the socket is 0600.
#
# Root writes, makes, changes and hands over only what it made in this run or checked first, also
# while another user changes the paths: every folder on the way to MAP and to the database is root's
# (the database's own folder may be torvel-dienst's) and nobody else can write it, or a sticky folder
# of root's in which the next part is root's or made by root just now; a link on the way is root's;
# what MAP already holds is root's and no link; and in the database's folder, which the service can
# write, nothing is followed or handed over. The service's own program does that work by descriptor
# (torvel-dienst --voorbereiden), each part looked at once. Anything else is refused, with why,
# before anything is changed; a MAP that exists keeps its mode.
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

# Paths are taken exactly as given, every byte: absoluut and nginx_tekst set the variable named
# second rather than print, so no line end at the end is lost. A path goes into nginx's configuration
# between double quotes with a quote and a backslash escaped, so nginx reads that very path; a $,
# which nginx reads as a variable there, and a line end, which cannot be written there, are refused.
absoluut() { case "$1" in /*) printf -v "$2" '%s' "$1" ;; *) printf -v "$2" '%s/%s' "$PWD" "$1" ;; esac; }
veilig() {
  case "$1" in *\$* | *$'\n'*) fout "in een pad leest nginx een \$ als variabele, en een regeleinde kan er niet in; kies een pad zonder: ${1//$'\n'/\\n}" ;; esac
}
nginx_tekst() {
  local t=${1//\\/\\\\}
  printf -v "$2" '%s' "${t//\"/\\\"}"
}
if [ -n "$certificaat" ]; then
  command -v openssl >/dev/null || fout "openssl ontbreekt (scripts/installeer.sh installeert het)"
  absoluut "$certificaat" certificaat
  absoluut "$sleutel" sleutel
  veilig "$certificaat"
  veilig "$sleutel"
  [ -r "$certificaat" ] && [ -r "$sleutel" ] || fout "certificaat of sleutel is niet leesbaar"
  # A device takes no certificate outside its dates, and nginx none whose key does not fit: each is
  # named before anything starts.
  datum() { date -u -d "$1" '+%Y-%m-%d %H:%M UTC' 2>/dev/null || printf '%s' "$1"; }
  data=$(openssl x509 -in "$certificaat" -noout -startdate -enddate 2>/dev/null) ||
    fout "$certificaat is geen certificaat (PEM)"
  van=$(sed -n 's/^notBefore=//p' <<<"$data") tot=$(sed -n 's/^notAfter=//p' <<<"$data")
  [ "$(date -u -d "$van" +%s)" -le "$(date -u +%s)" ] ||
    fout "het certificaat $certificaat is nog niet geldig: het geldt van $(datum "$van") tot $(datum "$tot")"
  openssl x509 -in "$certificaat" -noout -checkend 0 >/dev/null ||
    fout "het certificaat $certificaat is verlopen: het gold van $(datum "$van") tot $(datum "$tot")"
  # Compared in one form: an EC key may hold its point compressed where the certificate does not, so
  # an EC key's public half is given uncompressed; a key of another kind (RSA, Ed25519) has no such
  # form and its public half is given as it is. Each try reads the key anew: "$1" is its text, or ""
  # with -in FILE among the rest.
  publiek() {
    local tekst=$1
    shift
    { openssl pkey "$@" -pubout -ec_conv_form uncompressed <<<"$tekst" || openssl pkey "$@" -pubout <<<"$tekst"; } 2>/dev/null
  }
  publiek=$(publiek "" -in "$sleutel" -passin pass:) ||
    fout "de sleutel $sleutel is niet te lezen (geen sleutel in PEM, of een met een wachtwoord)"
  van_certificaat=$(openssl x509 -in "$certificaat" -noout -pubkey 2>/dev/null) &&
    [ "$(publiek "$van_certificaat" -pubin)" = "$publiek" ] ||
    fout "de sleutel $sleutel hoort niet bij het certificaat $certificaat"
  # The name a device asks the certificate for: its first name (a DNS name, one below a wildcard, or
  # an IP address), else its common name.
  namen=$(openssl x509 -in "$certificaat" -noout -ext subjectAltName 2>/dev/null | sed -n 2p | tr -d ' ')
  case "${namen%%,*}" in
    DNS:*) tls_naam=${namen%%,*} tls_naam=${tls_naam#DNS:} tls_naam=${tls_naam/#\*./klaar.} ;;
    IPAddress:*:*) tls_naam="[${namen%%,*}]" tls_naam=${tls_naam/IPAddress:/} ;;
    IPAddress:*) tls_naam=${namen%%,*} tls_naam=${tls_naam#IPAddress:} ;;
    *) tls_naam=$(openssl x509 -in "$certificaat" -noout -subject -nameopt multiline | sed -n 's/^ *commonName *= //p' | head -n 1) ;;
  esac
  # A device trusts the authorities in the file TORVEL_SYNC_CA names when the program starts with it
  # (that file alone), else the system's; it must get from the certificate to one of them through
  # what the certificate's file holds, which nginx serves whole. Checked here and by the ready probe
  # as a device checks, so "klaar" means a device connects.
  if [ -n "${TORVEL_SYNC_CA:-}" ]; then
    absoluut "$TORVEL_SYNC_CA" autoriteiten
    [ -r "$autoriteiten" ] && [ -f "$autoriteiten" ] || fout "TORVEL_SYNC_CA noemt $autoriteiten, en dat is geen leesbaar bestand"
    vertrouwd=(-CAfile "$autoriteiten" -no-CApath -no-CAstore) proef_ca=(--cacert "$autoriteiten")
    wie_vertrouwt="de autoriteiten in TORVEL_SYNC_CA ($autoriteiten)"
  else
    vertrouwd=() proef_ca=() wie_vertrouwt="de autoriteiten van het systeem"
  fi
  if ! keten=$(openssl verify "${vertrouwd[@]}" -untrusted "$certificaat" -purpose sslserver "$certificaat" 2>&1); then
    read -r _ code _ diepte _ reden < <(grep -m 1 '^error [0-9]* at [0-9]* depth' <<<"$keten") || true
    uitgever=$(openssl x509 -in "$certificaat" -noout -issuer -nameopt oneline,-esc_msb | sed 's/^issuer= *//')
    case "${code:-}:${diepte:-}" in
      2:0 | 20:0) fout "het certificaat $certificaat is uitgegeven door $uitgever, die niet in het bestand staat en niet bij $wie_vertrouwt, dus een apparaat weigert het; zet het tussencertificaat (de hele keten die de uitgever gaf) achter het certificaat in $certificaat" ;;
      2:* | 20:*) fout "de keten in $certificaat houdt op bij $(grep -m 1 -B 1 '^error [0-9]* at' <<<"$keten" | head -n 1), wiens uitgever niet in het bestand staat en niet bij $wie_vertrouwt, dus een apparaat weigert het certificaat; zet het certificaat van die uitgever erachter in $certificaat" ;;
      18:*) [ -n "${TORVEL_SYNC_CA:-}" ] ||
              fout "het certificaat $certificaat ondertekent zichzelf, en zo'n certificaat vertrouwt een apparaat alleen als het programma met TORVEL_SYNC_CA=$certificaat start; start dienst.sh daar ook mee"
            fout "het certificaat $certificaat ondertekent zichzelf en staat niet bij $wie_vertrouwt, dus een apparaat weigert het" ;;
      19:*) fout "de keten in $certificaat eindigt bij een autoriteit die niet bij $wie_vertrouwt staat, dus een apparaat weigert het certificaat; geef het programma en dienst.sh die autoriteit met TORVEL_SYNC_CA" ;;
      26:*) fout "het certificaat $certificaat is niet voor een server (zijn extendedKeyUsage noemt geen serverAuth), dus een apparaat weigert het" ;;
      *) fout "een apparaat dat $wie_vertrouwt vertrouwt, weigert het certificaat $certificaat (${reden:-$(head -n 1 <<<"$keten")})" ;;
    esac
  fi
fi

# Who runs what. As root each half gets a system user of its own, so neither can touch the other's
# files and no daemon that shares a common group (such as nogroup) reaches the socket.
als_root=""
[ "$(id -u)" -ne 0 ] || als_root=1
dienst_gebruiker=torvel-dienst rand_gebruiker=torvel-rand
# A lock's file is root's (or this user's) alone: no one else can open it, so no one else can hold it.
slotbestand() { (umask 077 && : >>"$1") && chmod 0600 "$1"; }

# The system users, each with a group of its own by the same name that no one else is in (whoever is
# reaches the service or its socket directly): one of another shape is named and left as it is;
# missing ones are made before any path is checked (a chown that a refusal below names needs them),
# by one script at a time, so two first starts at once make them once.
if [ -n "$als_root" ]; then
  slot=/run/torvel-dienst.sh.gebruikers
  [ ! -L "$slot" ] || fout "$slot is een link"
  slotbestand "$slot"
  exec 7>>"$slot"
  flock 7
  for g in "$dienst_gebruiker" "$rand_gebruiker"; do
    if id -u "$g" >/dev/null 2>&1; then
      groep=$(id -gn "$g" 2>/dev/null) || groep=$(id -g "$g")
      [ "$groep" = "$g" ] ||
        fout "de gebruiker $g bestaat al, maar met groep $groep in plaats van een groep $g van hem alleen; geef hem die (groupadd --system $g && usermod -g $g $g) of verwijder hem (userdel $g), dan maakt dit script hem"
      IFS=, read -ra leden <<<"$(getent group "$g" | cut -d: -f4)"
      mend=""
      for lid in "${leden[@]}"; do mend+="${mend:+ && }gpasswd -d $lid $g"; done
      [ -z "$mend" ] ||
        fout "de groep $g heeft ook ${leden[*]} als lid, en wie in die groep zit, komt bij de dienst of zijn socket; haal hen eruit ($mend)"
      gid=$(getent group "$g" | cut -d: -f3)
      ander=$(getent passwd | awk -F: -v gid="$gid" -v g="$g" '$4 == gid && $1 != g { print $1; exit }')
      [ -z "$ander" ] ||
        fout "de gebruiker $ander heeft de groep $g als hoofdgroep, en komt zo bij de dienst of zijn socket; geef hem een andere (usermod -g users $ander, of een groep van hemzelf)"
    elif getent group "$g" >/dev/null; then
      fout "de groep $g bestaat al, zonder gebruiker $g; maak die erbij (useradd --system -g $g --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin $g) of verwijder de groep (groupdel $g), dan maakt dit script beide"
    fi
  done
  for g in "$dienst_gebruiker" "$rand_gebruiker"; do
    id -u "$g" >/dev/null 2>&1 ||
      useradd --system --user-group --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$g" ||
      fout "de systeemgebruiker $g is niet te maken"
  done
  exec 7>&-
fi

# The file work as root is the service's own program's (torvel-dienst --voorbereiden): bash cannot
# hold a folder while it checks it, the program checks and makes each part by descriptor. It prints
# nginx's folder and the database's path (no links in them), each ended by a NUL, or the one sentence
# of its refusal. The program beside --programma, else this checkout's.
voorbereider=$(dirname "$programma")/torvel-dienst
[ -x "$voorbereider" ] || voorbereider=$hier/build/dienst/torvel-dienst
[ -x "$voorbereider" ] || fout "$voorbereider is geen programma (bouw eerst met scripts/bouw.sh)"
# As root that program runs as root: only one that no one but root can change, so no other user
# chooses what root runs (--programma itself runs as the service's user, and may be anyone's). Its
# path is looked at twice, each folder from / down and the last part: as given, where a link is
# taken only when it is root's (whoever can change a name on the way, or the link itself, chooses
# what it names), and resolved without links, where each part is root's, and writable by no one
# else, or a sticky folder of root's above (in which no one else can move or remove what is root's).
# An ACL that lets another write shows in the group's bits (its mask), so those bits cover it.
# Whoever could change a part would have to change the folder above it first, so nobody else can
# change what either path names between the look and the run, and it is the resolved path that
# runs. Prints that path, or on failure why not.
alleen_van_root() {
  local pad gegeven
  absoluut "$1" gegeven
  pad=$(realpath -e -- "$gegeven" 2>/dev/null) || { printf '%s is niet te vinden' "$gegeven"; return 1; }
  van_root_alleen "$gegeven" link && van_root_alleen "$pad" || return 1
  printf '%s' "$pad"
}
# Whether each part of the path $1 is root's and writable by no one else (or a sticky folder of
# root's above the last); with $2 a part may also be a link of root's. Prints why not.
van_root_alleen() {
  local deel="" delen=(/) standen uid gid modus soort wat i=0
  IFS=/ read -r -d '' -a standen < <(printf '%s' "${1#/}") || true
  for wat in "${standen[@]}"; do deel+=/$wat delen+=("$deel"); done
  # Owner, group, and the mode with its kind (a folder 040000, a file 0100000, a link 0120000), in
  # hexadecimal; a link is looked at itself, not followed.
  standen=$(stat --printf '%u %g %f\n' -- "${delen[@]}" 2>/dev/null) || { printf '%s is niet na te gaan' "$1"; return 1; }
  while read -r uid gid modus; do
    deel=${delen[i]} i=$((i + 1)) modus=$((16#$modus)) soort=$((8#40000))
    [ "$i" -lt "${#delen[@]}" ] || soort=$((8#100000))
    if [ "$uid" != 0 ]; then
      printf '%s is van gebruiker %s, die het kan veranderen' "$deel" "$(id -nu "$uid" 2>/dev/null || echo "$uid")"
      return 1
    elif [ -n "${2:-}" ] && (((modus & 8#170000) == 8#120000)); then
      continue
    elif (((modus & 8#170000) != soort)); then
      printf '%s veranderde terwijl dienst.sh het naging' "$deel"
      return 1
    elif (((modus & 8#022) && !(soort == 8#40000 && (modus & 8#1000)))); then
      if ((modus & 8#002)); then
        printf '%s is door iedereen te schrijven (modus %04o)' "$deel" "$((modus & 8#7777))"
      else
        wat=$(getent group "$gid" | cut -d: -f1)
        printf '%s is door groep %s te schrijven (modus %04o), of door wie een ACL het toestaat' "$deel" "${wat:-$gid}" "$((modus & 8#7777))"
      fi
      return 1
    fi
  done <<<"$standen"
  [ "$i" -eq "${#delen[@]}" ] || { printf '%s is niet na te gaan' "$1"; return 1; }
}
if [ -n "$als_root" ]; then
  eigen_programma=$hier/build/dienst/torvel-dienst
  if ! gekeurd=$(alleen_van_root "$voorbereider"); then
    waarom=$gekeurd
    # Else this checkout's own build, when that holds.
    if [ "$eigen_programma" = "$voorbereider" ]; then
      fout "als root voert dienst.sh alleen een torvel-dienst uit die niemand dan root kan veranderen, maar bij $voorbereider $waarom; bouw Torvel in een map die alleen root kan schrijven"
    elif [ ! -x "$eigen_programma" ]; then
      fout "als root voert dienst.sh alleen een torvel-dienst uit die niemand dan root kan veranderen, maar bij $voorbereider (naast --programma) $waarom, en deze checkout heeft geen $eigen_programma; bouw Torvel met scripts/bouw.sh in een map die alleen root kan schrijven"
    elif ! gekeurd=$(alleen_van_root "$eigen_programma"); then
      fout "als root voert dienst.sh alleen een torvel-dienst uit die niemand dan root kan veranderen, maar bij $voorbereider (naast --programma) $waarom, en bij $eigen_programma $gekeurd; bouw Torvel in een map die alleen root kan schrijven"
    fi
  fi
  voorbereider=$gekeurd
fi
# A torvel-dienst older than --voorbereiden prints its usage for it: named as such instead.
proef=$("$voorbereider" --voorbereiden </dev/null 2>&1 8>&- 9>&-) || true
[[ "$proef" != *"onbekend argument: --voorbereiden"* ]] ||
  fout "$voorbereider, die de mappen voorbereidt, is een oudere torvel-dienst die --voorbereiden niet kent; bouw hem opnieuw met scripts/bouw.sh, of geef een --programma uit een nieuwere bouw"
absoluut "$database" database
naam=${database##*/}
case "$naam" in "" | . | ..) fout "--database moet een bestand noemen: $database" ;; esac
eigen_map="" waar=()
if [ -n "$map" ]; then
  absoluut "$map" map
  waar=(--map "$map")
else
  absoluut "${TMPDIR:-/tmp}" tijdelijk
  waar=(--tijdelijk "$tijdelijk")
fi
gebruikers=()
[ -z "$als_root" ] || gebruikers=(--dienst "$dienst_gebruiker" --rand "$rand_gebruiker")
voorbereiden() {
  "$voorbereider" --voorbereiden --database "$database" "${waar[@]}" "${gebruikers[@]}" "$@" </dev/null 8>&- 9>&-
}
# Runs "$@" and reads its answer as it comes, so that a stop is heard at once: what it printed ended
# by a NUL (paths, every byte as it is) into `antwoord`, the rest (a refusal's sentence) into `uit`.
# Fails as "$@" did.
vraag() {
  local deel
  antwoord=()
  while IFS= read -r -d '' deel; do antwoord+=("$deel"); done < <("$@" 8>&- 9>&-)
  uit=${deel%$'\n'}
  wait "$!"
}

# A port something else holds would be answered by that other: say so instead of starting.
heeft_ipv6=""
grep -q '^00000000000000000000000000000001 ' /proc/net/if_inet6 2>/dev/null && heeft_ipv6=1
for gast in 127.0.0.1 ${heeft_ipv6:+::1}; do
  if (exec 3<>"/dev/tcp/$gast/$poort") 2>/dev/null; then
    echo "dienst.sh: op poort $poort luistert al iets anders" >&2
    exit 1
  fi
done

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

# nginx's folder (--map, or a new one of our own in TMPDIR) and the database's folder, checked and
# made. From here on nginx's folder and everything above it are root's alone, or sticky folders of
# root's in which it is root's: no one else can change what its path names.
if [ "${waar[0]}" = --tijdelijk ]; then
  # Stopped or killed outright, the script cannot remove the folder it makes in TMPDIR: a helper
  # that holds the other end of a pipe is handed the preparation's answer too (the folder first),
  # so it knows the folder also when the script ended before it read that answer; it hears of the
  # script's end, waits for the service's socket and nginx's pid file to go, and removes it. It is
  # in a session of its own, so a SIGKILL to the script's process group leaves it to do that.
  # shellcheck disable=SC2016
  exec 8> >(exec setsid bash -c '
    trap "" INT TERM HUP
    IFS= read -r -d "" weg || exit 0
    cat
    for ((i = 0; i < 100; i++)); do
      [ -e "$weg/dienst/dienst.sock" ] || [ -e "$weg/nginx.pid" ] || break
      sleep 0.1
    done
    rm -rf -- "$weg"' opruimer 9>&- >/dev/null 2>&1)
  exec 7>&8
  voorbereiden_gemeld() { voorbereiden "$@" 7>&- | tee -p /dev/fd/7; }
  vraag voorbereiden_gemeld || fout "${uit:-de mappen van de dienst zijn niet na te gaan}"
  exec 7>&-
else
  vraag voorbereiden || fout "${uit:-de mappen van de dienst zijn niet na te gaan}"
fi
[ "${#antwoord[@]}" = 2 ] && [ -z "$uit" ] ||
  fout "$voorbereider gaf geen antwoord dat dit script leest (twee paden, elk met een NUL erachter), dus de mappen van de dienst zijn niet na te gaan; bouw het opnieuw met scripts/bouw.sh"
map=${antwoord[0]} database=${antwoord[1]}
if [ "${waar[0]}" = --tijdelijk ]; then
  eigen_map=$map waar=(--map "$map" --eigen-map)
fi
socket="$map/dienst/dienst.sock"

# One script per folder: a second one would take the first one's socket and nginx. The lock goes
# with the script (its children do not inherit it). Its file is root's alone; one that another
# user's process holds was opened while it was not, and is replaced rather than trusted.
houders() {
  local patroon=$map/dienst.slot teken
  exec 9>&-
  # find reads the name as a pattern: each character that means something there is taken as itself.
  for teken in '\' '*' '?' '['; do patroon=${patroon//"$teken"/"\\$teken"}; done
  find /proc/[0-9]*/fd -lname "$patroon" -printf '%h\n' 2>/dev/null | cut -d/ -f3 | sort -un
}
exec 9>>"$map/dienst.slot"
if ! flock -n 9; then
  houder="" vreemd=""
  for pid in $(houders); do
    [ "$pid" != $$ ] || continue
    if [ -n "$als_root" ] && [ "$(stat -c %u "/proc/$pid" 2>/dev/null)" != 0 ]; then vreemd=$pid; else houder=${houder:-$pid}; fi
  done
  if [ -n "$vreemd" ] && [ -z "$houder" ]; then
    vraag voorbereiden --slot-vervangen || fout "${uit:-de mappen van de dienst zijn niet na te gaan}"
    exec 9>&- 9>>"$map/dienst.slot"
    flock -n 9 || fout "het slot $map/dienst.slot is ook na vervangen bezet; kies een andere --map"
  else
    fout "in $map draait al een scripts/dienst.sh${houder:+ (proces $houder houdt het slot $map/dienst.slot vast)}; kies een andere --map"
  fi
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
# it, as its run time shows; one that stood still for 30 s hangs. Seconds are the clock's, however
# long each look took on a busy machine; the run time is first looked at once the service runs.
looptijd() {
  local stat velden
  stat=$(<"/proc/$1/stat") 2>/dev/null || return 0
  read -ra velden <<<"${stat##*) }"
  echo $((velden[11] + velden[12]))
}
begin=$SECONDS gekeken=$SECONDS bezig=$SECONDS gezien="" gemeld=""
while ! [ -S "$socket" ]; do
  kill -0 "$dienst_pid" 2>/dev/null || fout "de dienst stopte bij het starten"
  sleep 0.1
  ((SECONDS - gekeken >= 1)) || continue
  gekeken=$SECONDS
  nu=$(looptijd "$dienst_pid")
  if [ -z "$gezien" ] || [ "$nu" != "$gezien" ]; then
    gezien=$nu bezig=$SECONDS
  fi
  ((SECONDS - bezig < 30)) ||
    fout "de dienst luisterde na $((SECONDS - begin)) s nog niet en werkte de laatste $((SECONDS - bezig)) s niet"
  if [ -z "$gemeld" ] && ((SECONDS - begin >= 10 && bezig == SECONDS)); then
    echo "dienst.sh: de dienst is na $((SECONDS - begin)) s nog bezig met starten; dienst.sh wacht zolang hij werkt" >&2
    gemeld=1
  fi
done
nginx_tekst "$socket" socket_tekst
doel="http://unix:$socket_tekst:"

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
if [ -n "$certificaat" ]; then
  luister="    listen $poort ssl;"
  [ -z "$heeft_ipv6" ] || luister+=$'\n'"    listen [::]:$poort ssl;"
  nginx_tekst "$certificaat" certificaat_tekst
  nginx_tekst "$sleutel" sleutel_tekst
  tls="    ssl_certificate \"$certificaat_tekst\";
    ssl_certificate_key \"$sleutel_tekst\";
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
# The template's own @NAMEN@ are filled in one pass: what a value holds (a path with an @ in it, say)
# is never looked at again. nginx's folder is the one the preparation checked, written as its paths
# are; the file is put in that folder by descriptor.
nginx_tekst "$map" map_tekst
declare -A waarden=([GEBRUIKER]=$gebruiker [WERKERS]=$werkers [DESCRIPTORS]=$descriptors [VERBINDINGEN]=$verbindingen
  [LUISTER]=$luister [TLS]=$tls [DIENST]="\"$doel\"" [MAP]=$map_tekst)
rest=$(<"$hier/dienst/nginx.conf.in") conf=""
while [[ "$rest" == *@* ]]; do
  conf+=${rest%%@*} rest=${rest#*@} plek=${rest%%@*}
  if [[ "$rest" == *@* && "$plek" =~ ^[A-Z]+$ && -v "waarden[$plek]" ]]; then
    conf+=${waarden[$plek]} rest=${rest#*@}
  else
    conf+=@
  fi
done
conf+=$rest
vraag "$voorbereider" --nginx-conf "${waar[@]}" <<<"$conf" || fout "${uit:-nginx.conf is niet te schrijven}"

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
# answers with 405 "alleen POST". Over TLS it is asked as a device asks, under the certificate's own
# name, trusting what a device trusts and checking the certificate (its chain, its dates, its name,
# what it may be used for).
adres="$schema://127.0.0.1:$poort/v1/sync" tls_proef=()
if [ -n "$certificaat" ]; then
  adres="https://$tls_naam:$poort/v1/sync"
  tls_proef=("${proef_ca[@]}" --connect-to "::127.0.0.1:$poort")
fi
status="" klaar=""
for ((i = 0; i < 100; i++)); do
  kill -0 "$nginx_pid" 2>/dev/null || break
  kill -0 "$dienst_pid" 2>/dev/null || break
  # The answer or curl's error, then the status on a line of its own.
  uit=$(curl -sS --noproxy '*' --max-time 5 "${tls_proef[@]}" -w '\n%{http_code}' "$adres" 2>&1 8>&- 9>&-) || true
  status=${uit##*$'\n'} uit=${uit%$'\n'*}
  if [ "$status" = 405 ] && [[ "$uit" == *"alleen POST"* ]]; then
    klaar=1
    break
  fi
  status=$(grep -m 1 '^curl: ' <<<"$uit") || status="status $status"
  sleep 0.1
done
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
