#include "files/LineWriter.h"

#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tempul {

namespace {

// How long one wait for room on a pipe or a terminal lasts before the writer
// looks whether it is to give up.
constexpr int kPollMs = 50;
// Most bytes one write takes: on a pipe no more than the pipe takes whole
// (so a write that poll allowed never blocks), on a file as much as is there.
constexpr std::size_t kMostPipeWrite = PIPE_BUF;
constexpr std::size_t kMostFileWrite = 64 * 1024;

}  // namespace

LineWriter::LineWriter(int fd, bool owned, std::string name, Config config)
    : fd_(fd), owned_(owned), name_(std::move(name)), config_(std::move(config)) {
  struct stat st;
  if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) {
    regular_ = true;
    const off_t at = ::lseek(fd_, 0, SEEK_CUR);
    offset_ = at < 0 ? 0 : at;
  }
  // Signals are for the program's main thread. The writer is made with every
  // signal blocked, so that none can reach it before it runs (a close signal
  // taken by it would end the program at once).
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  thread_ = std::thread([this] { Run(); });
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

LineWriter::~LineWriter() {
  Finish(std::chrono::steady_clock::now() + std::chrono::seconds(1));
}

bool LineWriter::Write(std::string_view text) {
  if (text.empty()) return true;
  std::unique_lock lock(mutex_);
  if (stopped_ || closing_ || refusing_) return false;
  if (queued_bytes_ + text.size() > config_.most_queued && queued_bytes_ > 0) {
    if (config_.when_full == WhenFull::kWait && !no_waiting_) {
      changed_.wait(lock, [&] {
        return stopped_ || refusing_ || no_waiting_ || queued_bytes_ == 0 ||
               queued_bytes_ + text.size() <= config_.most_queued;
      });
      if (stopped_ || refusing_) return false;
    }
    if (queued_bytes_ > 0 && queued_bytes_ + text.size() > config_.most_queued) {
      Lose(lock, name_ + ": lines are lost: the output does not keep up");
      return false;
    }
  }
  queue_.emplace_back(text);
  queued_bytes_ += text.size();
  ++queued_total_;
  lock.unlock();
  changed_.notify_all();
  return true;
}

void LineWriter::StopWaiting() {
  {
    std::lock_guard lock(mutex_);
    no_waiting_ = true;
  }
  changed_.notify_all();
}

void LineWriter::Flush() {
  std::unique_lock lock(mutex_);
  const uint64_t target = queued_total_;
  changed_.wait(lock, [&] { return done_total_ >= target || stopped_; });
}

bool LineWriter::Finish(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  if (!closing_) {
    closing_ = true;
    no_waiting_ = true;
    changed_.notify_all();
    if (!changed_.wait_until(lock, deadline,
                             [&] { return done_total_ >= queued_total_ || stopped_; })) {
      give_up_ = true;
      changed_.notify_all();
    }
    lock.unlock();
    thread_.join();
    if (owned_) ::close(fd_);
    lock.lock();
  }
  return !failed_;
}

bool LineWriter::Failed() const {
  std::lock_guard lock(mutex_);
  return failed_;
}

std::string LineWriter::Error() const {
  std::lock_guard lock(mutex_);
  return error_;
}

void LineWriter::ReportOnce(const std::string& message) {
  if (config_.report)
    config_.report(message);
  else
    WriteStandardError("tempul: " + message + "\n");
}

namespace {
std::atomic<LineWriter*> standard_error{nullptr};
}  // namespace

void SetStandardErrorWriter(LineWriter* writer) { standard_error.store(writer); }

void WriteStandardError(std::string_view text) {
  if (LineWriter* writer = standard_error.load()) {
    writer->Write(text);
    return;
  }
  WriteWhole(STDERR_FILENO, text);
}

int WriteWhole(int fd, std::string_view text) {
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return 0;
}

