#pragma once

// The dispatch: a command call from a page becomes a task of its own.
//
// `verdeel_opdracht` matches the name exactly (no case folding, no trimming) against the table of
// commands in verdeling.cpp and starts that command as a detached task on the shell's task
// runtime; nothing waits for it or cancels it. It returns at once. For a name it does not know it
// starts nothing and returns false, and the caller answers with `opdracht_onbekend`. A known name
// whose argument text is neither empty nor one JSON object starts nothing either: the call is
// rejected at once with `argumenten_afwijzing` (true is returned), so no command, also none that
// reads no argument, ever runs on such text.
//
// The task replies exactly once through the Antwoorder: with (true, the reply as JSON text) or
// (false, the rejection's text: a Dutch sentence of the command, or the framework's English text
// for an argument error). A command that fails unexpectedly is logged and rejected with
// kOnverwacht; no exception leaves the task. When the runtime ends before a task has replied, the
// task is dropped unanswered.
//
// Thread-safe; may be called from any thread, also with the state lock held: it only starts a task,
// and the task takes the lock later on a thread of its own.
//
// A command that changes what the state file keeps answers ok only when that was saved: the
// dispatch starts it only while the program holds its data folder and turns its ok into the
// refusal kMapNietVast when the last save found the folder not held. Every row counts as such a
// command unless it says otherwise (verdeling.cpp).
//
// Adding a command: one row in the table. A command that does its work at once is a function
// `Antwoord f(const Oproep&)`, written `synchroon<f>` in its row; it runs on the blocking pool,
// because its publish step may write the state file. One that sets what the user chose (a
// setting, a list, the round) is written `na_elkaar<f>`: these run on the blocking pool one after
// another, in the order their calls came in, so that a page's quick changes land as it made them.
// One that takes no lock (the logger's aside) and waits for nothing is written `direct<f>`: it runs on its task and so answers even while
// the blocking pool is taken by commands waiting for the state lock. A command that waits (slow
// platform work, the network) is a task `schil::Taak<Antwoord> f(Oproep)` of its own, in its row
// as it is; slow platform reads go to the runtime's pool for them (Taken::traag).

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/opdracht.h"
#include "platform/schil/app.h"
#include "platform/schil/taak.h"

namespace torvel {

using Antwoorder = std::function<void(bool gelukt, std::string json_of_tekst)>;  // called exactly once

bool verdeel_opdracht(const std::shared_ptr<schil::App>& app, std::string naam, std::string argumenten_json,
                      Antwoorder antwoord);

// The framework's answer to a name that matches no command.
std::string opdracht_onbekend(std::string_view naam);

// Whether the table's row for `naam` says the command changes nothing the state file keeps (see
// verdeling.cpp); false for a name the table does not know. For the test that holds the rows to
// what their commands do.
bool bewaart_niets(std::string_view naam);

// The task of one command.
using OpdrachtTaak = schil::Taak<Antwoord> (*)(Oproep);

// What verdeel_opdracht does once the name is known, for a command that changes the state; for
// tests of the frame with commands of their own.
void start_opdracht(OpdrachtTaak taak, Oproep oproep, Antwoorder antwoord);

}  // namespace torvel
