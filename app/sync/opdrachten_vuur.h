#pragma once

// The device-group commands of the page: sync now, create a group, ask for and withdraw a join
// code, look up and admit another device by its code, rename this computer, remove a device,
// leave and wipe the group.
//
// No request to the service is made with the state lock held. A command that leaves the group
// locally after its request (wis_vuur, verlaat_vuur) does so only when the coupling is still the
// one the request was made with: a coupling that arrived meanwhile stays.

#include "app/opdracht.h"
#include "platform/schil/taak.h"

namespace torvel::opdrachten {

// Wakes the sync task; replies null. An idle task starts a pass shortly after; one that is
// backing off or busy keeps the signal for its next ordinary wait.
Antwoord sync_nu(const Oproep& oproep);

// Makes sure this device is in a group; null, or the failure's sentence.
schil::Taak<Antwoord> maak_vuur(Oproep oproep);

// Asks the service for a pairing code and starts the poller; the code shows in the snapshot.
schil::Taak<Antwoord> vraag_code(Oproep oproep);
// Retires any poller, forgets the pending request and withdraws it at the service; never refuses.
Antwoord annuleer_code(const Oproep& oproep);

// `code`: who asks to join with it, {naam, platform}.
schil::Taak<Antwoord> bekijk_code(Oproep oproep);
// `code`: admits the asking device (creating a group first when in none); its name as a text.
schil::Taak<Antwoord> keur_code(Oproep oproep);

// `naam`: trimmed, at most 40 characters, stored here and then sent when in a group.
schil::Taak<Antwoord> hernoem_apparaat(Oproep oproep);
// `apparaat`: removes that device from the group.
schil::Taak<Antwoord> verwijder_apparaat(Oproep oproep);
// Leaves the group; never fails for the user, also without a connection.
schil::Taak<Antwoord> verlaat_vuur(Oproep oproep);
// Wipes the whole group at the service, then leaves it locally.
schil::Taak<Antwoord> wis_vuur(Oproep oproep);

}  // namespace torvel::opdrachten
