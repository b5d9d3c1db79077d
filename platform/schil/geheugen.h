#pragma once

// The in-memory application shell, for unit tests: every part records each call in one Journaal
// and fails on cue (Journaal::faal_bij). Nothing touches the desktop or the file system. The
// loop does not run by itself: a test steps it with lus.verwerk(handler), or runs lus.draai on a
// thread of its own. The task runtime is the real one (small).
//
// Typical use:
//   auto schil = maak_geheugen_schil();
//   schil.journaal->faal_bij("melding.toon", "geen meldingen");
//   code_under_test(schil.app);
//   schil.lus.verwerk({});
//   EXPECT_EQ(schil.meldingen.getoond(), ...);

#include <memory>
#include <mutex>
#include <vector>

#include "platform/schil/meldingen.h"
#include "platform/schil/monitoren.h"
#include "platform/schil/schil.h"

namespace torvel::schil {

// Records each notification ("melding.toon titel|tekst").
class GeheugenMeldingen final : public Meldingen {
 public:
  explicit GeheugenMeldingen(std::shared_ptr<Journaal> journaal);
  Gelukt toon(const std::string& titel, const std::string& tekst) override;
  std::vector<GetoondeMelding> getoond() const;

 private:
  const std::shared_ptr<Journaal> journaal_;
  mutable std::mutex mutex_;
  std::vector<GetoondeMelding> getoond_;  // guarded by mutex_
};

// Start at login as one flag ("meestarten.zet_aan", "meestarten.zet_uit", "meestarten.is_aan").
class GeheugenMeestarten final : public Meestarten {
 public:
  GeheugenMeestarten(std::shared_ptr<Journaal> journaal, bool aan);
  Gelukt zet_aan() override;
  Gelukt zet_uit() override;
  Resultaat<bool> is_aan() const override;

 private:
  Gelukt zet(const char* bewerking, bool aan);
  const std::shared_ptr<Journaal> journaal_;
  mutable std::mutex mutex_;
  bool aan_;  // guarded by mutex_
};

struct GeheugenOpties {
  std::vector<Monitor> monitoren = standaard_monitoren();
  bool meestarten_aan = false;
  Taken::Opties taken{1, 1};
};

// The App with direct access to its in-memory parts and their journal.
struct GeheugenSchil : Schil<GeheugenMeldingen, GeheugenMeestarten> {
  std::shared_ptr<Journaal> journaal;
};

GeheugenSchil maak_geheugen_schil(GeheugenOpties opties = {});

}  // namespace torvel::schil
