#pragma once

// The quit rules. A burning round and a closed vault are appointments the user made with himself:
// while one holds, the program refuses to quit. Closing the main window never quits (it hides),
// and every exit request the program did not make itself is prevented, so the program keeps
// running in the notification area. The program's own quits ask the loop to exit with code 0.

#include <optional>
#include <string>

#include "app/gedeeld.h"
#include "platform/schil/app.h"

namespace torvel {

// The refusal of the command stop_app, the same for both reasons.
inline constexpr const char* kStoppenKanNietNu = "Stoppen kan nu niet: je hebt een afspraak met jezelf lopen.";

// Why quitting must wait: "Stoppen kan na je ronde", "Stoppen kan als de kluis open is", or none.
std::optional<std::string> stop_tekst(StopBlokkade blokkade);

// The reason quitting must wait now; none when it may. Takes the state lock briefly.
std::optional<std::string> stop_reden(schil::App& app);

// The command stop_app: the refusal sentence while a reason holds; otherwise none, after asking
// the loop to exit with code 0.
std::optional<std::string> stop_app(schil::App& app);

// The tray's stop item, on a thread of its own: quits when nothing holds; otherwise logs the
// refusal, brings the main window to the front and shows the reason there as a warning.
void blad_stop(schil::App& app);

// The program's handler of the loop's run events: prevents exit requests without a code (the last
// window closed, the system or the user asked) and lets the program's own through.
void bij_afsluiten(schil::LusGebeurtenis& gebeurtenis);

}  // namespace torvel
