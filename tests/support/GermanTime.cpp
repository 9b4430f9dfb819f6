#include "support/GermanTime.h"

#include <cstdlib>
#include <ctime>

namespace tempul::test {

void UseGermanTime() {
  setenv("TZ", kGermanTimeZone, 1);
  tzset();
}

}  // namespace tempul::test
