#pragma once

// The frame every command of the page runs in, written once.
//
// A command is a function of one call (`Oproep`) that gives one reply (`Antwoord`): a JSON value,
// or a rejection carrying one text. The dispatch (verdeling.h) runs it as a task of its own and
// sends the reply. A command does, in this order:
//   1. read its arguments by key with `lees_argument`, each in the order of its parameters, and
//      return the first failure as it is (the framework's English text);
//   2. reach the shared state through exactly one of
//      - `verander_staat` (full frame): lock, now, the change, the group flag and clock switch,
//        the time step, publish, unlock; the tail runs after a refusal too, so a round that ended
//        meanwhile is completed and its snapshot event goes out before the refusal;
//      - `lees_staat` (read frame): lock, now, read, unlock; no time step, no publish;
//      - neither (no frame): the state is not touched;
//   3. do any slow work after the state is released, and return the reply.
//
// Rules for command authors:
// - The callbacks of both frames run with the state lock held: no waiting, no window work, no
//   second call into the shared state. Whatever they return is turned into JSON text only after
//   the lock is released.
// - A refusal is `Fout{"one Dutch sentence."}`; the page shows it unchanged. A refusal changes
//   nothing in the state.
// - Every time computation on a value from the page or the state file saturates (kern/reken.h).
// - No exception needs catching here: the dispatch catches whatever escapes a command, logs it
//   and rejects the call once with a fixed sentence.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "app/gedeeld.h"
#include "kern/json.h"
#include "kern/json_lezer.h"
#include "kern/json_vorm.h"
#include "kern/uitkomst.h"
#include "platform/schil/app.h"

