/*
 * Implements the updater's steps, each wrapped so that any exception becomes a `Fout` of kind
 * `anders`. `Bijwerker::bouw` checks the settings, then packs them with the parsed public key and
 * the parsed running version into one shared, const `BijwerkerGedeeld`. `zoek` and every `Update`
 * it returns hold that same pointer, so an update stays usable after its `Bijwerker` is gone. The
 * usual path is `zoek`, then `haal_op` to download and verify, then `installeer` with those bytes.
 * `installeer` verifies again before it writes and starts the installer.
 */
#include "platform/bijwerker/bijwerker.h"

#include <cstdio>
#include <cstdlib>

#include "kern/tekst.h"
#include "platform/bijwerker/installatie.h"
#include "platform/bijwerker/minisign.h"

namespace torvel::bijwerker {

// What a `Bijwerker` and every `Update` it found share; fixed once built.
struct BijwerkerGedeeld {
  Opzet opzet;
  PubliekeSleutel sleutel;
  Versie huidig;
  // The user agent sent with every request: "Torvel/" followed by the running version text as
  // given, e.g. "Torvel/1.0.0".
  std::string gebruiker;
};

namespace {

// Runs `f`; what it throws (memory, a callback of the caller) becomes a failure in the form that
// `f` returns, so that no exception leaves the updater.
template <typename F>
auto vang(std::string_view wat, F&& f) -> decltype(f()) {
  // Needs a result type that can be built from a `Fout`, as `Resultaat<T>` and
  // `std::optional<Fout>` are. A `std::exception` keeps its `what()` text after the step name;
  // anything else thrown gives only the step name.
  try {
    return f();
  } catch (const std::exception& e) {
    return Fout{FoutSoort::anders, tekst("{} mislukte: {}", wat, e.what())};
  } catch (...) {
    return Fout{FoutSoort::anders, tekst("{} mislukte.", wat)};
  }
}

// An empty callback counts as success. One that throws gives a failure such as "De afsluithaak
// mislukte: opruimen lukte niet".
std::optional<Fout> roep_aan(const std::function<void()>& f, std::string_view wat) {
  return vang(wat, [&]() -> std::optional<Fout> {
    if (f) f();
    return std::nullopt;
  });
}

// A view over the vector's own bytes: it is valid only while `bytes` lives and is not changed.
std::string_view als_tekst(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

Update::Update(Release release, std::shared_ptr<const BijwerkerGedeeld> gedeeld)
    : release_(std::move(release)), gedeeld_(std::move(gedeeld)) {}

// Checks in this order: public key, running version, a non-empty address list, https on each
// address. The first failure is returned, and no request is ever made here.
Resultaat<Bijwerker> Bijwerker::bouw(Opzet opzet) {
  return vang("Het updaten instellen", [&]() -> Resultaat<Bijwerker> {
    auto sleutel = lees_publieke_sleutel(opzet.instellingen.pubkey);
    if (!sleutel) return sleutel.fout();
    auto huidig = lees_versie(opzet.huidige_versie);
    if (!huidig) {
      return Fout{FoutSoort::instelling,
                  tekst("De lopende versie \"{}\" is geen geldige versie.", opzet.huidige_versie)};
    }
    if (opzet.adressen.empty()) {
      return Fout{FoutSoort::instelling, "Er is geen adres om naar een nieuwe versie te kijken."};
    }
    for (const auto& adres : opzet.adressen) {
      if (!is_https_adres(adres))
        return Fout{FoutSoort::niet_https, tekst("Het adres {} gebruikt geen https.", adres)};
    }
    auto gedeeld = std::make_shared<BijwerkerGedeeld>();
    // Must be built before `opzet` is moved on the next line, because it reads
    // `opzet.huidige_versie`.
    gedeeld->gebruiker = tekst("Torvel/{}", opzet.huidige_versie);
    gedeeld->opzet = std::move(opzet);
    gedeeld->sleutel = sleutel.waarde();
    gedeeld->huidig = std::move(*huidig);
    return Bijwerker(std::move(gedeeld));
  });
}

Resultaat<std::optional<Update>> Bijwerker::zoek(std::stop_token stop) const {
  return vang("Kijken naar een nieuwe versie", [&]() -> Resultaat<std::optional<Update>> {
    const Opzet& opzet = gedeeld_->opzet;
    std::string fouten;
    FoutSoort soort = FoutSoort::anders;
    for (const auto& adres : opzet.adressen) {
      auto antwoord = haal_https({.adres = adres,
                                  .tijdslimiet = opzet.tijdslimiet,
                                  .max_bytes = kMaxBeschrijving,
                                  .gebruiker = gedeeld_->gebruiker,
                                  .vertrouwde_cas = opzet.vertrouwde_cas,
                                  .per_stuk = {},
                                  .stop = stop});
      Fout fout;
      if (antwoord) {
        auto release = lees_release(als_tekst(antwoord.waarde()));
        if (release) {
          // An equal or older version is a success with no update, and the later addresses are not
          // tried.
          if (vergelijk_versies(release.waarde().semver, gedeeld_->huidig) <= 0)
            return std::optional<Update>{};
          return std::optional<Update>(Update(std::move(release).waarde(), gedeeld_));
        }
        // A description that fails to parse, e.g. bad JSON or an http package address, gets the
        // check address as a prefix. The loop then goes on to the next address.
        fout = {release.fout().soort, tekst("{}: {}", adres, release.fout().tekst)};
      } else {
        fout = antwoord.fout();
        // A stop request ends the search at once. The remaining addresses are not tried, and
        // earlier failures are not joined into the result.
        if (fout.soort == FoutSoort::afgebroken) return fout;
      }
      if (!fouten.empty()) fouten += "; ";
      fouten += fout.tekst;
      // Only the last failure's kind survives. With /weg.json (404) and then /kapot.json (bad
      // JSON), the kind is the JSON failure's.
      soort = fout.soort;
    }
    // Reached only when every address failed. Since `bouw` refuses an empty list, `fouten` holds
    // at least one text here.
    return Fout{soort, std::move(fouten)};
  });
}

Resultaat<std::vector<std::uint8_t>> Update::haal_op(const PerStuk& per_stuk, std::stop_token stop) const {
  return vang("De nieuwe versie ophalen", [&]() -> Resultaat<std::vector<std::uint8_t>> {
    const Opzet& opzet = gedeeld_->opzet;
    // Uses this `Update`'s own download time-out rather than `opzet.tijdslimiet`, and the package
    // limit rather than `kMaxBeschrijving`.
    auto pakket = haal_https({.adres = release_.adres,
                              .tijdslimiet = download_tijdslimiet_,
                              .max_bytes = opzet.max_pakket,
                              .gebruiker = gedeeld_->gebruiker,
                              .vertrouwde_cas = opzet.vertrouwde_cas,
                              .per_stuk = per_stuk,
                              .stop = stop});
    // A download failure is returned unchanged, before any signature check.
    if (!pakket) return pakket;
    // The signature comes from the release description read by `zoek`. A package swapped on the
    // server therefore fails here, even though it downloaded whole.
    if (auto fout = controleer_pakket(gedeeld_->sleutel, release_.handtekening, pakket.waarde(),
                                      release_.versie, opzet.instellingen.vereis_getekende_versie)) {
      return *fout;
    }
    return pakket;
  });
}

std::optional<Fout> Update::installeer(std::span<const std::uint8_t> pakket) const {
  return vang("De nieuwe versie installeren", [&]() -> std::optional<Fout> {
    const Opzet& opzet = gedeeld_->opzet;
    // The package was verified when it arrived; checking again here means that nothing but a
    // verified package can ever reach the installer, however the caller kept it meanwhile.
    if (auto fout = controleer_pakket(gedeeld_->sleutel, release_.handtekening, pakket, release_.versie,
                                      opzet.instellingen.vereis_getekende_versie)) {
      return fout;
    }
    // Tested only after the signature, so a correctly signed package that this system cannot run
    // is still refused before the before-exit slot.
    if (!is_uitvoerbaar(pakket)) {
      return Fout{FoutSoort::installatie, "Het pakket bevat geen installatieprogramma voor dit systeem."};
    }
    auto installateur = schrijf_installateur(pakket);
    if (!installateur) return installateur.fout();

    // The installer's own path comes first. The caller's arguments follow as separate elements, so
    // "a b;$(echo x)" arrives as one argument.
    std::vector<std::string> argv{installateur.waarde().string(), "--passief", "--"};
    argv.insert(argv.end(), opzet.argumenten.begin(), opzet.argumenten.end());
    // The slot runs before the installer starts. If the slot fails, `start_installateur` is never
    // called.
    std::optional<Fout> fout = roep_aan(opzet.voor_afsluiten, "De afsluithaak");
    if (!fout) fout = start_installateur(argv);
    // On a slot or start failure the written installer is removed and the process goes on.
    if (fout) {
      ruim_installateur_op(installateur.waarde());
      return fout;
    }

    // `_Exit` skips destructors and atexit handlers, so these flushes are what gets buffered
    // output written before status 0.
    if (!opzet.beeindig) {
      std::fflush(stdout);
      std::fflush(stderr);
      std::_Exit(0);
    }
    // A failure of `beeindig` is dropped: the installer is already running, so the hand-over
    // counts as done.
    roep_aan(opzet.beeindig, "Afsluiten");
    return std::nullopt;
  });
}

}  // namespace torvel::bijwerker
