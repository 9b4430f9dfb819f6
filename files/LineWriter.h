// Lines of text written to a descriptor by a thread of their own, so that the
// thread that makes them never waits for a slow disk or a reader that has
// stopped reading: the display's lines, the event stream, a recording.
//
// The lines wait in a queue of bounded size. When it is full, a line is
// either dropped (on the real time line, where the I/O thread must never
// wait) or, on a virtual time line, waited for until there is room or until
// StopWaiting. A write error or the first lost line is reported once, through
// the report function, when it happens. On a regular file only whole lines
// stay: a write that fails part way is cut back to the end of the last whole
// line, so the file always reads. On a pipe or a terminal the writer waits
// for room in small steps, so that Finish ends in bounded time whatever the
// reader does.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace tempul {

class LineWriter {
 public:
  enum class WhenFull {
    kDrop,  // the line is lost
    kWait,  // the caller waits for room (until StopWaiting)
  };
  struct Config {
    WhenFull when_full = WhenFull::kWait;
    // Once a line has been lost (dropped or not written), write nothing more:
    // for a recording, where a gap would make the rest wrong.
    bool stop_after_loss = false;
    std::size_t most_queued = 256 * 1024;  // bytes
    // Called once, on whichever thread found the fault, with a message such
    // as "out.signal: cannot write: No space left on device". Null: "tempul:
    // <message>" goes to standard error.
    std::function<void(const std::string&)> report;
    // Called once, on the writer's thread, after the report of a write that
    // failed (a reader gone, a full disk): the output is gone for good. Not
    // for lines lost to a full queue or to the deadline.
    std::function<void()> on_write_error;
  };

  // Writes to fd, which it closes at the end when owned. name stands for the
  // output in messages.
  LineWriter(int fd, bool owned, std::string name, Config config);
  LineWriter(int fd, bool owned, std::string name)
      : LineWriter(fd, owned, std::move(name), Config()) {}
  ~LineWriter();  // Finish with a short deadline, if not done yet
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;

  // Queues text, whole lines each ending in "\n". False when it is lost.
  bool Write(std::string_view text);
  // From now on a full queue drops instead of waiting; wakes every waiting
  // writer. For the shut-down, before the threads that write are joined.
  void StopWaiting();
  // Waits until everything queued so far has been written, or has failed.
  void Flush();
  // No more lines: writes what is queued, giving up at the deadline (the
  // rest is lost and reported), and ends the thread. True when every line
  // was written.
  bool Finish(std::chrono::steady_clock::time_point deadline);

  // True once a line was lost or a write failed.
  bool Failed() const;
  // The first fault's message, or "".
  std::string Error() const;
  int fd() const { return fd_; }

 private:
  void Run();
  // Writes text whole; false on an error (errno kept) or when told to give up.
  bool WriteOut(const std::string& text);
  void Lose(std::unique_lock<std::mutex>& lock, const std::string& message);
  void GiveUp(std::unique_lock<std::mutex>& lock, std::size_t unwritten);
  // With the lock held: what is queued will not be written, and counts as
  // done, so that Flush and Finish wait for it no longer.
  void DropQueued();
  void ReportOnce(const std::string& message);

  const int fd_;
  const bool owned_;
  const std::string name_;
  const Config config_;
  bool regular_ = false;  // a regular file: cut back to whole lines on an error
  int64_t offset_ = 0;    // where the next byte goes in a regular file

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> queue_;
  std::size_t queued_bytes_ = 0;
  uint64_t queued_total_ = 0;   // pieces ever queued
  uint64_t done_total_ = 0;     // pieces written or given up
  bool no_waiting_ = false;
  bool closing_ = false;        // no more lines (Finish was called)
  bool give_up_ = false;        // the deadline has passed
  bool failed_ = false;         // a line was lost; error_ tells the first loss
  bool stopped_ = false;        // nothing more is written
  bool refusing_ = false;       // no new line is taken (what is queued is still written)
  std::string error_;
  std::thread thread_;
};

// Writes text whole to fd at once, on the calling thread: 0, or the errno of
// the write that failed (EIO when one took nothing).
int WriteWhole(int fd, std::string_view text);

// Standard error for messages and boxes without a display: through the
// writer installed here (so that a reader that stopped reading holds no one
// up), or, without one, written at once.
void SetStandardErrorWriter(LineWriter* writer);  // nullptr: written at once
void WriteStandardError(std::string_view text);

}  // namespace tempul
