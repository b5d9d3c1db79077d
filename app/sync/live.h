#pragma once

// The live connection: while this device is in a group it keeps one WebSocket open to the sync
// service, hears there that the group reached a newer version (and wakes the sync task), and
// learns that it was removed (close code 4001) or that the group was wiped (4002), and then
// leaves the group locally. While it is up, liveVerbonden is set.
//
// Over TLS the peer is verified against the system's trust roots (or the Net's own authority file
// in tests), with SNI and a check of the host name; plain ws only reaches a loopback host. The
// opening handshake carries the group token as a bearer header and no other header of this
// program. The token reaches the task only through the Net's coupling watch.
//
// The task writes no log lines for lost connections; it backs off with wacht_terug by its count
// of failed or short sessions. It takes the state lock only briefly and never across a wait.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/sync/antwoord.h"
#include "app/sync/net.h"
#include "kern/json.h"
#include "platform/schil/app.h"
#include "platform/schil/taak.h"

namespace torvel {

struct LiveUitkomst {
  enum class Soort : std::uint8_t { verbroken, onbereikbaar, verwijderd, gewist, omgezet };
  Soort soort = Soort::onbereikbaar;
  std::chrono::milliseconds duur{0};  // verbroken: from the connection coming up to its end
};

// The intervals of the task; tests shorten them and count the back-offs.
struct LiveTijden {
  std::chrono::milliseconds ping{30'000};       // a "ping" this long after the last
  std::chrono::milliseconds pongWacht{10'000};  // the oldest unanswered "ping" may wait this long
  std::chrono::milliseconds handdruk{12'000};   // connecting and the opening handshake together
  std::chrono::milliseconds langeSessie{60'000};  // a session this long resets the failure count
  std::function<std::chrono::milliseconds(std::uint32_t)> terug = wacht_terug;
};

// The base address with its first "http" turned into "ws", followed by "/v1/live".
std::string live_adres(std::string_view basis);

// Sets liveVerbonden and publishes (also when it did not change). Blocking.
void zet_live(schil::App& app, bool aan);

// One session with `token`.
schil::Taak<LiveUitkomst> live_sessie(std::shared_ptr<schil::App> app, std::shared_ptr<Net> net, std::string token,
                                      LiveTijden tijden);

// The task; runs for the life of the program. Throws when no Net is managed (the supervisor
// restarts it).
schil::Taak<void> live_verbinding(std::shared_ptr<schil::App> app, LiveTijden tijden = {});

}  // namespace torvel
