#pragma once

// The asking side of joining a group by code, after the code was granted: the poller that waits
// for the approval, withdrawing a request, and stepping out of a coupling that may no longer be
// used.
//
// Superseded work stops by generation: the poller is given the value of Net::verzoekGeneratie
// that belongs to its request, and a poller whose value is no longer the counter's ends at its
// next wake-up. An approval is applied only when, inside the same hold of the state lock that
// applies it, the generation is still its own and the vault is open: a cancel that lands while the
// last poll was under way wins.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/gedeeld.h"
#include "app/sync/koppeling.h"
#include "app/sync/net.h"
#include "platform/schil/app.h"
#include "platform/schil/taak.h"

namespace torvel {

inline constexpr std::string_view kAangesloten = "Aangesloten. Je vlam brandt nu op al je apparaten.";
inline constexpr std::string_view kCodeVerlopen = "De code is verlopen. Vraag een nieuwe aan.";
inline constexpr std::string_view kKluisIntussenDicht =
    "De kluis is intussen dicht. Aansluiten bij een ander vuur kan tijdens een openingstijd.";

// The welcome after joining, naming the admitting device when its name is not blank.
std::string welkom_tekst(std::string_view door);

// Polls every Net::haalInterval until the request is approved, expires, is unknown to the service
// or is superseded. Detached; reports through the state and messages.
schil::Taak<void> haal_taak(std::shared_ptr<schil::App> app, CodeAntwoord verzoek, std::uint64_t generatie);

// Withdraws a request at the service; the outcome is dropped.
schil::Taak<void> annuleer_taak(std::shared_ptr<schil::App> app, std::string code, std::string geheim);

// Tells the service that the device of a just-received coupling leaves again; a failure is logged.
schil::Taak<void> stap_uit(std::shared_ptr<schil::App> app, NieuweKoppeling koppeling);

}  // namespace torvel
