#include "app/Headless.h"

#include <poll.h>

#include <string>

#include "app/Application.h"
#include "app/DisplayText.h"
#include "decoder/DecoderState.h"
#include "settings/Settings.h"
#include "system/ControlProgram.h"
#include "system/VirtualControlProgram.h"

namespace tempul {

namespace {

constexpr long kRefreshMs = 250;

// Prints each line of the display that changed since the last refresh.
class DisplayPrinter {
 public:
  explicit DisplayPrinter(std::FILE* out) : out_(out) {}

  void Refresh() {
    const DisplayLines now = ReadDisplayLines();
    Print(last_.top, now.top);
    Print(last_.middle, now.middle);
    Print(last_.bottom, now.bottom);
    last_ = now;
    std::fflush(out_);
  }

 private:
  void Print(const std::string& before, const std::string& now) {
    if (now != before && !now.empty()) std::fprintf(out_, "%s\n", now.c_str());
  }
  std::FILE* out_;
  DisplayLines last_;
};

// No window: boxes stay on standard error, the display's lines go to
// standard output, and the loop waits for a close signal or the end.
class HeadlessFrontEnd : public FrontEnd {
 public:
  explicit HeadlessFrontEnd(std::FILE* display) : printer_(display) {}

  // The refresh, four times a second: the display's lines, and the end once
  // the time is set when AutoExit is on. On a virtual time line it follows
  // the virtual time (on the I/O thread, which drives it), so that no change
  // passes unseen whatever the speed; otherwise the real time, in the loop.
  void CreateMainWindow(ProgramContext& context) override {
    printer_.Refresh();
    if (context.virtual_cp)
      context.virtual_cp->SetTicker(kRefreshMs * kNsPerMs, [this] { Refresh(); });
  }

  // Ends on SIGINT or SIGTERM, when a replayed signal is done, or by AutoExit.
  void RunMessageLoop(ProgramContext& context) override {
    pollfd signals{context.close_signal_fd, POLLIN, 0};
    while (!CP().IsShutDown()) {
      if (::poll(&signals, 1, kRefreshMs) > 0 && TakeCloseSignal(context) != 0) break;
      if (!context.virtual_cp) Refresh();
    }
  }

  void IOThreadEnded() override { printer_.Refresh(); }

 private:
  void Refresh() {
    printer_.Refresh();
    if (Settings.AutoExit != 0 && DecoderState.TimeSet == 1) CP().Shutdown();
  }

  DisplayPrinter printer_;
};

}  // namespace

int RunHeadless(const Options& options, std::FILE* display) {
  HeadlessFrontEnd front_end(display);
  return RunProgram(options, front_end);
}

}  // namespace tempul
