#pragma once

// Group creation and the one way a new coupling enters the state.
//
// zorg_voor_vuur makes sure this device is in a group, asking the service for a new one when it is
// in none. It is single-flight: a second call while one is under way (a double click, or a
// creation beside an admission) waits for the first and then finds its coupling, so two calls
// never make two groups.
//
// pas_koppeling_toe replaces the book with a new one that holds the coupling, carries this
// device's own progress into the group when asked (or when the book says it has never been part
// of one), clears a pending join request, publishes, and then announces the new token. Its change
// happens under one hold of the state lock; it may write the state file, so tasks run it on the
// blocking pool.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/gedeeld.h"
#include "app/sync/antwoord.h"
#include "app/sync/net.h"
#include "kern/json.h"
#include "platform/schil/app.h"
#include "platform/schil/taak.h"

namespace torvel {

// Only ASCII letters and digits, in their order, letters in upper case.
std::string normaliseer_code(std::string_view invoer);

// A copy of the device name preference.
std::string apparaat_naam(schil::App& app);

// The body that names this device to the service (creating a group, asking for a code).
nlohmann::ordered_json apparaat_lichaam(schil::App& app);

// The change inside the lock: a new book with the coupling, the progress carried along when
// `meenemen` says so (none: follow the book's `inheems`), no pending join request, status "no
// sync yet", not live. The caller publishes (Gedeeld::schrijf does) and then runs meld_koppeling.
void koppel_in(Toestand& t, NieuweKoppeling koppeling, std::optional<bool> meenemen);

// koppel_in under one hold of the state lock, as a change the user asked for (verander_bewaard),
// then meld_koppeling. None when it is kept, else the user's sentence. Blocking.
std::optional<std::string> pas_koppeling_toe(schil::App& app, NieuweKoppeling koppeling, std::optional<bool> meenemen);

// None when the device is in a group now, else the user's sentence. Nothing is asked of the service
// while this program does not hold its data folder; a group made there that could not be kept here
// is wiped again.
schil::Taak<std::optional<std::string>> zorg_voor_vuur(std::shared_ptr<schil::App> app);

}  // namespace torvel
