#include "kern/zone.h"

#include <chrono>
#include <string>

#include <date/tz.h>

#include "kern/reken.h"

namespace torvel {

Zone Zone::systeem() {
  try {
    return Zone(date::current_zone(), 0);
  } catch (const std::exception&) {
    return Zone(nullptr, 0);
  }
}

std::optional<Zone> Zone::genaamd(std::string_view naam) {
  try {
    return Zone(date::locate_zone(std::string(naam)), 0);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

Zone Zone::vaste_offset(std::int32_t seconden_oost) { return Zone(nullptr, seconden_oost); }

std::int64_t kalender_seconden(std::int64_t t) {
  constexpr std::int64_t kGrens = 253'402'300'799LL;  // 9999-12-31T23:59:59Z
  const std::int64_t s = deel_omlaag(t, 1000);
  return (s > kGrens || s < -kGrens) ? 0 : s;
}

std::int64_t Zone::offset_seconden(std::int64_t t) const {
  if (tz_ == nullptr) return vast_;
  const date::sys_seconds moment{std::chrono::seconds{kalender_seconden(t)}};
  return tz_->get_info(moment).offset.count();
}

}  // namespace torvel
