// LogSink on real files: a private file appended line by line, one rotation aside at the size
// limit, lines lost to a reader that does not keep up accounted for by one note, and a path
// that cannot be opened costing nothing but the lines.
#include "diagnostics/log_sink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/quillfern_process.h"

namespace qf {
namespace {

std::string contents(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The descriptor flags of the open descriptor that refers to `path`; -1 when none does.
int descriptor_flags_of(const std::string& path) {
  struct stat target {};
  if (::stat(path.c_str(), &target) != 0) return -1;
  for (int fd = 3; fd < 1024; ++fd) {
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_dev == target.st_dev && info.st_ino == target.st_ino) {
      return ::fcntl(fd, F_GETFD);
    }
  }
  return -1;
}

TEST(LogSink, AppendsLinesToAFileOnlyTheUserCanRead) {
  const std::string path = test::make_scratch_dir() + "/q.log";
  {
    LogSink sink(path);
    ASSERT_TRUE(sink.is_open());
    sink.write_line(R"({"a":1})");
  }
  LogSink again(path);  // a later process appends to what is there
  again.write_line(R"({"b":2})");
  EXPECT_EQ(contents(path), "{\"a\":1}\n{\"b\":2}\n");
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // Not inherited by anything started from quillfern.
  const int flags = descriptor_flags_of(path);
  ASSERT_NE(flags, -1);
  EXPECT_TRUE(flags & FD_CLOEXEC);
}

TEST(LogSink, MovesAFullFileAsideOnceAndStartsAfresh) {
  const std::string path = test::make_scratch_dir() + "/q.log";
  const std::string line(9, 'x');  // 10 bytes with its "\n"
  LogSink sink(path, 25);
  sink.write_line(line);
  sink.write_line(line);
  EXPECT_EQ(contents(path), line + "\n" + line + "\n");
  sink.write_line("third");  // 20 + 6 bytes would pass 25
  EXPECT_EQ(contents(path + ".1"), line + "\n" + line + "\n");
  EXPECT_EQ(contents(path), "third\n");
  sink.write_line(line);
  sink.write_line("fifth");  // 16 + 6: still under
  sink.write_line(line);     // 22 + 10: aside again, replacing the older one
  EXPECT_EQ(contents(path + ".1"), "third\n" + line + "\nfifth\n");
  EXPECT_EQ(contents(path), line + "\n");
  EXPECT_EQ(sink.lost_lines(), 0u);
}

TEST(LogSink, LinesLostToAFullPipeAreCountedInOneNote) {
  const std::string path = test::make_scratch_dir() + "/q.fifo";
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_NE(reader, -1);
  LogSink sink(path);
  ASSERT_TRUE(sink.is_open());
  const std::string big(4000, 'y');
  while (sink.lost_lines() < 3) sink.write_line(big);  // the pipe fills; nothing blocks

  std::string drained;
  char buffer[65536];
  for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;) drained.append(buffer, n);
  // Only whole lines went into the pipe.
  ASSERT_FALSE(drained.empty());
  std::istringstream lines(drained);
  for (std::string line; std::getline(lines, line);) EXPECT_EQ(line, big);
  EXPECT_EQ(drained.back(), '\n');

  sink.write_line("after");
  EXPECT_EQ(sink.lost_lines(), 0u);
  std::string rest;
  for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;) rest.append(buffer, n);
  EXPECT_EQ(rest, R"({"event":"lines_lost","lost":3})"
                  "\nafter\n");
  ::close(reader);
}

TEST(LogSink, APathThatCannotBeOpenedOnlyLosesLines) {
  for (const std::string& path : {test::make_scratch_dir() + "/missing/q.log",
                                 test::make_scratch_dir(),  // a directory
                                 test::make_scratch_dir() + "/no-reader.fifo"}) {
    SCOPED_TRACE(path);
    if (path.ends_with(".fifo")) {
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    }
    LogSink sink(path);
    EXPECT_FALSE(sink.is_open());
    sink.write_line("x");
    sink.write_line("y");
    EXPECT_EQ(sink.lost_lines(), 2u);
  }
}

}  // namespace
}  // namespace qf
