// Time zones for the tests: German legal time with the rules of
// Europe/Berlin written out, so that no zone files are needed, and a scope
// that puts the machine's zone back afterwards.
#pragma once

#include <optional>
#include <string>

namespace tempul::test {

inline constexpr const char* kGermanTimeZone = "CET-1CEST,M3.5.0,M10.5.0/3";

// Sets TZ to kGermanTimeZone for this process and the programs it starts.
void UseGermanTime();

// Sets TZ (and tzset) for its lifetime; SetZone changes it meanwhile.
class ZoneScope {
 public:
  explicit ZoneScope(const char* zone = kGermanTimeZone);
  ~ZoneScope();
  ZoneScope(const ZoneScope&) = delete;
  ZoneScope& operator=(const ZoneScope&) = delete;
  static void SetZone(const char* zone);

 private:
  std::optional<std::string> saved_;
};

}  // namespace tempul::test
