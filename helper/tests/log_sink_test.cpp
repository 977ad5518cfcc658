// LogSink on real files: a private file appended line by line, one rotation aside at the size
// limit with the first line again at the head of the new file, lines lost to a file that
// cannot grow accounted for by one note, a path that cannot be opened costing nothing but the
// lines, paths that are not the user's private file refused, and one writer at a time.
#include "diagnostics/log_sink.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>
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

TEST(LogSink, AFileBegunByRotationStartsWithTheFirstLine) {
  const std::string path = test::make_scratch_dir() + "/q.log";
  LogSink sink(path, 30);
  int files = 0;
  sink.set_first_line([&files] { return "start " + std::to_string(++files); });
  sink.write_line("start 0");  // as the process writes its own first line
  sink.write_line(std::string(15, 'a'));
  sink.write_line(std::string(15, 'b'));  // 24 + 16 would pass 30
  EXPECT_EQ(contents(path + ".1"), "start 0\n" + std::string(15, 'a') + "\n");
  EXPECT_EQ(contents(path), "start 1\n" + std::string(15, 'b') + "\n");
}

// The file may not grow (as on a full disk): lines are lost, and once one can be written
// again, a note says how many went before it.
TEST(LogSink, LinesLostToAFileThatCannotGrowAreCountedInOneNote) {
  const std::string path = test::make_scratch_dir() + "/q.log";
  LogSink sink(path);
  ASSERT_TRUE(sink.is_open());
  sink.write_line("first");
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previous), 0);
  struct rlimit limit {}, saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  limit = saved;
  limit.rlim_cur = 6;  // "first\n" and not a byte more
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  for (int i = 0; i < 3; ++i) sink.write_line("lost");
  EXPECT_EQ(sink.lost_lines(), 3u);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
  ASSERT_EQ(::sigaction(SIGXFSZ, &previous, nullptr), 0);
  sink.write_line("after");
  EXPECT_EQ(sink.lost_lines(), 0u);
  EXPECT_EQ(contents(path), "first\n"
                            R"({"event":"lines_lost","lost":3})"
                            "\nafter\n");
}

// Paths that others could have prepared: nothing is written through them, and what they
// point at is left as it was.
TEST(LogSink, OnlyAPrivateRegularFileOfTheUserIsWritten) {
  const std::string dir = test::make_scratch_dir();
  const std::string guarded = dir + "/guarded";
  {
    std::ofstream(guarded) << "kept\n";
  }
  ASSERT_EQ(::chmod(guarded.c_str(), 0600), 0);
  struct Case {
    const char* what;
    std::function<void(const std::string&)> prepare;
  };
  const std::vector<Case> cases = {
      {"a symbolic link to a file of the user", [&](const std::string& p) { ASSERT_EQ(::symlink(guarded.c_str(), p.c_str()), 0); }},
      {"a dangling symbolic link", [&](const std::string& p) { ASSERT_EQ(::symlink((dir + "/created").c_str(), p.c_str()), 0); }},
      {"a file others may read", [](const std::string& p) {
         ASSERT_EQ(::close(::open(p.c_str(), O_CREAT | O_WRONLY, 0600)), 0);
         ASSERT_EQ(::chmod(p.c_str(), 0644), 0);
       }},
      {"a file anyone may write", [](const std::string& p) {
         ASSERT_EQ(::close(::open(p.c_str(), O_CREAT | O_WRONLY, 0600)), 0);
         ASSERT_EQ(::chmod(p.c_str(), 0666), 0);
       }},
      {"a second link to a private file", [&](const std::string& p) { ASSERT_EQ(::link(guarded.c_str(), p.c_str()), 0); }},
      {"a pipe", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir + "/" + std::to_string(&c - cases.data()) + ".log";
    c.prepare(path);
    const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);  // a pipe's reader
    LogSink sink(path);
    EXPECT_FALSE(sink.is_open());
    sink.write_line("x");
    if (reader != -1) ::close(reader);
  }
  EXPECT_EQ(contents(guarded), "kept\n");
  struct stat info {};
  EXPECT_NE(::lstat((dir + "/created").c_str(), &info), 0) << "a dangling link's target was created";

  // A private file of another user (the tests may change owners only as root).
  if (::geteuid() == 0) {
    const std::string theirs = dir + "/theirs.log";
    ASSERT_EQ(::close(::open(theirs.c_str(), O_CREAT | O_WRONLY, 0600)), 0);
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    LogSink sink(theirs);
    EXPECT_FALSE(sink.is_open());
  }
}

// Two writers would each rotate the file under the other: the second one writes nothing,
// and the path is free again once the first is done.
TEST(LogSink, OneWriterAtATime) {
  const std::string path = test::make_scratch_dir() + "/q.log";
  auto first = std::make_unique<LogSink>(path, 40);
  ASSERT_TRUE(first->is_open());
  LogSink second(path);
  EXPECT_FALSE(second.is_open());
  second.write_line("second");
  for (int i = 0; i < 5; ++i) first->write_line("first " + std::to_string(i) + std::string(10, '.'));
  LogSink during_rotations(path);
  EXPECT_FALSE(during_rotations.is_open()) << "the file begun by a rotation is locked too";
  first.reset();
  LogSink later(path);
  EXPECT_TRUE(later.is_open());
  EXPECT_EQ(contents(path).find("second"), std::string::npos);
}

TEST(LogSink, APathThatCannotBeOpenedOnlyLosesLines) {
  for (const std::string& path : {test::make_scratch_dir() + "/missing/q.log",
                                 test::make_scratch_dir()}) {  // a directory
    SCOPED_TRACE(path);
    LogSink sink(path);
    EXPECT_FALSE(sink.is_open());
    sink.write_line("x");
    sink.write_line("y");
    EXPECT_EQ(sink.lost_lines(), 2u);
  }
}

}  // namespace
}  // namespace qf
