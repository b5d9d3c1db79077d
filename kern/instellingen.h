#pragma once

// The user's settings as the page sends them whole: reading them from the command's argument,
// refusing opening times that can never open, and putting them in place of the current ones with
// the protections that keep a lock from being loosened by a settings change.
//
// Pure: no lock, no clock. The argument is read and checked before the state lock is taken;
// `vervang_config` runs under it with the call's one application time.

#include <cstddef>
#include <optional>
#include <string>

#include "kern/json.h"
#include "kern/kern.h"
#include "kern/staat.h"
#include "kern/uitkomst.h"

namespace torvel {

// The configuration from a parsed JSON value: an object with the keys of the state file's
// `config` (unknown keys skipped, absent ones at their default), or an array of the field values
// in field order. Lock mode and way out are lenient; numbers, switches and opening times strict.
// Nothing is clamped here. A failure is the reader's English message, without key or place.
Uitkomst<Config> lees_config_waarde(const Json& waarde);

// What the settings screen makes an opening time's id, with room to spare: a UUID of 36
// characters. Past it an id is no user's doing, and a page that sends one would have it carried
// in every snapshot, save and sync. (The days are a set of bytes, so they cannot grow past 256.)
inline constexpr std::size_t kTijdvakIdMax = 256;  // bytes

// Whether `nieuw` holds an opening time with an id past kTijdvakIdMax that `oud` does not hold
// exactly as it is. One held already (from the state file, another device or an older version)
// may stay, so that it never stands in the way of another change.
bool tijdvak_buiten_maat(const Config& nieuw, const Config& oud);

// Puts `nieuw` in place of the current settings at `nu`, in this order: a safety net that is on
// stays on; while the vault is closed, lock mode, opening times, way out and key minutes stay as
// they are; the numbers are clamped; a change of lock mode ends a running unlock first, under the
// old mode (from verdienen the seconds left go back into the credit, from schema a key's rest is
// not turned into credit); the settings are replaced, and `gewijzigd` set, only when they differ.
void vervang_config(Kern& kern, Config nieuw, Tijd nu);

}  // namespace torvel
