// TEMPUL: keeps the PC's clock right by decoding the DCF77 time signal.
#include <csignal>
#include <cstdio>
#include <string_view>

#include "app/Headless.h"
#include "app/Options.h"
#include "app/SettingsFile.h"
#include "app/QtFrontEnd.h"
#include "app/ReportCommand.h"
#include "files/StandardDescriptors.h"

#ifndef TEMPUL_VERSION
#define TEMPUL_VERSION "0"
#endif

int main(int argc, char** argv) {
  tempul::OpenStandardDescriptors();
  // A reader of the event stream or the display lines that goes away must
  // not kill the program: the write fails, and the program closes in order
  // (settings saved, switch-off byte written) with status 1.
  std::signal(SIGPIPE, SIG_IGN);
  if (argc >= 2 && std::string_view(argv[1]) == "report")
    return tempul::RunReportCommand(argc - 1, argv + 1);
  const tempul::StartOptions start = tempul::ReadStartOptions(argc, argv);
  const tempul::ParsedOptions& parsed = start.parsed;
  if (start.status == 1) {
    std::fprintf(stderr, "tempul: %s\n", parsed.error.c_str());
    return 1;
  }
  if (!parsed.ok()) return tempul::ReportUsageError(parsed.error);
  const tempul::Options& options = parsed.options;
  if (options.help) {
    std::fputs(tempul::UsageText().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("tempul %s\n", TEMPUL_VERSION);
    return 0;
  }
  if (!options.headless) {
    if (tempul::DisplayAvailable()) return tempul::RunWindowed(options, argv[0]);
    std::fputs("tempul: no display can be opened; running headless\n", stderr);
  }
  return tempul::RunHeadless(options);
}