namespace torvel {

// One command call, moved whole into its task.
struct Oproep {
  std::shared_ptr<schil::App> app;
  std::string naam;
  std::string argumenten;  // the JSON object of the arguments as the page sent it; empty for none
};

// The reply: a JSON value (JSON null for a command without a result), or the rejection's text.
// Its objects keep their members in the order they were put in, so a record with a fixed member
// order reaches the page in that order; a sorted `Json` converts into it as it is.
using AntwoordJson = nlohmann::ordered_json;
using Antwoord = Uitkomst<AntwoordJson>;

inline Antwoord antwoord_null() { return AntwoordJson(nullptr); }

// A reply that is JSON text already, written by json_tekst: sent as it is, without being parsed
// or written again. For a large reply whose text is kept anyway (the snapshot).
struct JsonTekst {
  std::string tekst;
};
using TekstAntwoord = Uitkomst<JsonTekst>;

// Logs under this target.
inline constexpr std::string_view kDoelOpdrachten = "torvel_lib::opdrachten";

// The rejection of a command that failed in a way nobody foresaw.
inline constexpr std::string_view kOnverwacht = "Er ging iets mis. Probeer het nog eens.";

// ---- Arguments

// Reads the member `sleutel` of the argument object with `lees(JsonLezer&)`, which must consume
// exactly that member's value. None when it was read; otherwise the framework's rejection
// "invalid args `{sleutel}` for command `{naam}`: {reason}", the reason being "command {naam}
// missing required key {sleutel}" for an absent key, or the JSON reader's own text (with its
// position in the argument text) for a value of the wrong type, a key given twice or an argument
// text that is no JSON object. Other members are skipped unread. With `verplicht` false an absent
// key is no rejection, and `lees` is not called.
std::optional<Fout> lees_argument_met(const Oproep& oproep, std::string_view sleutel,
                                      const std::function<bool(JsonLezer&)>& lees, bool verplicht = true);

// The argument under `sleutel` as a T, read strictly: a string is a JSON string, a boolean true or
// false, an integer a JSON integer in the signed 64-bit range (2.5 and 5.0 are not). A command
// with a reader of its own passes it as `lezer` (bool(JsonLezer&, T&)).
template <typename T, typename Lezer = decltype(lees_standaard)>
Uitkomst<T> lees_argument(const Oproep& oproep, std::string_view sleutel, const Lezer& lezer = lees_standaard) {
  T waarde{};
  if (auto fout = lees_argument_met(oproep, sleutel, [&](JsonLezer& l) { return lezer(l, waarde); })) {
    return std::move(*fout);
  }
  return waarde;
}

// The argument under `sleutel` as lees_argument reads it; none when the key is absent or null.
template <typename T>
Uitkomst<std::optional<T>> lees_optioneel_argument(const Oproep& oproep, std::string_view sleutel) {
  std::optional<T> waarde;
  if (auto fout = lees_argument_met(
          oproep, sleutel, [&](JsonLezer& l) { return lees_standaard(l, waarde); }, false)) {
    return std::move(*fout);
  }
  return waarde;
}

// The framework's rejection of a call whose argument text is neither empty nor one JSON object
// (text that is no JSON, a list, a string, an object followed by more): "invalid args for command
// `{naam}`: {reason}", the reason being the JSON reader's own text. None when the text is fine.
// The dispatch asks it before any command runs, so a command that reads no argument never runs on
// such text either.
std::optional<Fout> argumenten_afwijzing(const Oproep& oproep);

// The framework's rejection of the argument `sleutel`: "invalid args `{sleutel}` for command
// `{naam}`: {reden}". For an argument read first as a plain value (lees_argument<Json>) and then
// by a reader of its own, whose messages name no place in the text (json_vorm.h).
Fout argument_afwijzing(const Oproep& oproep, std::string_view sleutel, std::string_view reden);

// ---- The shared state

// The shared state of the call's application; none (logged) only when the set-up never made it.
std::shared_ptr<Gedeeld> gedeeld_van(const Oproep& oproep);

namespace detail {
template <typename F, typename... Args>
auto als_antwoord(F& f, Args&&... args) {
  using R = std::invoke_result_t<F&, Args...>;
  if constexpr (std::is_void_v<R>) {
    f(std::forward<Args>(args)...);
    return antwoord_null();
  } else if constexpr (std::is_same_v<R, TekstAntwoord>) {
    return f(std::forward<Args>(args)...);
  } else {
    return Antwoord(f(std::forward<Args>(args)...));
  }
}
}  // namespace detail

// The answer to a change while the program does not hold its data folder (Mapgreep): it was not
// made, or (when the folder went while it was being made) not saved.
inline constexpr std::string_view kMapNietVast =
    "Deze wijziging is niet bewaard: je gegevensmap is weggehaald of in gebruik bij een ander Torvel-programma.";

// Whether this program holds its data folder now (Mapgreep); without one it counts as held.
bool houdt_map(schil::App& app);

// The one way a change the user asked for reaches the shared state, from a command or from anywhere
// else a user changes something (the tray, the lock page): Gedeeld::schrijf_bewaard with this
// program's Mapgreep. Gives what `verander(Toestand&, Tijd nu)` returned (a monostate for none),
// or kMapNietVast when the change was not made or not saved.
template <typename F>
auto verander_bewaard(schil::App& app, Gedeeld& gedeeld, F&& verander) -> Uitkomst<Gedeeld::BewaardeUitkomst<F>> {
  const auto greep = app.zoek<Mapgreep>();
  auto uitkomst = gedeeld.schrijf_bewaard(greep.get(), std::forward<F>(verander));
  if (!uitkomst) return Fout{std::string(kMapNietVast)};
  return std::move(*uitkomst);
}

// The full frame. `verander(Toestand&, Tijd nu)` makes the command's tests and changes; it gives
// the reply (a refusal as a Fout), or nothing for JSON null. Every ok means saved: while the
// program does not hold its data folder the change is not made and the reply is kMapNietVast. A
// refusal of the command's own is given as it is, as it changed nothing.
template <typename F>
Antwoord verander_staat(const Oproep& oproep, F&& verander) {
  const auto gedeeld = gedeeld_van(oproep);
  if (!gedeeld) return Fout{std::string(kOnverwacht)};
  std::optional<Antwoord> antwoord;
  const auto bewaard = verander_bewaard(*oproep.app, *gedeeld, [&](Toestand& t, Tijd nu) {
    antwoord.emplace(detail::als_antwoord(verander, t, nu));
  });
  if (antwoord && !*antwoord) return std::move(*antwoord);
  if (!bewaard) return Fout{bewaard.fout()};
  return std::move(*antwoord);
}

// The read frame. `lezer(const Toestand&, Tijd nu)` gives the reply (an Antwoord, or a
// TekstAntwoord for ready text), or nothing for JSON null.
template <typename F>
auto lees_staat(const Oproep& oproep, F&& lezer) {
  using R = decltype(detail::als_antwoord(lezer, std::declval<const Toestand&>(), Tijd{}));
  const auto gedeeld = gedeeld_van(oproep);
  if (!gedeeld) return R(Fout{std::string(kOnverwacht)});
  return gedeeld->lees([&](const Toestand& t, Tijd nu) { return detail::als_antwoord(lezer, t, nu); });
}

// ---- The loosening gate

inline constexpr std::string_view kWeigerTijdensRonde = "Tijdens een ronde blijft je slot zoals het is.";
inline constexpr std::string_view kWeigerKluisDicht = "De kluis is dicht. Aanpassen kan tijdens een openingstijd.";

// Asked inside `verander_staat` before a change that loosens the lock, with the frame's `nu`: the
// refusal while a round burns or the vault is closed, none when the change may go ahead.
std::optional<Fout> versoepeling_geweigerd(const Toestand& t, Tijd nu);

}  // namespace torvel
