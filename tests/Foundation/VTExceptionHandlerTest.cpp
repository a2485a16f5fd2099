// Exception traces in the main log: the two name tables, the trace text, a caught
// exception of the program's own type inside a background run's guard, an ignored
// name, and an uncaught exception ending a child process.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>

#include "Foundation/AppFolders.h"
#include "Foundation/SKLog.h"
#include "Foundation/ThreadedJob.h"
#include "Foundation/VTExceptionHandler.h"
#include "TestSupport.h"

// Names of the tables stand for our own types; these two are test types.
class NSRTFException : public SKException {
 public:
  using SKException::SKException;
};

namespace {

// Its name is in neither table, so an exception of this type is both logged and traced.
class DiskFault : public SKException {
 public:
  using SKException::SKException;
};

// Inlining would take away the function's own stack frame, and the trace checks look for it by
// name.
[[gnu::noinline]] void RaiseDiskFault(const char* reason) { throw DiskFault(reason); }

// E has to be constructible from a C string, which holds for the SKException types here and for
// std::runtime_error alike.
template <typename E>
struct ThrowingJob : CJob {
  bool DoJob(CProgressInfo*) override { throw E("the job's own fault"); }
};

struct TraceTest : ::testing::Test {
  std::string logDir;
  void SetUp() override {
    logDir = sktest::MakeTempDir("log");
    // The log is written below the cache path, so pointing it at a fresh folder lets a case read
    // its own entries only.
    SKLibUtils::SetDiskCachePath(logDir + "/");
  }
  std::string Log() const { return sktest::ReadFile(logDir + "/SK.log"); }
};

}  // namespace

TEST(VTExceptionHandler, NameTables) {
  struct Case {
    const char* name;
    const char* reason;
    bool log, trace;
  };
  // Names have to match in full: NSRTFExceptionX is logged although it begins with a listed name.
  // For NSInternalInconsistencyException the reason decides as well, so "lockFocus failed" is
  // dropped and "other reason" is kept. Two rows are logged but get no trace.
  const Case cases[] = {
      {"VTStackTrace", "", false, false},
      {"NSImageCacheException", "x", false, false},
      {"GIFReadingException", "x", false, false},
      {"NSRTFException", "x", false, false},
      {"NSInternalInconsistencyException", "lockFocus failed", false, false},
      {"NSInternalInconsistencyException", "other reason", true, true},
      {"NSPortTimeoutException", "x", true, false},
      {"NSAccessibilityException", "x", true, false},
      {"NSRTFExceptionX", "x", true, true},
      {"DiskFault", "", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " / " + c.reason);
    EXPECT_EQ(VTExceptionHandler::shouldLogException(c.name, c.reason), c.log);
    // The answer of shouldAbortForException is what the trace column holds.
    EXPECT_EQ(VTExceptionHandler::shouldAbortForException(c.name, c.reason), c.trace);
  }
}

TEST(VTExceptionHandler, TraceTextHeaderReasonAndNumberedFrames) {
  // With no addresses the text ends after the reason and has no frame lines.
  EXPECT_EQ(VTExceptionHandler::stringFromStackTrace("DiskFault", "no space", {}),
            "An exception of type DiskFault occurred.\nno space\n");
  std::vector<void*> stack;
  try {
    RaiseDiskFault("no space");
  } catch (const SKException& e) {
    stack = e.StackAddresses();
  }
  // The checks below look for frames 1 and 2, so a shorter stack could not satisfy them.
  ASSERT_GT(stack.size(), 2u);
  const std::string text = VTExceptionHandler::stringFromStackTrace("DiskFault", "no space", stack);
  const std::string header = "An exception of type DiskFault occurred.\nno space\n";
  ASSERT_EQ(text.compare(0, header.size(), header), 0) << text;
  // A frame line starts with its number, right-aligned in six columns, then a tab: five spaces,
  // "1" and the tab make the 7 characters compared.
  EXPECT_EQ(text.compare(header.size(), 7, "     1\t"), 0) << text;
  EXPECT_NE(text.find("\n     2\t"), std::string::npos);
  // Demangled names of the frames: the raising function by name, no mangled "_Z".
  EXPECT_NE(text.find("RaiseDiskFault(char const*)"), std::string::npos) << text;
  EXPECT_EQ(text.find(" _Z"), std::string::npos) << text;
  EXPECT_EQ(text.back(), '\n');
}

TEST_F(TraceTest, CaughtOwnExceptionInABackgroundRunLeavesItsTrace) {
  ThrowingJob<DiskFault> job;
  // The run's guard catches the exception and turns it into the result 8, so nothing is thrown
  // into the test.
  EXPECT_EQ(RunThreadedJob(nullptr, nullptr, &job, false, 0), 8);
  const std::string log = Log();
  // The type name is logged demangled and with its scope, hence the "(anonymous namespace)::" in
  // front.
  const size_t at = log.find("An exception of type (anonymous namespace)::DiskFault occurred.\nthe job's own fault\n");
  ASSERT_NE(at, std::string::npos) << log;
  // The search starts at the header found above, so the frame has to come after this entry's
  // header.
  EXPECT_NE(log.find("     1\t", at), std::string::npos);
}

TEST_F(TraceTest, IgnoredNameAndForeignExceptionWithoutStack) {
  // This type stands outside the unnamed namespace on purpose. Inside it the demangled name would
  // carry the namespace in front and no longer equal the table's entry.
  ThrowingJob<NSRTFException> ignored;
  // An ignored name only keeps the exception out of the log; the run still fails with 8.
  EXPECT_EQ(RunThreadedJob(nullptr, nullptr, &ignored, false, 0), 8);
  ThrowingJob<std::runtime_error> foreign;
  EXPECT_EQ(RunThreadedJob(nullptr, nullptr, &foreign, false, 0), 8);
  const std::string log = Log();
  EXPECT_EQ(log.find("NSRTFException"), std::string::npos) << log;
  // An exception without stack information gives only the header lines.
  const std::string header = "An exception of type std::runtime_error occurred.\nthe job's own fault\n";
  const size_t at = log.find(header);
  ASSERT_NE(at, std::string::npos) << log;
  // The foreign job ran last, so any numbered frame after its header would have to be its own.
  EXPECT_EQ(log.find("     1\t", at), std::string::npos);
}

TEST_F(TraceTest, UncaughtExceptionWritesItsTraceBeforeTheProcessEnds) {
  // EXPECT_DEATH runs the block in a child process, so neither the installed handler nor the crash
  // touches the test process. Its last argument is matched against the child's error output, so
  // the reason has to show up there as well as in the log.
  EXPECT_DEATH(
      {
        VTExceptionHandler::Install();
        std::thread([] { RaiseDiskFault("out of the thread"); }).join();
      },
      "out of the thread");
  // The log is a file on disk, which is how the parent can read what the child wrote before it
  // ended.
  const std::string log = Log();
  const size_t at = log.find("An exception of type (anonymous namespace)::DiskFault occurred.\nout of the thread\n");
  ASSERT_NE(at, std::string::npos) << log;
  // The frames must be those of the thread that threw, so the raising function has to appear among
  // them.
  EXPECT_NE(log.find("RaiseDiskFault", at), std::string::npos);
}
