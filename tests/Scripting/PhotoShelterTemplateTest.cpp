// The built-in "PhotoShelter" upload template against a stand-in of the service's v3
// API on loopback (tests/fixtures/photoshelter/service.py), through sktool
// upload-template: the requests it records are the documented ones, a refused login
// uploads nothing, unusable settings are refused before anything is sent, and a
// certificate the system does not trust ends the connection before the password goes,
// and a cancel part way through a file stops it with nothing stored.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "RubyTestSupport.h"
#include "Scripting/RubyException.h"
#include "Scripting/RubyTemplateUploadClient.h"
#include "Scripting/TemplateDialogs.h"
#include "TestSupport.h"
#include "tests/Upload/FtpTestServer.h"

namespace {

namespace fs = std::filesystem;

// Copies two photos into a temporary folder for each test, starts a fixture server process, drives
// an upload at it and judges the outcome from the exit code and output, the request lines the
// server recorded and the files it stored. The server has to be up before the upload, because its
// port goes into the service address. Four tests run sktool as a child process. The last one calls
// ScriptedTemplateUploadClient and evaluates Ruby in this process, so it relies on the environment
// registered here.
[[maybe_unused]] const testing::Environment* const kBridge =
    testing::AddGlobalTestEnvironment(new rubytest::BridgeEnvironment);

// The folder part is dropped when these are copied, so the file names must differ: copy_file fails
// when its target already exists.
const char* const kPhotos[] = {"jpeg/gps/FurnaceCreekInn.jpg", "jpeg/gps/Nikon_Coolpix_P6000_DSCN0010.jpg"};

// googletest builds a new fixture object for each test, so SetUp gives every test its own photo
// folder, record path and store.
class PhotoShelterTemplateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_photos = sktest::MakeTempDir("psphotos") + "/photos";
    fs::create_directories(m_photos);
    for (const char* path : kPhotos) {
      const std::string source = sktest::TestDataPath(path);
      // An empty path means that the test data lacks this file, and there would be nothing to
      // copy.
      if (source.empty()) SK_MISSING("camera test file " << sktest::LastMissingTestData());
      fs::copy_file(source, m_photos + "/" + fs::path(path).filename().string());
    }
    m_record = sktest::MakeTempDir("psrecord") + "/requests.jsonl";
    m_store = sktest::MakeTempDir("psstore");
  }

  // The extra arguments go after the fixed ones: --cert and --key for the TLS test, --read-limit
  // for the cancel test. Callers check ok() before they use port().
  std::unique_ptr<ftptest::FixtureServerProcess> Start(std::vector<std::string> extra = {}) {
    std::vector<std::string> argv = {"/usr/bin/python3", sktest::FixturePath("photoshelter/service.py"), "--record",
                                     m_record, "--store", m_store};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return std::make_unique<ftptest::FixtureServerProcess>(argv);
  }

  // The caller's sets follow the defaults, so a test names only what it changes. With
  // {"ftp_password=wrong"} sktool is given ftp_password=secret and later ftp_password=wrong, and
  // the tests rely on the later one winning.
  sktest::RunResult Upload(const std::string& service, std::vector<std::string> sets) {
    std::vector<std::string> argv = {sktest::SktoolPath(), "upload-template", m_photos, "--template", "PhotoShelter"};
    std::vector<std::string> all = {"ftp_server=" + service, "ftp_username=me@example.com", "ftp_password=secret",
                                    "ps_api_key=K3Y", "ps_gallery_id=G0001"};
    all.insert(all.end(), sets.begin(), sets.end());
    for (const std::string& set : all) {
      argv.push_back("--set");
      argv.push_back(set);
    }
    return sktest::Run(argv);
  }

  // One recorded request's JSON line per entry.
  std::vector<std::string> Requests() const {
    std::vector<std::string> lines;
    // No record file counts as no requests, so a test can ask before the server has written
    // anything.
    const std::string text = fs::exists(m_record) ? sktest::ReadFile(m_record) : std::string();
    size_t start = 0;
    // Only lines ended by a newline count. Of "a\nb" just "a" is returned, which keeps a line
    // still being written out of the result.
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      lines.push_back(text.substr(start, end - start));
    return lines;
  }

  // The text of the run's upload logs.
  static std::string Logs(const sktest::RunResult& run) {
    std::string text;
    size_t start = 0;
    for (size_t end; (end = run.out.find('\n', start)) != std::string::npos; start = end + 1) {
      const std::string line = run.out.substr(start, end - start);
      // A log is recognised by an output line that is nothing but a path ending in ".log" to an
      // existing file; the summary and other lines drop out here.
      if (line.size() > 4 && line.compare(line.size() - 4, 4, ".log") == 0 && fs::exists(line))
        text += sktest::ReadFile(line);
    }
    return text;
  }

  // A plain substring search, not JSON parsing: the field must be spelled as recorded, with the
  // space after the colon.
  static bool Has(const std::string& line, const std::string& field) { return line.find(field) != std::string::npos; }

  std::string m_photos, m_record, m_store;
};

