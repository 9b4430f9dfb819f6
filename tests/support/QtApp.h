// The one Qt application object of a widget test (offscreen platform).
#pragma once

namespace tempul::test {

// Makes the application object on first use; it lives until the end.
void EnsureQtApplication();

}  // namespace tempul::test
