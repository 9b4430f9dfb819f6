#include "settings/ConfigFileSeen.h"

namespace tempul {

ConfigFileSeenRecord ConfigFileSeen;

void ForgetConfigFileSeen() { ConfigFileSeen = ConfigFileSeenRecord{}; }

}  // namespace tempul
