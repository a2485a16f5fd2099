// The services scripts call: asynchronous queries, logging switches, the proxy,
// the cache path, files and folders, and bitmaps (checked with ImageMagick).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <atomic>
#include <memory>

#include "Foundation/AppUtils.h"
#include "Foundation/SKLog.h"
#include "RubyTestSupport.h"

using rubytest::Error;
using rubytest::FunctionHandler;
using rubytest::Value;

namespace {

// Runs short Ruby scripts through the bridge and compares the text that comes back with a fixed
// expectation. Scripts outside the async test go through Text, which evaluates in a context of its
// own, or through Error, which turns a raised exception into its message; the async test holds one
// context with a handler over its whole table. The interpreter and the proxy secret store are
// shared by the process, so a test that changes $SAFE or the store sets it back.
[[maybe_unused]] const testing::Environment* const kBridge =
    testing::AddGlobalTestEnvironment(new rubytest::BridgeEnvironment);

std::string Text(const std::string& code) {
  RubyContext context;
  return context.Eval(code);
}

TEST(AsyncQuery, Table) {
  std::atomic<int> calls{0};
  // The reply is built from the first parameter, so it shows which query it belongs to: 'b' gives
  // 'answer b'. Throwing for 'bad' shows how a C++ exception travels back to the script.
  FunctionHandler handler([&](const std::vector<RubyQueryParam>& params, std::vector<RubyQueryParam>& results) {
    ++calls;
    if (params[0].getstr() == "bad") throw std::runtime_error("bad async");
    results.emplace_back("answer " + params[0].getstr());
  });
  // Declared after the handler, so it is destroyed first and the handler outlives the context that
  // was given its address.
  RubyContext context;
  context.SetQueryHandler(&handler);
  // The script reaches its own context through the run loop's thread local.
  const std::string prefix = "cx = Thread.current[:sk_context]; ";
  EXPECT_EQ(context.Eval(prefix + "cx.context_data_token.to_s"), std::to_string(context.DataToken()));
  struct Case {
    const char* code;
    const char* expected;
  } cases[] = {
      {"SK::AsyncQuery.new.completed?", "RbAsyncQuery::completed: No async query thread exists."},
      {"SK::AsyncQuery.new.result", "RbAsyncQuery::result: No async query thread exists."},
      {"q = SK::AsyncQuery.new.kickoff_async_query(cx, ['a']); r = q.result; "
       "q.kickoff_async_query(cx, ['b']); r + ', ' + q.result",
       "answer a, answer b"},
      {"q = SK::AsyncQuery.new.kickoff_async_query(cx, ['a']); sleep 0.01 until q.completed?; "
       "q.kickoff_async_query(cx, ['b'])",
       "RbAsyncQuery::kickoff_async_query: Async query thread already exists."},
      {"q = SK::AsyncQuery.new.kickoff_async_query(cx, ['a']); q.result; q.result",
       "RbAsyncQuery::result: No async query thread exists."},
      {"q = SK::AsyncQuery.new.kickoff_async_query(cx, ['bad']); begin; q.result; rescue => e; "
       "e.message + ' / ' + q.kickoff_async_query(cx, ['c']).result; end",
       "bad async / answer c"},
      {"SK::AsyncQuery.new.kickoff_async_query(SK::RubyContext.new, ['a'])",
       "fetch_rcxt_or_raise: RubyContext wrapped extension data not initialized"},
  };
  for (const Case& c : cases) {
    // The parentheses make a case of several statements one expression for to_s, and the rescue
    // turns an error into its message. Replies and failures can then be compared the same way.
    std::string code = prefix + "begin; (" + c.code + ").to_s; rescue => e; e.message; end";
    EXPECT_EQ(context.Eval(code), c.expected) << c.code;
  }
  context.SetAsyncQueriesAllowed(false);
  EXPECT_EQ(context.Eval(prefix + "begin; SK::AsyncQuery.new.kickoff_async_query(cx, ['a']); rescue => e; e.message; end"),
            "RubyContext state prohibits async queries.");
  // The fourth case waited for its query to complete but did not fetch the result; the count is
  // expected to be back at zero all the same.
  EXPECT_EQ(context.AsyncQueriesInFlight(), 0);
}

TEST(ScriptServices, LoggingSwitchesAndCachePath) {
  // True because the bridge environment writes INGEST_LOGGING ON to the debug switch file before
  // it starts the interpreter; SHUTDOWN_LOGGING is not in that file.
  EXPECT_EQ(Text("SK::Logging.query_logging_active_for?(SK::Logging::INGEST_LOGGING.to_s).to_s"), "true");
  EXPECT_EQ(Text("SK::Logging.query_logging_active_for?(SK::Logging::SHUTDOWN_LOGGING.to_s).to_s"), "false");
  EXPECT_EQ(Error("SK::Logging.query_logging_active_for?(SK::Logging::INGEST_LOGGING)"),
            "sk_logging_active_for: rbstr_to_vtstr failed");
  EXPECT_EQ(Text("SK::Logging.constants.size.to_s"), "10");
  EXPECT_EQ(Text("SK::SKLibUtils.app_cache_path"), SKLibUtils::GetDiskCachePath());
}

TEST(ScriptServices, FilesAndFolders) {
  std::string root = sktest::MakeTempDir("disk");
  sktest::WriteFile(root + "/a", "x");
  mkdir((root + "/b").c_str(), 0700);
  sktest::WriteFile(root + "/b/name", "y");
  std::string folder = ruby_string_literal(root);
  // readdir stays in one folder and marks a subfolder with a trailing slash; find also goes down
  // into b. The lists are sorted in the script so the test does not depend on directory order.
  EXPECT_EQ(Text("SK::DiskUtils.readdir(" + folder + ").sort.join(',')"), "a,b/");
  EXPECT_EQ(Text("SK::DiskUtils.find(" + folder + ").sort.join(',')"), "a,b/,b/name");
  EXPECT_EQ(Text("SK::DiskUtils.find_abs(" + folder + ").all? { |p| p.start_with?(" + folder + " + '/') }.to_s"),
            "true");
  EXPECT_EQ(Text("SK::DiskUtils.find(" + folder + " + '/missing').inspect"), "[]");
  // Zero and high bytes survive; the file holds exactly them and no work file is left.
  std::string path = ruby_string_literal(root + "/bytes.bin");
  EXPECT_EQ(Text("d = (0..255).map(&:chr).join * 2; SK::DiskUtils.write_binary_file(" + path +
                 ", d); r = SK::DiskUtils.read_binary_file(" + path + "); (r == d.b && r.encoding == Encoding::BINARY).to_s"),
            "true");
  std::string written = sktest::ReadFile(root + "/bytes.bin");
  // 512 is the 256 byte values twice over. It is an ASSERT because indexes 0 and 511 are read
  // next, the first and last byte of the pattern.
  ASSERT_EQ(written.size(), 512u);
  EXPECT_EQ(static_cast<unsigned char>(written[0]), 0);
  EXPECT_EQ(static_cast<unsigned char>(written[511]), 255);
  EXPECT_EQ(Text("SK::DiskUtils.readdir(" + folder + ").size.to_s"), "3");
  EXPECT_EQ(Text("SK::DiskUtils.exist?(" + path + ").to_s"), "true");
  EXPECT_EQ(Error("SK::DiskUtils.read_binary_file(" + ruby_string_literal(root + "/none") + ")"),
            "Error reading file '" + root + "/none'.");
  EXPECT_EQ(Error("SK::DiskUtils.write_binary_file(" + ruby_string_literal(root + "/no/such/f") + ", 'x')"),
            "Error writing file '" + root + "/no/such/f'.");
  EXPECT_EQ(Error("SK::DiskUtils.exist?(:a)"), "diskutils_exist: failed to convert ruby pathname to VTString");
  // From Ruby 3.0 on $SAFE is an ordinary global that outlives the script, so the ensure must
  // clear it or later bridge calls in this process would be refused as well.
  EXPECT_EQ(Error("$SAFE = 2; begin; SK::DiskUtils.exist?('/'); ensure; $SAFE = nil; end"),
            "Insecure: SK bridge call at $SAFE>1");
}

// Reports no password until stored is set. The test keeps its own shared pointer so it can flip
// the flag after the store was handed over.
struct FakeStore : ProxySecretStore {
  bool stored = false;
  Result FindNetworkPassword(const std::string&, int, std::string& user, std::string& password,
                             std::string&) override {
    if (!stored) return Result::kNotFound;
    user = "proxyuser";
    password = "hunter2";
    return Result::kFound;
  }
};

TEST(ScriptServices, ProxySettingsAndTheMaskedPassword) {
  for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY"}) unsetenv(name);
  auto store = std::make_shared<FakeStore>();
  AppUtils::SetProxySecretStore(store);
  EXPECT_EQ(Text("SK.http_proxy_settings.inspect"), "nil");
  setenv("http_proxy", "http://proxy.example:3128/", 1);
  // Without stored credentials the array has two elements, host and port, with the port as an
  // integer; with them it has four, so index 3 used below is the password.
  EXPECT_EQ(Text("SK.http_proxy_settings.inspect"), "[\"proxy.example\", 3128]");
  store->stored = true;
  EXPECT_EQ(Text("SK.http_proxy_settings.inspect"), "[\"proxy.example\", 3128, \"proxyuser\", \"hunter2\"]");
  // A script that logs the password logs it masked.
  Text("SK::RubyBridge.dbgprint('pw=' + SK.http_proxy_settings[3] + \"\\n\"); SK::RubyBridge.dbgprint(:sym)");
  std::string log = sktest::ReadFile(SKGetMainLogger().GetFilePath());
  EXPECT_EQ(log.find("hunter2"), std::string::npos) << log;
  EXPECT_NE(log.find("pw=********"), std::string::npos) << log;
  EXPECT_NE(log.find("rubybridge_dbgprint: failed to convert rbstr to VTString"), std::string::npos) << log;
  // Drops the fake so that later tests in this process do not receive its credentials.
  AppUtils::SetProxySecretStore(nullptr);
}

// The RGB of each pixel of a small image file, as ImageMagick reads it.
std::vector<std::array<int, 3>> Pixels(const std::string& path) {
  // Raw output is three bytes per pixel, row by row, so a 2 x 2 image gives 12 bytes and four
  // entries, with (0, 0) at index 0 and (1, 1) at index 3.
  sktest::RunResult result = sktest::Run({"convert", path, "-depth", "8", "rgb:-"});
  std::vector<std::array<int, 3>> pixels;
  // Writing the bound as i + 2 avoids an unsigned wrap on empty output and leaves out an
  // incomplete last pixel. The casts keep a byte of 255 from reading as -1 where char is signed.
  for (size_t i = 0; i + 2 < result.out.size(); i += 3)
    pixels.push_back({static_cast<unsigned char>(result.out[i]), static_cast<unsigned char>(result.out[i + 1]),
                      static_cast<unsigned char>(result.out[i + 2])});
  return pixels;
}

TEST(ScriptBitmap, DrawCopySaveAndLoad) {
  ASSERT_TRUE(sktest::HaveProgram("convert")) << "ImageMagick is a test dependency (scripts/deps)";
  std::string root = sktest::MakeTempDir("bitmap");
  std::string one = ruby_string_literal(root + "/one.jpg"), copy = ruby_string_literal(root + "/copy.jpg");
  EXPECT_EQ(Text("SK::KIV.rgb(255, 128, 1).to_s"), "4286578689");
  // Channels are cut to their low eight bits: 511 becomes 255, -128 becomes 128 and 257 becomes 1,
  // which is the colour of the line above.
  EXPECT_EQ(Text("SK::KIV.rgb(511, -128, 257).to_s"), "4286578689");
  EXPECT_EQ(Text("SK::KIV::BitMap.new(0, 0).width.to_s"), "0");
  EXPECT_EQ(Error("b = SK::KIV::BitMap.new(2, 2); b.release; b.width"), "no bitmap allocated");
  // 'x' is no valid coordinate, yet the released bitmap is what gets reported: that check comes
  // before the arguments are converted.
  EXPECT_EQ(Error("b = SK::KIV::BitMap.new(2, 2); b.release; b.fillrect('x', 0, 0, 0, 0)"), "no bitmap allocated");
  EXPECT_EQ(Text("SK::KIV::BitMap.new(2, 2).save_jpeg('" + root + "/missing/x.jpg', 90, false).class.to_s"),
            "SK::KIV::BitMap");
  // One red pixel on 2 x 2; the copy gets a green one, the source stays as it was.
  EXPECT_EQ(Text("b = SK::KIV::BitMap.new(2, 2); b.fillrect(0, 0, 1, 1, SK::KIV.rgb(255, 0, 0)); "
                 "c = b.dup; c.fillrect(1, 1, 1, 1, SK::KIV.rgb(0, 255, 0)); "
                 "b.save_jpeg(" + one + ", 100, false); c.save_jpeg(" + copy + ", 100, false); "
                 "[c.width, c.height].inspect"),
            "[2, 2]");
  auto source = Pixels(root + "/one.jpg");
  auto duplicate = Pixels(root + "/copy.jpg");
  ASSERT_EQ(source.size(), 4u);
  ASSERT_EQ(duplicate.size(), 4u);
  // JPEG is lossy even at quality 100, so the colours are tested against wide limits instead of
  // exact values.
  EXPECT_GT(source[0][0], 200);
  for (int i = 1; i < 4; ++i) EXPECT_LT(source[i][0] + source[i][1] + source[i][2], 120) << i;
  // Index 3 is where the copy got its green pixel; it stays dark here because dup has pixels of
  // its own.
  EXPECT_LT(source[3][1], 60);
  EXPECT_GT(duplicate[0][0], 200);
  EXPECT_GT(duplicate[3][1], 200);
  // Loading a real file gives its size; a file that is no image fails clearly.
  EXPECT_EQ(Text("b = SK::KIV::BitMap.load(" + one + "); [b.width, b.height, b.class].inspect"),
            "[2, 2, SK::KIV::BitMap]");
  sktest::WriteFile(root + "/junk.jpg", "not a picture");
  EXPECT_EQ(Error("SK::KIV::BitMap.load(" + ruby_string_literal(root + "/junk.jpg") + ")"), "unable to load bitmap");
  EXPECT_EQ(Error("SK::KIV::BitMap.load(:x)"), "unable to convert image path argument to string");
  EXPECT_NE(Error("SK::KIV::BitMap.new(2, 2).stretchdraw_into(3, 0, 0, 1, 1)").find("SK::KIV::BitMap"),
            std::string::npos);
  // Scaling and rotation swap and change the sizes as the library does.
  EXPECT_EQ(Text("b = SK::KIV::BitMap.new(4, 2); b.rotate(1); s = [b.width, b.height]; b.scale(8, 6, true); "
                 "(s + [b.width, b.height]).inspect"),
            "[2, 4, 8, 6]");
  EXPECT_EQ(Text("b = SK::KIV::BitMap.new(40, 20); b.drawtext('DejaVu Sans', 10, SK::KIV.rgb(255, 255, 255), "
                 "'Hi', 0, 2, 40, 0).class.to_s"),
            "SK::KIV::BitMap");
}

}  // namespace
