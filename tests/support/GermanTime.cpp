#include "support/GermanTime.h"

#include <cstdlib>
#include <ctime>

namespace tempul::test {

void UseGermanTime() { ZoneScope::SetZone(kGermanTimeZone); }

ZoneScope::ZoneScope(const char* zone) {
  if (const char* tz = std::getenv("TZ")) saved_ = tz;
  SetZone(zone);
}

ZoneScope::~ZoneScope() {
  if (saved_)
    setenv("TZ", saved_->c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

void ZoneScope::SetZone(const char* zone) {
  setenv("TZ", zone, 1);
  tzset();
}

}  // namespace tempul::test
