#include "dienst/voorbereiden.h"

#include <dirent.h>
#include <fcntl.h>
#include <fmt/core.h>
#include <grp.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <deque>
#include <exception>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace torvel::dienst {
namespace voorbereiding {

// A refusal: the one sentence the script passes on.
struct Weigering {
  std::string zin;
};

class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& ander) noexcept : fd_(std::exchange(ander.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& ander) noexcept {
    if (this != &ander) {
      sluit();
      fd_ = std::exchange(ander.fd_, -1);
    }
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { sluit(); }
  int fd() const { return fd_; }
  int los() { return std::exchange(fd_, -1); }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  void sluit() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd_ = -1;
};

// Who a folder's rights are weighed for: the service's user, or nginx's workers.
struct Wie {
  uid_t uid = 0;
  std::vector<gid_t> groepen;
};

std::string naam_van(uid_t uid) {
  const passwd* p = getpwuid(uid);
  return p ? std::string(p->pw_name) : std::to_string(uid);
}

// Whether `wie` has all of `bits` (1 through, 2 write, 4 read) on what `st` describes, by its mode.
bool mag(const struct stat& st, const Wie& wie, mode_t bits) {
  if (st.st_uid == wie.uid) return ((st.st_mode >> 6) & bits) == bits;
  if (std::find(wie.groepen.begin(), wie.groepen.end(), st.st_gid) != wie.groepen.end()) return ((st.st_mode >> 3) & bits) == bits;
  return (st.st_mode & bits) == bits;
}

// Why an errno stopped making or writing something, in the words a refusal uses.
std::string waarom(int fout) {
  switch (fout) {
    case EEXIST: return "er verscheen iets anders terwijl dienst.sh het maakte";
    case EROFS: return "de schijf kan alleen gelezen worden";
    case ENOSPC: return "de schijf is vol";
    case EACCES:
    case EPERM: return "dat mag niet";
    case ENAMETOOLONG: return fmt::format("een naam erin is langer dan de {} bytes die een naam in een map mag hebben", NAME_MAX);
    default: return fmt::format("foutcode {}", fout);
  }
}

// A path as a refusal shows it on its one line: a line end in it as \n.
std::string zichtbaar(std::string pad) {
  for (size_t p = 0; (p = pad.find('\n', p)) != std::string::npos; p += 2) pad.replace(p, 1, "\\n");
  return pad;
}

std::string verbind(const std::string& map, const std::string& deel) { return map == "/" ? "/" + deel : map + "/" + deel; }

std::deque<std::string> delen_van(std::string_view pad) {
  std::deque<std::string> delen;
  while (!pad.empty()) {
    const auto schuine = pad.find('/');
    const std::string_view deel = pad.substr(0, schuine);
    if (!deel.empty()) delen.emplace_back(deel);
    if (schuine == std::string_view::npos) break;
    pad.remove_prefix(schuine + 1);
  }
  return delen;
}

// A folder on the way, opened without following it; what it is, from that descriptor.
struct Deel {
  Descriptor fd;
  struct stat st {};
  std::string pad;
};

// What a walk found: the folders from / to the last one that is there, the parts after it still
// missing, or, at the first part that fails, where and why (and whether it was the last).
struct Weg {
  std::vector<Deel> mappen;
  std::vector<std::string> ontbreekt;
  std::string fout_pad, fout_reden;
  bool fout_laatste = false;

  bool gelukt() const { return fout_reden.empty(); }
  std::string pad() const {
    std::string p = mappen.back().pad;
    for (const auto& deel : ontbreekt) p = verbind(p, deel);
    return p;
  }
};

struct Regels {
  uid_t ik = 0;
  std::optional<uid_t> laatste_ook;  // who else may own the last folder
  bool open_laatste = false;         // the last may be a sticky folder of root's, to make a new one in
};

// Whether a folder may lie on the way: root's (or, run as an ordinary user, one's own) and nobody
// else can write it, for whoever can write a folder can put something there that root would take.
// A folder of root's that others may write but not take from (sticky, as /tmp) only above the last:
// what lies in it is then taken only when it is root's, which no one else can move or remove.
std::string oordeel(const struct stat& st, bool laatste, const Regels& r) {
  if (!S_ISDIR(st.st_mode)) return "is geen map";
  if (st.st_uid != 0 && st.st_uid != r.ik && !(laatste && r.laatste_ook && st.st_uid == *r.laatste_ook)) {
    return fmt::format("is van gebruiker {}, niet van root", naam_van(st.st_uid));
  }
  const mode_t modus = st.st_mode & 07777;
  if ((modus & 022) != 0 && ((laatste && !r.open_laatste) || st.st_uid != 0 || (modus & S_ISVTX) == 0)) {
    return fmt::format("is door anderen te schrijven (modus {:04o})", modus);
  }
  return "";
}

// Walks the absolute path `pad` from / as the kernel would, opening each part once without
// following it and judging it by that descriptor: a link is followed only when it is root's (or
// one's own), a folder taken only as `oordeel` allows.
Weg loop_na(const std::string& pad, const Regels& r) {
  Weg w;
  std::deque<std::string> rest = delen_van(pad);
  const auto laatste_nu = [&] { return std::all_of(rest.begin(), rest.end(), [](const std::string& d) { return d == "."; }); };
  const auto faal = [&](std::string waar, std::string reden, bool laatste) {
    w.fout_pad = std::move(waar);
    w.fout_reden = std::move(reden);
    w.fout_laatste = laatste;
  };
  Deel wortel;
  wortel.fd = Descriptor(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  wortel.pad = "/";
  if (!wortel.fd || fstat(wortel.fd.fd(), &wortel.st) != 0) {
    faal("/", "is niet na te gaan", laatste_nu());
    return w;
  }
  {
    std::string reden = oordeel(wortel.st, laatste_nu(), r);
    w.mappen.push_back(std::move(wortel));
    if (!reden.empty()) {
      faal("/", std::move(reden), laatste_nu());
      return w;
    }
  }
  bool terug = false;
  int links = 0;
  while (!rest.empty()) {
    std::string deel = std::move(rest.front());
    rest.pop_front();
    if (deel == ".") continue;
    if (!w.ontbreekt.empty()) {
      if (deel == "..") {
        faal(pad, "heeft .. na een deel dat er nog niet is", false);
        return w;
      }
      w.ontbreekt.push_back(std::move(deel));
      continue;
    }
    if (deel == "..") {
      if (w.mappen.size() > 1) w.mappen.pop_back();
      terug = true;
      continue;
    }
    const Deel& boven = w.mappen.back();
    std::string hier = verbind(boven.pad, deel);
    Descriptor fd(::openat(boven.fd.fd(), deel.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!fd && errno == ENOENT) {
      w.ontbreekt.push_back(std::move(deel));
      continue;
    }
    if (!fd || fstat(fd.fd(), &st) != 0) {
      faal(std::move(hier), fmt::format("is niet na te gaan ({})", waarom(errno)), laatste_nu());
      return w;
    }
    if (S_ISLNK(st.st_mode)) {
      if (st.st_uid != 0 && st.st_uid != r.ik) {
        faal(std::move(hier), fmt::format("is een link van gebruiker {}, en dienst.sh volgt alleen links van root", naam_van(st.st_uid)), false);
        return w;
      }
      if (++links > 40) {
        faal(pad, "heeft te veel links", false);
        return w;
      }
      std::array<char, PATH_MAX> doel{};
      const ssize_t n = readlinkat(fd.fd(), "", doel.data(), doel.size());
      if (n <= 0 || static_cast<size_t>(n) >= doel.size()) {
        faal(std::move(hier), "is een link die niet te lezen is", false);
        return w;
      }
      const std::string_view tekst(doel.data(), static_cast<size_t>(n));
      if (tekst.front() == '/') w.mappen.erase(w.mappen.begin() + 1, w.mappen.end());
      auto extra = delen_van(tekst);
      rest.insert(rest.begin(), extra.begin(), extra.end());
      continue;
    }
    const bool laatste = laatste_nu();
    std::string reden = oordeel(st, laatste, r);
    w.mappen.push_back(Deel{std::move(fd), st, hier});
    terug = false;
    if (!reden.empty()) {
      faal(std::move(hier), std::move(reden), laatste);
      return w;
    }
  }
  if (terug && w.ontbreekt.empty()) {
    std::string reden = oordeel(w.mappen.back().st, true, r);
    if (!reden.empty()) faal(w.mappen.back().pad, std::move(reden), true);
  }
  return w;
}

// Makes the missing parts of `w`, each where root's own exclusive create succeeded (a folder
// above is root's and writable by no one else, or sticky, where no one else can take root's away).
void maak(Weg& w, mode_t tussen, mode_t laatste, const std::string& wat) {
  for (size_t i = 0; i < w.ontbreekt.size(); i++) {
    const std::string& deel = w.ontbreekt[i];
    const int boven = w.mappen.back().fd.fd();
    std::string hier = verbind(w.mappen.back().pad, deel);
    if (mkdirat(boven, deel.c_str(), i + 1 == w.ontbreekt.size() ? laatste : tussen) != 0) {
      throw Weigering{fmt::format("{} is niet te maken ({}); {}", hier, waarom(errno), wat)};
    }
    Deel nieuw;
    nieuw.fd = Descriptor(::openat(boven, deel.c_str(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
    nieuw.pad = hier;
    if (!nieuw.fd || fstat(nieuw.fd.fd(), &nieuw.st) != 0 || nieuw.st.st_uid != geteuid()) {
      throw Weigering{fmt::format("{} was weg of een ander zodra dienst.sh hem had gemaakt; {}", hier, wat)};
    }
    w.mappen.push_back(std::move(nieuw));
  }
  w.ontbreekt.clear();
}

// A descriptor to read or change a folder that an O_PATH descriptor names ("." is no link).
Descriptor open_map(const Deel& d) { return Descriptor(::openat(d.fd.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)); }

std::string soort(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return "een map";
  if (S_ISREG(st.st_mode)) return "een bestand";
  if (S_ISLNK(st.st_mode)) return "een link";
  if (S_ISFIFO(st.st_mode)) return "een pijp";
  if (S_ISSOCK(st.st_mode)) return "een socket";
  return "een apparaat";
}

struct Aanvraag {
  bool conf = false;  // --nginx-conf
  std::string database, map, tijdelijk, dienst, rand;
  bool slot_vervangen = false, eigen_map = false;
};

struct Start {
  Aanvraag o;
  uid_t ik = geteuid();
  bool als_root = ik == 0;
  Wie dienst, rand;
  std::string wie;     // " (gebruiker torvel-dienst)" as root
  std::string anders;  // what to choose instead of a --map that is refused
  std::string naam;    // the database's file name
};

Wie wie_van(const std::string& naam, bool met_rand, const std::string& rand) {
  const passwd* p = getpwnam(naam.c_str());
  if (!p) throw Weigering{fmt::format("de gebruiker {} bestaat niet", naam)};
  Wie w{p->pw_uid, {p->pw_gid}};
  if (met_rand) {
    // The service runs with nginx's group beside its own, for the socket.
    const passwd* r = getpwnam(rand.c_str());
    if (r) w.groepen.push_back(r->pw_gid);
  } else {
    int n = 32;
    std::vector<gid_t> groepen(static_cast<size_t>(n));
    while (getgrouplist(naam.c_str(), p->pw_gid, groepen.data(), &n) < 0) groepen.resize(static_cast<size_t>(n));
    groepen.resize(static_cast<size_t>(n));
    w.groepen = std::move(groepen);
  }
  return w;
}

// Folders of the system's own layout that many programs share, such as /var/opt or /usr/local/src:
// one holds nothing of a database's, empty as it may be.
bool van_het_systeem(const std::string& pad) {
  static constexpr std::array<std::string_view, 34> gedeeld{
      "/usr/bin",         "/usr/games",      "/usr/include",     "/usr/lib",       "/usr/lib32",      "/usr/lib64",     "/usr/libexec",
      "/usr/libx32",      "/usr/local",      "/usr/sbin",        "/usr/share",     "/usr/src",        "/usr/local/bin", "/usr/local/etc",
      "/usr/local/games", "/usr/local/include", "/usr/local/lib", "/usr/local/man", "/usr/local/sbin", "/usr/local/share", "/usr/local/src",
      "/var/backups",     "/var/cache",      "/var/crash",       "/var/games",     "/var/lib",        "/var/local",     "/var/lock",
      "/var/log",         "/var/mail",       "/var/opt",         "/var/spool",     "/var/tmp",        "/var/www"};
  return std::find(gedeeld.begin(), gedeeld.end(), pad) != gedeeld.end();
}

// What mends a database folder the service cannot use: where the folder is its own (root's or the
// service's, it holds the database's files alone, nobody else could have put anything there, and it
// is no home, top folder, mount point or shared folder of the system's) the right chown, else a
// folder of its own for the database, beside it where the service can go and no one else can write,
// or in /var/lib.
std::string advies(const Weg& w, const Start& s) {
  const Deel& d = w.mappen.back();
  const mode_t modus = d.st.st_mode & 07777;
  const bool open = (modus & 022) != 0;
  // A folder another user owns is theirs, whatever it holds now; one of the system's own is shared.
  bool eigen = S_ISDIR(d.st.st_mode) && w.mappen.size() >= 3 && !open && d.st.st_dev == w.mappen[w.mappen.size() - 2].st.st_dev &&
               (d.st.st_uid == 0 || d.st.st_uid == s.dienst.uid) && !van_het_systeem(d.pad);
  setpwent();
  while (const passwd* p = getpwent()) {
    if (p->pw_dir == d.pad) eigen = false;
  }
  endpwent();
  bool van_een_ander = false;
  if (eigen) {
    Descriptor fd = open_map(d);
    DIR* lijst = fd ? fdopendir(fd.fd()) : nullptr;
    if (lijst) {
      fd.los();  // the listing holds it now
      const std::array<std::string, 4> bekend{s.naam, s.naam + "-wal", s.naam + "-shm", s.naam + "-journal"};
      while (const dirent* e = readdir(lijst)) {
        const std::string naam = e->d_name;
        if (naam == "." || naam == "..") continue;
        struct stat st {};
        if (std::find(bekend.begin(), bekend.end(), naam) == bekend.end() || fstatat(dirfd(lijst), naam.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode) || (st.st_uid != 0 && st.st_uid != s.dienst.uid)) {
          eigen = false;
        } else if (st.st_uid != s.dienst.uid) {
          van_een_ander = true;
        }
      }
      closedir(lijst);
      // Root's files in a folder the service owns may be what it laid there: never handed over.
      if (van_een_ander && d.st.st_uid != 0) eigen = false;
    } else {
      eigen = false;
    }
  }
  if (!eigen) {
    std::string boven = "/var/lib";
    const bool doorloopbaar = std::all_of(w.mappen.begin(), w.mappen.end(), [](const Deel& m) { return (m.st.st_mode & 1) != 0; });
    // Beside it only where no one else can write: in a sticky folder (/tmp, /var/tmp) anyone could
    // take the name first, and what is there may be cleared.
    if (S_ISDIR(d.st.st_mode) && d.st.st_uid == 0 && !open && doorloopbaar) boven = d.pad == "/" ? "" : d.pad;
    return fmt::format("geef de database een map van zichzelf, zoals --database {}/torvel/{} (die maakt dit script)", boven, s.naam);
  }
  if (!s.als_root) return "kies een map die van jou alleen is";
  std::string stappen;
  if (d.st.st_uid != s.dienst.uid || van_een_ander) stappen = fmt::format("chown {}{}: {}", van_een_ander ? "-R " : "", s.o.dienst, d.pad);
  if ((modus & 0700) != 0700 || (modus & 077) != 0) stappen += fmt::format("{}chmod 700 {}", stappen.empty() ? "" : " && ", d.pad);
  if (stappen.empty()) stappen = fmt::format("chown {}: {} && chmod 700 {}", s.o.dienst, d.pad, d.pad);
  return fmt::format("maak hem van de dienst ({})", stappen);
}

// The database's folder and what the service left there: it must reach and write the folder, and
// each of its files there is a file of its own, never a link or another's (the service can write
// that folder, so root opens, follows and hands over nothing in it).
Weg database_nagaan(const Start& s) {
  const std::string& database = s.o.database;
  const std::string map = database.substr(0, database.rfind('/'));
  Weg w = loop_na(map.empty() ? "/" : map, Regels{s.ik, s.dienst.uid, false});
  if (!w.gelukt()) {
    if (w.fout_laatste) {
      // In a sticky folder of root's the others cannot move what is not theirs, but can take its names first.
      const struct stat& st = w.mappen.back().st;
      const bool plak = S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0 && st.st_uid == 0;
      throw Weigering{fmt::format("{}, de map van de database, {}: wie daar kan schrijven, kan {}; {}", w.fout_pad, w.fout_reden,
                                  plak ? "de namen van de database en van zijn -wal en -shm eerder nemen" : "de database weghalen of verleggen",
                                  advies(w, s))};
    }
    throw Weigering{fmt::format(
        "{}, op de weg naar de database, {}: wie daar kan schrijven, kan de map van de database verleggen; kies een plek voor de database waar "
        "alleen root boven staat, zoals /var/lib/torvel/{}",
        w.fout_pad, w.fout_reden, s.naam)};
  }
  {
    Descriptor fd = open_map(w.mappen.back());
    struct statvfs vfs {};
    if (fd && fstatvfs(fd.fd(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY) != 0) {
      throw Weigering{fmt::format("{} staat op een schijf die alleen gelezen kan worden; de database moet elders", w.mappen.back().pad)};
    }
  }
  const bool er = w.ontbreekt.empty();
  for (size_t i = 0; i + (er ? 1 : 0) < w.mappen.size(); i++) {
    if (!mag(w.mappen[i].st, s.dienst, 1)) {
      throw Weigering{fmt::format("de dienst{} kan niet door {}, op de weg naar de database; kies een plek voor de database die hij bereikt{}", s.wie,
                                  w.mappen[i].pad, s.als_root ? fmt::format(", zoals /var/lib/torvel/{}", s.naam) : "")};
    }
  }
  if (!er) return w;
  const Deel& d = w.mappen.back();
  if (!mag(d.st, s.dienst, 3)) {
    throw Weigering{fmt::format("de dienst{} kan niet schrijven in {}, de map van de database; {}", s.wie, d.pad, advies(w, s))};
  }
  for (const std::string& naam : {s.naam, s.naam + "-wal", s.naam + "-shm"}) {
    const std::string pad = verbind(d.pad, naam);
    struct stat st {};
    if (fstatat(d.fd.fd(), naam.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;
      throw Weigering{fmt::format("{} is niet na te gaan ({})", pad, waarom(errno))};
    }
    if (S_ISLNK(st.st_mode)) {
      throw Weigering{fmt::format(
          "{} is een link, en in de map van de database, die de dienst kan schrijven, volgt dienst.sh geen link; haal hem weg (rm {}) of kies een "
          "database in een nieuwe map",
          pad, pad)};
    }
    if (!S_ISREG(st.st_mode) || st.st_uid != s.dienst.uid) {
      throw Weigering{fmt::format(
          "{} is {} van gebruiker {} en niet een bestand van de dienst{}, en in de map van de database, die de dienst kan schrijven, geeft "
          "dienst.sh niets over; kies een database in een nieuwe map, of zet het daar zelf neer als de dienst",
          pad, soort(st), naam_van(st.st_uid), s.wie)};
    }
  }
  return w;
}

// nginx reads a path between double quotes as it is (scripts/dienst.sh escapes a quote and a
// backslash there), but a $ in it as a variable, and a line end cannot be written there.
void map_pad_nagaan(const std::string& map) {
  if (map.find_first_of("$\n") != std::string::npos) {
    throw Weigering{fmt::format("in een pad leest nginx een $ als variabele, en een regeleinde kan er niet in; kies een pad zonder: {}", zichtbaar(map))};
  }
  // nginx reads the socket's address as unix:PATH: up to the first colon.
  if (map.find(':') != std::string::npos) throw Weigering{fmt::format("nginx leest een pad met een dubbele punt als iets anders: {}", map)};
  if ((map + "/dienst/dienst.sock").size() >= 100) throw Weigering{fmt::format("het pad van de map is te lang voor een Unix-socket: {}", map)};
}

// What a map already holds must be what an earlier run left: root's, and no link; the socket's
// folder may be the service's. Returns whether the lock file is to be replaced: one that is not
// root's alone may be held open by whoever could open it once, and is not trusted.
bool inhoud_nagaan(const Deel& map, const Start& s) {
  bool slot_vervangen = s.o.slot_vervangen;
  for (const std::string naam : {"dienst.slot", "nginx.conf", "dienst", "tijdelijk"}) {
    const std::string pad = verbind(map.pad, naam);
    struct stat st {};
    if (fstatat(map.fd.fd(), naam.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;
      throw Weigering{fmt::format("{} is niet na te gaan ({}); {}", pad, waarom(errno), s.anders)};
    }
    if (S_ISLNK(st.st_mode)) throw Weigering{fmt::format("{} is een link; dienst.sh schrijft daar niet door (verwijder hem, of {})", pad, s.anders)};
    bool goed = false;
    if (naam == "dienst") {
      goed = S_ISDIR(st.st_mode) && (st.st_uid == s.ik || st.st_uid == s.dienst.uid);
    } else if (naam == "tijdelijk") {
      goed = S_ISDIR(st.st_mode) && st.st_uid == s.ik;
    } else if (naam == "dienst.slot" && S_ISREG(st.st_mode)) {
      if (st.st_uid != s.ik || (st.st_mode & 07777) != 0600) slot_vervangen = true;
      continue;
    } else {
      goed = S_ISREG(st.st_mode) && st.st_uid == s.ik;
    }
    if (!goed) {
      throw Weigering{fmt::format("{} is niet wat dienst.sh daar maakt ({} van {}); verwijder het (rm -r {}), of {}", pad, soort(st),
                                  naam_van(st.st_uid), pad, s.anders)};
    }
    if ((st.st_mode & 022) != 0) {
      throw Weigering{
          fmt::format("{} is door anderen te schrijven (modus {:04o}); verwijder het (rm -r {}), of {}", pad, st.st_mode & 07777, pad, s.anders)};
    }
  }
  return slot_vervangen;
}

// A file of root's alone in the map (only root writes there): made anew under a name of its own,
// then put in place in one step.
void zet_neer(const Deel& map, const std::string& naam, mode_t modus, const std::string& inhoud) {
  const std::string nieuw = fmt::format(".{}.{}", naam, getpid());
  unlinkat(map.fd.fd(), nieuw.c_str(), 0);
  Descriptor fd(::openat(map.fd.fd(), nieuw.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, modus));
  if (!fd) throw Weigering{fmt::format("{} is niet te schrijven ({})", verbind(map.pad, naam), waarom(errno))};
  for (size_t gedaan = 0; gedaan < inhoud.size();) {
    const ssize_t n = ::write(fd.fd(), inhoud.data() + gedaan, inhoud.size() - gedaan);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int fout = errno;
      unlinkat(map.fd.fd(), nieuw.c_str(), 0);
      throw Weigering{fmt::format("{} is niet te schrijven ({})", verbind(map.pad, naam), waarom(fout))};
    }
    gedaan += static_cast<size_t>(n);
  }
  if (renameat(map.fd.fd(), nieuw.c_str(), map.fd.fd(), naam.c_str()) != 0) {
    const int fout = errno;
    unlinkat(map.fd.fd(), nieuw.c_str(), 0);
    throw Weigering{fmt::format("{} is niet te schrijven ({})", verbind(map.pad, naam), waarom(fout))};
  }
}

// A folder in the map: made when missing, then opened without following it.
Descriptor submap(const Deel& map, const std::string& naam, mode_t modus) {
  if (mkdirat(map.fd.fd(), naam.c_str(), modus) != 0 && errno != EEXIST) {
    throw Weigering{fmt::format("{} is niet te maken ({})", verbind(map.pad, naam), waarom(errno))};
  }
  Descriptor fd(::openat(map.fd.fd(), naam.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) throw Weigering{fmt::format("{} is geen map van dienst.sh", verbind(map.pad, naam))};
  return fd;
}

Weg map_nagaan(const Start& s) {
  const std::string uitleg = "wie daar kan schrijven, kan root laten schrijven waar hij wil";
  if (!s.o.map.empty()) {
    Weg w = loop_na(s.o.map, Regels{s.ik});
    if (!w.gelukt()) throw Weigering{fmt::format("{}{} {}: {}; {}", w.fout_pad, w.fout_laatste ? " (--map)" : "", w.fout_reden, uitleg, s.anders)};
    return w;
  }
  Weg w = loop_na(s.o.tijdelijk, Regels{s.ik, std::nullopt, true});
  const std::string anders = fmt::format("kies een TMPDIR die alleen {} schrijven (of een als /tmp), of geef een --map", s.als_root ? "root kan" : "jij kunt");
  if (!w.gelukt()) throw Weigering{fmt::format("{}{} {}: {}; {}", w.fout_pad, w.fout_laatste ? " (TMPDIR)" : "", w.fout_reden, uitleg, anders)};
  if (!w.ontbreekt.empty()) throw Weigering{fmt::format("{} (TMPDIR) bestaat niet; {}", w.pad(), anders)};
  return w;
}

// A name longer than a folder can hold is refused by what it is, before anything is made.
void namen_nagaan(const Aanvraag& o) {
  for (const auto& [wat, pad] : {std::pair{"--database", &o.database}, {"--map", &o.map}, {"TMPDIR", &o.tijdelijk}}) {
    for (const std::string& deel : delen_van(*pad)) {
      if (deel.size() > NAME_MAX) {
        throw Weigering{fmt::format("{} heeft een deel van {} bytes, en een naam in een map mag hoogstens {} bytes lang zijn; kies een kortere: {}", wat,
                                    deel.size(), NAME_MAX, *pad)};
      }
    }
  }
}

// What this run made, taken away again when a refusal ends it after all (its destructor runs as the
// refusal unwinds): the folders it made in a walk, newest first, each after the names in `inhoud`
// that this run put in the last of them. Only root wrote in them, so they hold nothing else.
class Ongedaan {
 public:
  explicit Ongedaan(const Weg& w, std::vector<std::string> inhoud = {}) : w_(w), voor_(w.mappen.size()), inhoud_(std::move(inhoud)) {}
  Ongedaan(const Ongedaan&) = delete;
  Ongedaan& operator=(const Ongedaan&) = delete;
  ~Ongedaan() {
    if (std::uncaught_exceptions() <= uitzonderingen_) return;
    for (size_t i = w_.mappen.size(); i > voor_ && i >= 2; i--) {
      const Deel& d = w_.mappen[i - 1];
      if (i == w_.mappen.size()) {
        for (const std::string& naam : inhoud_) {
          if (unlinkat(d.fd.fd(), naam.c_str(), 0) != 0) unlinkat(d.fd.fd(), naam.c_str(), AT_REMOVEDIR);
        }
      }
      unlinkat(w_.mappen[i - 2].fd.fd(), d.pad.substr(d.pad.rfind('/') + 1).c_str(), AT_REMOVEDIR);
    }
  }

 private:
  const Weg& w_;
  size_t voor_;
  std::vector<std::string> inhoud_;
  int uitzonderingen_ = std::uncaught_exceptions();
};

int voer_uit(const Aanvraag& o, std::FILE* invoer, std::FILE* uit) {
  Start s{o};
  namen_nagaan(o);
  umask(0);
  if (s.als_root && !o.conf) {
    s.dienst = wie_van(o.dienst, true, o.rand);
    s.rand = wie_van(o.rand, false, o.rand);
    s.wie = fmt::format(" (gebruiker {})", o.dienst);
  } else if (!s.als_root) {
    s.dienst.uid = s.ik;
    const int n = getgroups(0, nullptr);
    s.dienst.groepen.resize(static_cast<size_t>(std::max(n, 0)));
    if (n > 0) getgroups(n, s.dienst.groepen.data());
    s.dienst.groepen.push_back(getegid());
  }
  s.anders = fmt::format("kies een --map die alleen {} schrijven (een nieuwe maakt dit script){}", s.als_root ? "root kan" : "jij kunt",
                         o.eigen_map ? "" : ", of laat --map weg");
  s.naam = o.database.substr(o.database.rfind('/') + 1);

  if (o.conf) {
    Weg m = map_nagaan(s);
    if (!m.ontbreekt.empty()) throw Weigering{fmt::format("de map {} is er niet meer", m.pad())};
    std::string tekst;
    std::array<char, 65536> blok{};
    for (size_t n; (n = std::fread(blok.data(), 1, blok.size(), invoer)) > 0;) tekst.append(blok.data(), n);
    zet_neer(m.mappen.back(), "nginx.conf", 0644, tekst);
    return 0;
  }

  // Every check before anything is made.
  Weg db = database_nagaan(s);
  Weg m = map_nagaan(s);
  const bool nieuw = o.map.empty();
  map_pad_nagaan(nieuw ? verbind(m.pad(), "torvel-dienst.XXXXXX") : m.pad());
  bool slot_vervangen = o.slot_vervangen;
  if (!nieuw && m.ontbreekt.empty()) slot_vervangen = inhoud_nagaan(m.mappen.back(), s);
  if (s.als_root) {
    for (const Deel& d : m.mappen) {
      if (!mag(d.st, s.rand, 1)) {
        throw Weigering{fmt::format("de werkers van nginx (gebruiker {}) kunnen niet in {}: ze kunnen niet door {}; kies een --map waar iedereen door kan{}",
                                    o.rand, nieuw ? "een nieuwe map in TMPDIR" : m.pad(), d.pad, nieuw ? "" : ", of laat --map weg")};
      }
    }
  }

  // nginx's folder: the one named, made where missing, or a new one of its own.
  const Ongedaan map_gemaakt(m, {"dienst.slot", "dienst", "tijdelijk"});
  const Ongedaan db_gemaakt(db);
  const mode_t modus = s.als_root || !nieuw ? 0711 : 0700;
  if (nieuw) {
    std::random_device bron;
    const char* tekens = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int poging = 0;; poging++) {
      std::string naam = "torvel-dienst.";
      for (int i = 0; i < 6; i++) naam += tekens[bron() % 62];
      m.ontbreekt = {naam};
      try {
        maak(m, modus, modus, "kies een --map");
        break;
      } catch (const Weigering&) {
        if (poging == 100) throw;
        m.ontbreekt.clear();
      }
    }
  } else {
    maak(m, 0755, modus, s.anders);
  }
  const Deel& map = m.mappen.back();
  // One script per folder: the lock's file is root's alone, so no one else can open it to hold it.
  if (slot_vervangen) {
    zet_neer(map, "dienst.slot", 0600, "");
  } else {
    Descriptor slot(::openat(map.fd.fd(), "dienst.slot", O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!slot && errno != EEXIST) throw Weigering{fmt::format("{} is niet te maken ({})", verbind(map.pad, "dienst.slot"), waarom(errno))};
  }
  // The socket's folder for the service (nginx's workers may only enter it); the temporary files'
  // root's, where nginx's master makes one for its workers per kind.
  {
    Descriptor d = submap(map, "dienst", 0750);
    if (s.als_root) {
      const passwd* r = getpwnam(o.rand.c_str());
      if (!r || fchown(d.fd(), s.dienst.uid, r->pw_gid) != 0 || fchmod(d.fd(), 0750) != 0) {
        throw Weigering{fmt::format("{} is niet aan de dienst te geven", verbind(map.pad, "dienst"))};
      }
    }
    submap(map, "tijdelijk", 0755);
  }

  // The database's folder, the service's own.
  if (!db.ontbreekt.empty()) {
    maak(db, 0755, 0700, "kies een andere plek voor de database");
    if (s.als_root && fchownat(db.mappen.back().fd.fd(), "", s.dienst.uid, s.dienst.groepen.front(), AT_EMPTY_PATH) != 0) {
      throw Weigering{fmt::format("de map van de database, {}, is niet aan de dienst te geven", db.mappen.back().pad)};
    }
  }
  // Each ended by a NUL, so the script takes them exactly as they are, whatever bytes they hold.
  for (const std::string& pad : {map.pad, verbind(db.pad(), s.naam)}) std::fwrite(pad.c_str(), 1, pad.size() + 1, uit);
  return 0;
}

}  // namespace voorbereiding

int voorbereiden(std::span<const std::string_view> args, std::FILE* invoer, std::FILE* uit) {
  using namespace voorbereiding;
  Aanvraag o;
  for (size_t i = 0; i < args.size(); i++) {
    const std::string_view a = args[i];
    const auto waarde = [&]() -> std::string {
      if (i + 1 >= args.size()) throw Weigering{fmt::format("{} zonder waarde", a)};
      return std::string(args[++i]);
    };
    try {
      if (a == "--voorbereiden") continue;
      if (a == "--nginx-conf") o.conf = true;
      else if (a == "--slot-vervangen") o.slot_vervangen = true;
      else if (a == "--eigen-map") o.eigen_map = true;
      else if (a == "--database") o.database = waarde();
      else if (a == "--map") o.map = waarde();
      else if (a == "--tijdelijk") o.tijdelijk = waarde();
      else if (a == "--dienst") o.dienst = waarde();
      else if (a == "--rand") o.rand = waarde();
      else throw Weigering{fmt::format("onbekend argument: {}", a)};
    } catch (const Weigering& w) {
      fmt::print(uit, "{}\n", w.zin);
      return 2;
    }
  }
  try {
    const auto absoluut = [](const std::string& p) { return !p.empty() && p.front() == '/'; };
    if (!o.conf && (!absoluut(o.database) || o.database.back() == '/' || o.database.find('\n') != std::string::npos)) {
      throw Weigering{fmt::format("--database moet een bestand met een absoluut pad noemen, zonder regeleinde: {}", zichtbaar(o.database))};
    }
    if (o.map.empty() == o.tijdelijk.empty() || !absoluut(o.map.empty() ? o.tijdelijk : o.map)) {
      throw Weigering{"geef een absoluut pad met --map of met --tijdelijk"};
    }
    if (geteuid() == 0 && !o.conf && (o.dienst.empty() || o.rand.empty())) throw Weigering{"als root horen --dienst en --rand erbij"};
    if (o.conf && o.map.empty()) throw Weigering{"--nginx-conf hoort bij een --map"};
    return voer_uit(o, invoer, uit);
  } catch (const Weigering& w) {
    fmt::print(uit, "{}\n", w.zin);
    return 2;
  }
}

}  // namespace torvel::dienst
