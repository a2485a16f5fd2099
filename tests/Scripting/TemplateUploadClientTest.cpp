// The scripted upload client: the exact expression it evaluates, texts that reach
// the protocol unchanged and never run, the handler kept until close, the queries
// it answers and the rotation table.
#include <gtest/gtest.h>

#include "RubyTestSupport.h"
#include "Scripting/RubyException.h"
#include "Scripting/RubyTemplateUploadClient.h"

using rubytest::Value;

namespace {

// Loads a small Ruby protocol into the interpreter and uploads through it, so that what the
// protocol echoes shows what crossed from C++ to Ruby and back. The class and its $made and $ran
// globals outlive the context that defined them, which is how the client finds EchoProto later.
// The second test calls the query handler directly, without a script.
[[maybe_unused]] const testing::Environment* const kBridge =
    testing::AddGlobalTestEnvironment(new rubytest::BridgeEnvironment);

// A protocol that reports what it was given; $made counts its objects.
const char kProtocol[] = R"(
$made = 0
$ran = false
class EchoProto
  def initialize(bridge)
    @bridge = bridge
    $made += 1
  end
  def upload(local, remote, again, settings)
    raise 'refused ***SKIPPED***' if remote == 'skip'
    @bridge.update_transfer_status(10, 4)
    @bridge.set_status_message('half way')
    [local, remote, again, settings['unique_id'], @bridge.get_destination_path_for_image_filename(local),
     @bridge.user_abort?, $made].map(&:to_s).join('|')
  end
end
Marshal.dump(SK::UploadSettings.with_protocol({ 'a' => 1 }, 'EchoProto'))
)";

TEST(TemplateUploadClient, TheExpressionAndItsLiterals) {
  // Fixed to the letter: texts become quoted literals, the retry flag and the unique id go in
  // bare, and ||= makes a handler only when none is there yet.
  EXPECT_EQ(ScriptedTemplateUploadClient::UploadExpression("a", "b", true, "m", 7),
            "local_filepath, remote_filename, is_retry, upload_spec__marshalled = \"a\".dup.force_encoding('UTF-8'),"
            "\"b\".dup.force_encoding('UTF-8'),true,\"m\".dup.force_encoding('UTF-8'); upload_spec = "
            "Marshal.load(upload_spec__marshalled); upload_spec['unique_id'] = 7; proto_class = "
            "upload_spec.__uploader_protocol_class__; proto_handler ||= SK::TemplateUploadProtoHandler.new(proto_class)"
            "; proto_handler.image_upload(local_filepath, remote_filename, is_retry, upload_spec)");
  const std::string marshal = Value(kProtocol).getstr();
  ASSERT_FALSE(marshal.empty());

  ScriptedTemplateUploadClient client;
  // Holds a quote, a backslash, an interpolation that would set $ran, a newline, a zero byte and a
  // two-byte UTF-8 letter. The zero byte is appended on its own because a C string would end at
  // it.
  const std::string tricky = std::string("/p/a\"b\\c#{$ran = true}'\n") + '\0' + "\xc3\xa9.jpg";
  client.set_destination_path("remote/folder", tricky);
  const std::string answer = client.upload_file(tricky, "r\"#{1}", false, marshal, 4294967295u);
  // The unique id is the largest 32-bit unsigned value, and the closing 1 is $made: one protocol
  // object so far.
  EXPECT_EQ(answer, tricky + "|r\"#{1}|false|4294967295|remote/folder|false|1");
  EXPECT_FALSE(Value("$ran").bool_value());
  int64_t total = 0, done = 0;
  client.get_progress(total, done);
  EXPECT_EQ(total, 10);
  EXPECT_EQ(done, 4);
  EXPECT_TRUE(client.has_status_message());
  EXPECT_EQ(client.take_status_message(), "half way");
  EXPECT_EQ(client.take_status_message(), "");
  EXPECT_FALSE(client.has_status_message());

  // The handler is kept for the next file (a retry here), made again after close.
  client.set_abort(true);
  // No destination was set for /x, hence the empty field; the true after it is the abort flag, and
  // $made still at 1 shows the object was reused.
  EXPECT_NE(client.upload_file("/x", "y", true, marshal, 1).find("/x|y|true|1||true|1"), std::string::npos);
  client.set_abort(false);
  client.close();
  EXPECT_NE(client.upload_file("/x", "y", false, marshal, 1).find("|2"), std::string::npos);
  try {
    client.upload_file("/x", "skip", false, marshal, 1);
    ADD_FAILURE();
  } catch (const RubyException& e) {
    EXPECT_NE(std::string(e.what()).find("***SKIPPED***"), std::string::npos);
  }
  EXPECT_EQ(client.get_destination_path("/never"), "");
}

TEST(TemplateUploadClient, QueriesAndRotation) {
  ScriptedTemplateUploadClient client;
  std::vector<RubyQueryParam> results;
  EXPECT_FALSE(client.HandleRubyQuery({}, results));
  try {
    client.HandleRubyQuery({"no_such"}, results);
    ADD_FAILURE();
  } catch (const DynQueryException& e) {
    EXPECT_STREQ(e.what(), "RubyTemplateUploadClient::ruby_to_cpp_dispatch: No handler for query no_such.");
  }
  // The file is missing, yet the query counts as handled and gives no results; an unknown query
  // name throws instead.
  EXPECT_TRUE(client.HandleRubyQuery({"get_rotation_tag_and_rating_state", "/no/such/file.jpg"}, results));
  EXPECT_TRUE(results.empty());
  // 8 quarter turns are two full circles and come out as 0.
  for (auto [turns, degrees] : {std::pair{1, 90}, std::pair{3, 270}, std::pair{2, 180}, std::pair{8, 0}, std::pair{0, 0}})
    EXPECT_EQ(TemplateUploadRotationDegrees(turns), degrees) << turns;
}

}  // namespace
