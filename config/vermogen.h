#pragma once

// The capability of the windows and the gate that every call from a page passes.
//
// The program has one capability, "standaard": the pages of the windows hoofd, mini and schild,
// when they are the application's own local pages, may call the shell's built-in commands that
// core:default and six window permissions allow (98 in all). At start it is resolved against the
// permission manifests into a map from command identifier ("plugin:window|start_dragging") to the
// grants of that command. The program's own commands (identifiers without "plugin:") are not in
// the map: any local page may call them, and the command dispatch decides whether they exist. A
// page from any other origin may call nothing.
//
// Built once, then only read: every method is const and safe from any thread without a lock.

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "config/rechten.h"
#include "config/vensters.h"

namespace torvel {

// A window or webview label pattern: "*" stands for any run of characters, "?" for any one
// byte, everything else for itself; the whole label must match, case-sensitively.
class LabelPatroon {
 public:
  explicit LabelPatroon(std::string_view patroon) : patroon_(patroon) {}
  bool past(std::string_view label) const;
  const std::string& tekst() const { return patroon_; }

 private:
  std::string patroon_;
};

// One grant of a command: to the local pages of the windows or webviews whose label matches one
// of its patterns. Grants to pages of other origins do not exist in this program.
struct Toekenning {
  std::vector<LabelPatroon> vensters;
  std::vector<LabelPatroon> webviews;
};

// A capability as the program writes it down.
struct VermogenBron {
  std::string_view naam;
  std::span<const std::string_view> vensters;
  std::span<const std::string_view> webviews;
  std::span<const std::string_view> rechten;  // permission identifiers
};

extern const VermogenBron kStandaard;

using Opdrachtenkaart = std::map<std::string, std::vector<Toekenning>, std::less<>>;

// Who makes a call.
struct Aanroeper {
  std::string_view venster;  // the calling window's label
  std::string_view webview;  // the calling webview's label
  bool lokaal = false;       // the page is one of the application's own (see is_eigen_herkomst)
};

// True when `herkomst`, the Origin a page's request carries, is exactly one of the application's
// own origins. A missing or "null" origin is never our own.
bool is_eigen_herkomst(std::string_view herkomst, std::span<const std::string> eigen);

// The messages a refused or unknown call is answered with.
std::string niet_toegestaan(std::string_view identificatie);  // "Command {} not allowed by ACL"
std::string niet_gevonden(std::string_view identificatie);    // "Command {} not found"

// The gate's decision on a call.
struct FamilieOpdracht {  // a built-in command that was granted
  std::string_view familie;  // "window"
  std::string_view opdracht;  // "start_dragging"
  std::span<const Toekenning> toekenningen;
};
struct EigenOpdracht {  // one of the program's own commands, from a local page
  std::string_view naam;
};
struct Geweigerd {
  std::string fout;  // "Command {} not allowed by ACL"
};
using Oordeel = std::variant<FamilieOpdracht, EigenOpdracht, Geweigerd>;

// Where an admitted call goes. Each returns false when it does not know the command; the call
// is then answered "Command {} not found". Otherwise it has taken the call and answers it itself.
struct Ontvangers {
  std::function<bool(const FamilieOpdracht&)> familie;
  std::function<bool(std::string_view naam)> eigen;  // the program's command dispatch
};

// The permission authority: the manifest table and the resolved capability.
class Rechtengezag {
 public:
  // Resolves `vermogen` against the manifests. A failure names the permission identifier that
  // is not in the table; with the program's own capability it does not happen.
  static std::variant<Rechtengezag, std::string> maak(const VermogenBron& vermogen = kStandaard);

  const Manifesten& manifesten() const { return manifesten_; }
  const Opdrachtenkaart& toegestaan() const { return toegestaan_; }
  const Opdrachtenkaart& geweigerd() const { return geweigerd_; }

  // The decision on a call of `identificatie`, compared exactly, byte for byte.
  Oordeel beoordeel(std::string_view identificatie, const Aanroeper& aanroeper) const;

  // Decides the call and hands it on. Returns the text to answer the call with when it was not
  // taken: refused, or a name that its receiver does not know.
  std::optional<std::string> behandel(std::string_view identificatie, const Aanroeper& aanroeper,
                                      const Ontvangers& ontvangers) const;

 private:
  Rechtengezag() = default;

  Manifesten manifesten_;
  Opdrachtenkaart toegestaan_;
  Opdrachtenkaart geweigerd_;
};

}  // namespace torvel
