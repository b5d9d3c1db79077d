#pragma once

// The monitors of the window model. There is no real screen behind the model, so the monitors
// come from a setting: the environment variable TORVEL_MONITOREN, else one 1920x1080 screen
// with a 1920x1040 work area at scale 1 (a taskbar of 40 pixels at the bottom).
//
// The setting lists monitors separated by commas, the primary first. One monitor is
//   AREA[:WORKAREA][@SCALE]   with a rectangle written   WIDTHxHEIGHT[+X+Y]
// in physical pixels (X and Y may be written with - for a negative value). Without a work area
// it is the whole monitor; without a scale it is 1. Example: "2560x1440:2560x1400@1.5,
// 1920x1080+2560+0".

#include <string_view>
#include <vector>

#include "platform/schil/resultaat.h"
#include "platform/schil/vensters.h"

namespace torvel::schil {

inline constexpr const char* kMonitorInstelling = "TORVEL_MONITOREN";

std::vector<Monitor> standaard_monitoren();

// Fails on any part that does not read, a scale outside (0, 10], a size of 0, or a work area
// that does not lie within its monitor.
Resultaat<std::vector<Monitor>> lees_monitoren(std::string_view instelling);

}  // namespace torvel::schil
