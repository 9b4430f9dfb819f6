// The writer thread behind every output: whole lines in order, a full disk
// that leaves whole lines only, a reader that stops reading, and the close
// that ends in bounded time whatever the reader does.
#include "files/LineWriter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace tempul {
namespace {

using Clock = std::chrono::steady_clock;

// Collects the reports of a writer.
struct Reports {
  LineWriter::Config Config(LineWriter::WhenFull when_full, std::size_t most = 256 * 1024) {
    LineWriter::Config config;
    config.when_full = when_full;
    config.most_queued = most;
    config.report = [this](const std::string& message) {
      std::lock_guard lock(mutex);
      messages.push_back(message);
    };
    return config;
  }
  std::vector<std::string> Taken() {
    std::lock_guard lock(mutex);
    return messages;
  }
  std::mutex mutex;
  std::vector<std::string> messages;
};

std::string Line(int i) { return "line " + std::to_string(i) + " of the output\n"; }

TEST(LineWriter, WritesWholeLinesInOrder) {
  test::TempDir dir;
  Reports reports;
  const int fd = ::open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  std::string expected;
  {
    LineWriter writer(fd, true, "out.txt", reports.Config(LineWriter::WhenFull::kWait, 4096));
    for (int i = 0; i < 20000; ++i) {
      ASSERT_TRUE(writer.Write(Line(i)));
      expected += Line(i);
    }
    writer.Flush();
    EXPECT_EQ(dir.Read("out.txt"), expected);
    EXPECT_TRUE(writer.Finish(Clock::now() + std::chrono::seconds(10)));
    EXPECT_FALSE(writer.Write("after the end\n"));
  }
  EXPECT_EQ(dir.Read("out.txt"), expected);
  EXPECT_TRUE(reports.Taken().empty());
}

// A disk that fills up part way through a line (the file size limit stands in
// for it): the file is cut back to its last whole line, the fault reported
// once, and nothing more is written.
TEST(LineWriter, FullDiskLeavesWholeLinesOnly) {
  test::TempDir dir;
  const int result = test::RunInChild(
      [] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1000, 1000};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 50;
        Reports reports;
        const int fd = ::open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) return 51;
        LineWriter writer(fd, true, "out.txt", reports.Config(LineWriter::WhenFull::kWait));
        for (int i = 0; i < 200; ++i) {
          writer.Write(Line(i));
          writer.Flush();  // one line a write, so that the limit falls inside a line
        }
        if (writer.Finish(Clock::now() + std::chrono::seconds(10))) return 1;
        if (reports.Taken() != std::vector<std::string>{"out.txt: cannot write: File too large"})
          return 2;
        return 0;
      },
      /*as_nobody=*/false);
  EXPECT_EQ(result, 0);
  const std::string text = dir.Read("out.txt");
  std::string whole;
  for (int i = 0; whole.size() + Line(i).size() <= 1000; ++i) whole += Line(i);
  EXPECT_EQ(text, whole);
}

// On the real time line a line that finds the queue full is lost rather
// than waited for: the writer of a pipe nobody reads never blocks.
TEST(LineWriter, FullQueueDropsWithOneReport) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  Reports reports;
  {
    LineWriter writer(fds[1], true, "the pipe", reports.Config(LineWriter::WhenFull::kDrop, 1024));
    int dropped = 0;
    for (int i = 0; i < 100000; ++i)
      if (!writer.Write(Line(i))) ++dropped;
    EXPECT_GT(dropped, 90000);
    EXPECT_TRUE(writer.Failed());
    const auto start = Clock::now();
    EXPECT_FALSE(writer.Finish(start));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
  }
  EXPECT_EQ(reports.Taken(),
            std::vector<std::string>{"the pipe: lines are lost: the output does not keep up"});
  ::close(fds[0]);
}

// A recording stops at its first lost line, so that it has no gap: nothing
// more is written even once there is room again.
TEST(LineWriter, StopAfterLossWritesNothingMore) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  Reports reports;
  LineWriter::Config config = reports.Config(LineWriter::WhenFull::kDrop, 64);
  config.stop_after_loss = true;
  std::string got;
  {
    LineWriter writer(fds[1], true, "the pipe", config);
    int accepted = 0;
    while (writer.Write(Line(accepted))) ++accepted;
    EXPECT_TRUE(writer.Failed());
    // Read what came through; the queue empties, and still nothing is taken.
    writer.Flush();
    char buffer[4096];
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    ASSERT_GT(n, 0);
    got.assign(buffer, static_cast<std::size_t>(n));
    EXPECT_FALSE(writer.Write(Line(accepted)));
    std::string expected;
    for (int i = 0; i < accepted; ++i) expected += Line(i);
    EXPECT_EQ(got, expected);
  }
  EXPECT_EQ(reports.Taken().size(), 1u);
  ::close(fds[0]);
}

// On a virtual time line the writer waits for room, until the shut-down
// tells it to stop waiting; then the close gives up on the reader at its
// deadline.
TEST(LineWriter, WaitingWriterIsReleasedByStopWaiting) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  Reports reports;
  LineWriter writer(fds[1], true, "the pipe", reports.Config(LineWriter::WhenFull::kWait, 1024));
  std::atomic<int> written{0};
  std::atomic<bool> returned{false};
  std::thread producer([&] {
    for (int i = 0; i < 100000; ++i)
      if (writer.Write(Line(i))) ++written;
    returned = true;
  });
  // The pipe and the queue fill up; then the producer waits.
  while (written.load() < 2000 && !returned.load()) std::this_thread::yield();
  EXPECT_FALSE(returned.load());
  writer.StopWaiting();
  producer.join();
  EXPECT_LT(written.load(), 100000);
  const auto start = Clock::now();
  EXPECT_FALSE(writer.Finish(start + std::chrono::milliseconds(100)));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(reports.Taken().size(), 1u);
  ::close(fds[0]);
}

// A reader that comes back gets every line, in order.
TEST(LineWriter, SlowReaderGetsEverything) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  Reports reports;
  std::string expected, got;
  std::thread reader([&] {
    char buffer[512];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
      got.append(buffer, static_cast<std::size_t>(n));
  });
  {
    LineWriter writer(fds[1], true, "the pipe", reports.Config(LineWriter::WhenFull::kWait, 512));
    for (int i = 0; i < 5000; ++i) {
      ASSERT_TRUE(writer.Write(Line(i)));
      expected += Line(i);
    }
    EXPECT_TRUE(writer.Finish(Clock::now() + std::chrono::seconds(30)));
  }
  reader.join();
  EXPECT_EQ(got, expected);
  EXPECT_TRUE(reports.Taken().empty());
}

}  // namespace
}  // namespace tempul
