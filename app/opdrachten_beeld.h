#pragma once

// The commands that change nothing in the shared state: the whole snapshot on demand, a line of
// the page's own log, and the page's test actions. See opdracht.h for the frame.

#include <cstddef>

#include "app/opdracht.h"

namespace torvel::opdrachten {

// The longest front-end log line kept, in characters (Unicode scalar values).
inline constexpr std::size_t kLogRegelTekens = 2000;

// -> the snapshot, in the same JSON form as the event "beeld" (JSON null should it not convert).
// Read frame: no time step, so a round whose end has passed still shows as burning until the
// next time step of the heartbeat or of a changing command. Emits nothing and stores nothing.
// Between two changes it answers with the text the last publish sent.
TekstAntwoord beeld(const Oproep& oproep);
// {regel: string} -> null. Logs the line, cut to kLogRegelTekens characters, as a warning under
// "torvel::venster", with its control characters escaped so that it stays one line. No lock.
Antwoord log_regel(const Oproep& oproep);
// {actie: string} -> null. Accepted and ignored; no value has any effect.
Antwoord proef(const Oproep& oproep);

}  // namespace torvel::opdrachten