TEST_F(PhotoShelterTemplateTest, OneLoginThenOneDocumentedUploadPerPhoto) {
  auto service = Start();
  ASSERT_TRUE(service->ok());
  const sktest::RunResult run = Upload("http://127.0.0.1:" + std::to_string(service->port()), {});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("OK 2, SKIPPED 0, ERROR 0"), std::string::npos) << run.out << run.err;
  const std::vector<std::string> requests = Requests();
  // One login and two uploads make three. This is an ASSERT because the indexing below needs all
  // three entries.
  ASSERT_EQ(requests.size(), 3u) << sktest::ReadFile(m_record);
  const std::string& login = requests[0];
  for (const char* field : {"\"path\": \"/psapi/v3/mem/authenticate\"", "\"api_key\": \"K3Y\"",
                            "\"content_type\": \"application/x-www-form-urlencoded\"", "\"email\": \"me@example.com\"",
                            "\"mode\": \"cookie\"", "\"password_matched\": true"})
    EXPECT_TRUE(Has(login, field)) << field << " in " << login;
  for (size_t i = 1; i < 3; ++i) {
    const std::string& upload = requests[i];
    for (const char* field : {"\"path\": \"/psapi/v3/mem/image/upload\"", "\"api_key\": \"K3Y\"",
                              "\"content_type\": \"multipart/form-data\"", "\"gallery_id\": \"G0001\""})
      EXPECT_TRUE(Has(upload, field)) << field << " in " << upload;
    // The login asks for cookie mode, so each upload has to carry the session's cookie; an empty
    // one would mean that the login was not used.
    EXPECT_FALSE(Has(upload, "\"cookie\": \"\"")) << upload;
  }
  // Each photo arrived byte for byte under its own name.
  for (const char* path : kPhotos) {
    const std::string name = fs::path(path).filename().string();
    // md5sum prints the 32 hex digits of the sum first and the file name after them.
    const std::string md5 = sktest::Run({"md5sum", m_photos + "/" + name}).out.substr(0, 32);
    // Looks through all the requests, so the test does not depend on the order in which the photos
    // are sent. Name and sum must match in the same line.
    bool recorded = false;
    for (const std::string& line : requests)
      recorded = recorded || (Has(line, "\"filename\": \"" + name + "\"") && Has(line, "\"md5\": \"" + md5 + "\""));
    EXPECT_TRUE(recorded) << name;
    EXPECT_EQ(sktest::ReadFile(m_store + "/G0001/" + name), sktest::ReadFile(m_photos + "/" + name)) << name;
  }
}

TEST_F(PhotoShelterTemplateTest, ARefusedLoginFailsEveryPhotoAndUploadsNothing) {
  auto service = Start();
  ASSERT_TRUE(service->ok());
  const sktest::RunResult run =
      Upload("http://127.0.0.1:" + std::to_string(service->port()), {"ftp_password=wrong"});
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.out.find("OK 0, SKIPPED 0, ERROR 2"), std::string::npos) << run.out << run.err;
  // The output holds only the counts; the reason for a failure is in the upload logs.
  EXPECT_NE(Logs(run).find("The service refused the login: Invalid email or password."), std::string::npos)
      << Logs(run);
  for (const std::string& line : Requests()) EXPECT_TRUE(Has(line, "/psapi/v3/mem/authenticate")) << line;
  EXPECT_TRUE(fs::is_empty(m_store));
}

TEST_F(PhotoShelterTemplateTest, UnusableSettingsAreRefusedBeforeAnythingIsSent) {
  auto service = Start();
  ASSERT_TRUE(service->ok());
  // Plain http is accepted for this loopback address, as the other tests show, while the first
  // case below expects it to be refused for another host.
  const std::string local = "http://127.0.0.1:" + std::to_string(service->port());
  // An empty set means no override, so the service address alone is at fault. The API key of a
  // single space shows that blanks count as no key.
  struct Case {
    std::string service;
    std::string set;
    const char* text;
  } cases[] = {
      {"http://photos.example.com", "", "The service address must start with https://"},
      {"ftp://127.0.0.1", "", "The service address is not a web address"},
      {local, "ps_gallery_id=", "Enter the ID of the gallery"},
      {local, "ps_api_key= ", "Enter the API key."},
      {local, "ftp_username=", "Enter the e-mail address"},
      {local, "jpeg_quality=high", "The JPEG quality must be a whole number"},
  };
  for (const Case& c : cases) {
    const sktest::RunResult run = Upload(c.service, c.set.empty() ? std::vector<std::string>{} : std::vector{c.set});
    EXPECT_NE(run.exitCode, 0) << c.text;
    // These refusals are reported on the error stream, unlike failed uploads, which appear in the
    // output's counts and the logs.
    EXPECT_NE(run.err.find(c.text), std::string::npos) << c.text << ": " << run.err;
  }
  EXPECT_TRUE(Requests().empty());
}