// Called with the lock held; reports after letting it go, so that a report
// that writes somewhere slow holds no one up.
void LineWriter::Lose(std::unique_lock<std::mutex>& lock, const std::string& message) {
  const bool first = !failed_;
  failed_ = true;
  if (config_.stop_after_loss) refusing_ = true;
  if (first) error_ = message;
  lock.unlock();
  changed_.notify_all();
  if (first) ReportOnce(message);
  lock.lock();
}

void LineWriter::DropQueued() {
  queue_.clear();
  queued_bytes_ = 0;
  done_total_ = queued_total_;
}

// What is queued is not written: the deadline has passed. unwritten: lines
// of the batch that was being written.
void LineWriter::GiveUp(std::unique_lock<std::mutex>& lock, std::size_t unwritten) {
  std::size_t lost = unwritten;
  for (const std::string& piece : queue_)
    lost += static_cast<std::size_t>(std::count(piece.begin(), piece.end(), '\n'));
  DropQueued();
  Lose(lock, name_ + ": " + std::to_string(lost) + (lost == 1 ? " line was" : " lines were") +
                 " not written: the output did not take them in time");
}

bool LineWriter::WriteOut(const std::string& text) {
  const char* p = text.data();
  std::size_t left = text.size();
  const std::size_t most = regular_ ? kMostFileWrite : kMostPipeWrite;
  while (left > 0) {
    if (!regular_) {
      // Wait for room in steps, so that the deadline can end the wait.
      pollfd out{fd_, POLLOUT, 0};
      const int ready = ::poll(&out, 1, kPollMs);
      if (ready < 0 && errno != EINTR) return false;
      if (ready <= 0) {
        std::lock_guard lock(mutex_);
        if (give_up_) {
          errno = 0;
          return false;
        }
        continue;
      }
    }
    const ssize_t n = ::write(fd_, p, std::min(left, most));
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
    if (regular_) offset_ += n;
  }
  return true;
}

void LineWriter::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return !queue_.empty() || closing_ || stopped_; });
    if (stopped_ || (queue_.empty() && closing_)) break;
    if (give_up_) {
      GiveUp(lock, 0);
      break;
    }
    // A batch of whole lines, one write for all of them.
    std::string batch;
    std::size_t pieces = 0;
    const std::size_t most = regular_ ? kMostFileWrite : kMostPipeWrite;
    while (!queue_.empty() && (batch.empty() || batch.size() + queue_.front().size() <= most)) {
      batch += queue_.front();
      queued_bytes_ -= queue_.front().size();
      queue_.pop_front();
      ++pieces;
    }
    lock.unlock();
    changed_.notify_all();  // room in the queue
    const int64_t start = offset_;
    const bool ok = WriteOut(batch);
    const int error = errno;
    lock.lock();
    done_total_ += pieces;
    if (!ok) {
      if (give_up_ && error == 0) {
        // The deadline passed while the reader did not read.
        GiveUp(lock, static_cast<std::size_t>(std::count(batch.begin(), batch.end(), '\n')));
        break;
      }
      std::string message = name_ + ": cannot write: " + std::strerror(error ? error : EIO);
      if (regular_) {
        // Keep whole lines only: back to the end of the last line written.
        const std::size_t written = static_cast<std::size_t>(offset_ - start);
        const std::size_t whole = batch.rfind('\n', written == 0 ? 0 : written - 1);
        const bool none = written == 0 || whole == std::string::npos;
        const int64_t keep = start + (none ? 0 : static_cast<int64_t>(whole) + 1);
        if (keep != offset_ && ::ftruncate(fd_, keep) != 0)
          message += " (and the last line cannot be cut off)";
        offset_ = keep;
        ::lseek(fd_, keep, SEEK_SET);
      }
      stopped_ = true;  // a file that failed once is written no more
      DropQueued();
      Lose(lock, message);
      if (config_.on_write_error) config_.on_write_error();
      break;
    }
    changed_.notify_all();  // for Flush
  }
  stopped_ = true;
  lock.unlock();
  changed_.notify_all();
}

}  // namespace tempul
