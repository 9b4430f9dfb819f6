// German legal time for the tests: the rules of Europe/Berlin written out, so
// that no zone files are needed.
#pragma once

namespace tempul::test {

inline constexpr const char* kGermanTimeZone = "CET-1CEST,M3.5.0,M10.5.0/3";

// Sets TZ to kGermanTimeZone for this process and the programs it starts.
void UseGermanTime();

}  // namespace tempul::test