TEST_F(PhotoShelterTemplateTest, ACertificateTheSystemDoesNotTrustEndsTheConnectionBeforeTheLogin) {
  SK_SKIP_WITHOUT_PROGRAM("openssl");
  const std::string keys = sktest::MakeTempDir("pstls");
  const sktest::RunResult made =
      sktest::Run({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                   "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", keys + "/key.pem", "-out", keys + "/cert.pem"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  auto service = Start({"--cert", keys + "/cert.pem", "--key", keys + "/key.pem"});
  ASSERT_TRUE(service->ok());
  const sktest::RunResult run = Upload("https://127.0.0.1:" + std::to_string(service->port()), {});
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.out.find("OK 0, SKIPPED 0, ERROR 2"), std::string::npos) << run.out << run.err;
  EXPECT_NE(Logs(run).find("The service's certificate was refused"), std::string::npos) << Logs(run);
  // No recorded request at all means that not even the login, which carries the password, arrived.
  EXPECT_TRUE(Requests().empty()) << sktest::ReadFile(m_record);
  EXPECT_TRUE(fs::is_empty(m_store));
}

TEST_F(PhotoShelterTemplateTest, ACancelPartWayThroughAFileStopsItAndNothingIsStored) {
  // A 6 MB file read by the service at 1 MB a second.
  auto service = Start({"--read-limit", "1000000"});
  ASSERT_TRUE(service->ok());
  const std::string big = sktest::MakeTempDir("psbig") + "/big.jpg";
  // 6291456 bytes at 1000000 a second take a little over six seconds, which leaves time to cancel
  // in mid-file.
  std::string bytes(6 * 1048576, '\0');
  // The content depends on the index alone, so it is the same in each run: byte 0 is 0, and byte 1
  // is 2654435761 >> 13 = 324027, cut to its low eight bits, 187.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
  sktest::WriteFile(big, bytes);
  // Loads the template here, since no sktool does it for this test. The closing nil keeps load's
  // own result from being converted for the return.
  rubytest::Value("SK::Templates.load(:upload, [" + ruby_string_literal(TemplateFileUploadDialog::BuiltinTemplateFolder()) +
                  "]); nil");
  const std::string settings =
      rubytest::Value("Marshal.dump(SK::UploadSettings.with_protocol({'ftp_server' => 'http://127.0.0.1:" +
                      std::to_string(service->port()) +
                      "', 'ftp_username' => 'me@example.com', 'ftp_password' => 'secret', 'ps_api_key' => 'K3Y', "
                      "'ps_gallery_id' => 'G0001'}, 'SK::UploadTemplates::PhotoShelter::Protocol'))")
          .getstr();
  ScriptedTemplateUploadClient client;
  std::string error;
  // An exception that leaves a thread's function ends the program, so the error is kept as text.
  // It is read only after join, which orders the two threads' access.
  std::thread sender([&] {
    try {
      client.upload_file(big, "big.jpg", false, settings, 7);
    } catch (const RubyException& e) {
      error = e.what();
    }
  });
  // Cancelled once a part of the file has gone.
  EXPECT_TRUE(sktest::WaitUntil(
      [&] {
        int64_t total = 0, done = 0;
        client.get_progress(total, done);
        // Both counts start at 0, so this stays false until progress is reported, and it is false
        // again once the whole file has gone.
        return done > 0 && done < total;
      },
      30));
  client.set_abort(true);
  sender.join();
  EXPECT_NE(error.find("The upload was cancelled."), std::string::npos) << error;
  EXPECT_TRUE(fs::is_empty(m_store));
  // The server writes its record in its own process and may do so after upload_file has returned.
  // The two requests are the login and the upload that was cut off.
  EXPECT_TRUE(sktest::WaitUntil([&] { return Requests().size() == 2; }, 10));
  ASSERT_EQ(Requests().size(), 2u);
  EXPECT_TRUE(Has(Requests()[1], "\"incomplete\": true")) << Requests()[1];
}

}  // namespace
