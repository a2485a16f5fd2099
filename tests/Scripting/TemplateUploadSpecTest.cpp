// The upload settings a template hands back become the upload records: each key's
// reading, the refusals, the one-byte clamps, the box units; the repeat-last-upload
// rules; and the gallery's fit and option rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>

#include "Cache/SKCache.h"
#include "FakeChoosers.h"
#include "Document/CSKDoc.h"
#include "KIV/KIV.h"
#include "ReadEncodingSupport.h"
#include "Records/KIVPrefs.h"
#include "Scripting/RubyException.h"
#include "Scripting/TemplateDialogs.h"
#include "Scripting/TemplateUploadSpec.h"
#include "Foundation/PathUtils.h"
#include "Settings/SettingsStore.h"
#include "Upload/FTPAsDialog.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsStore.h"
#include "TestSupport.h"
#include "Upload/FTPStructs.h"
#include "Variables/ExpandVariables.h"
#include "VariablesEngineSupport.h"
#include "tests/support/ProgramServiceOverride.h"

namespace {

// Builds a settings hash around four base keys that the reader accepts, so a test names just the
// key it is about. The base template name is "FTP", which the test of the last settings relies on
// when it asks for that name.
RubyQueryParam Settings(std::initializer_list<std::pair<const char*, RubyQueryParam>> entries) {
  RubyQueryParam settings;
  // The value has to be a hash before gethash() is dereferenced below.
  settings.set_empty_hash();
  (*settings.gethash())["__template_name__"] = RubyQueryParam("FTP");
  (*settings.gethash())["upload_processing_type"] = RubyQueryParam("originals");
  (*settings.gethash())["save_photos_subdir_type"] = RubyQueryParam("subdir");
  (*settings.gethash())["scale_type"] = RubyQueryParam("none");
  // Runs after the base keys so that a test's entry wins over a base entry of the same name:
  // {"scale_type", "box"} replaces "none". In the other order the base would hide what the test
  // passed.
  for (const auto& [key, value] : entries) (*settings.gethash())[key] = value;
  return settings;
}

// Runs the reader in its constructor, so a check can look at both records filled by one call;
// several settings land in info and options alike. A refusal thrown by the reader leaves the
// constructor and fails the test, because nothing here catches it.
struct Read {
  FTPAsInfo info;
  FTPAsOptions options;
  Read(const RubyQueryParam& settings, bool isFTP, UploadSettingsPrefs prefs = {}) {
    ReadUploadSettings(settings, isFTP, prefs, info, options);
  }
};

// Returns the text of the refusal, or the marker "(accepted)" when the reader throws nothing, so a
// missing refusal shows up as a readable string mismatch. The FTP flag is fixed to true. An
// exception of another type is not caught here and fails the calling test.
std::string Refusal(const RubyQueryParam& settings) {
  FTPAsInfo info;
  FTPAsOptions options;
  try {
    ReadUploadSettings(settings, true, {}, info, options);
  } catch (const DynQueryException& e) {
    // The text is copied into the returned string while the exception still exists; handing out
    // the bare pointer would leave it dangling.
    return e.what();
  }
  return "(accepted)";
}

// Lays one key per row over the base settings and checks the fields it should reach. Numbers out
// of range behave differently by key: jpeg_quality is clamped, 300 to 100 and -5 to 0, while
// max_concurrent_uploads keeps the low byte, so 258 reads as 2 (258 - 256).
TEST(TemplateUploadSpec, EachKeyBecomesItsRecordField) {
  using Check = std::function<bool(const Read&)>;
  struct Case {
    const char* key;
    // A default RubyQueryParam() stands for a key without a value, and the rows pin what that
    // means: destination style 0, exists style 1, the JPEG as render source, and inches as the box
    // unit. The marshal rows build their string with an explicit length, because it contains a
    // zero byte that would otherwise end it early.
    RubyQueryParam value;
    // Chooses between the FTP and the template reading, which treat some keys differently.
    // "skip_if_remote" gives style 3 for FTP but 0 for a template, and "__settings_marshal__" is
    // kept for a template but left empty for FTP.
    bool isFTP;
    Check check;
  } cases[] = {
      {"ftp_server", "example.test", true, [](const Read& r) { return r.info.m_connection.m_host == "example.test"; }},
      {"ftp_port", int64_t{2121}, true, [](const Read& r) { return r.info.m_connection.m_port == "2121"; }},
      {"ftp_username", "u", true, [](const Read& r) { return r.info.m_connection.m_user == "u"; }},
      {"ftp_password", "p\"w", true, [](const Read& r) { return r.info.m_connection.m_password == "p\"w"; }},
      {"ftp_anonymous", true, true, [](const Read& r) { return r.info.m_connection.m_anonymous; }},
      {"ftp_passive", false, true, [](const Read& r) { return !r.info.m_connection.m_passive; }},
      {"ftp_upload_path", "in/{year}", true,
       [](const Read& r) { return r.info.m_connection.m_upload_path == "in/{year}" && r.info.m_upload_path == "in/{year}"; }},
      {"ftp_copy_options", "dest_with_dated_folder", true,
       [](const Read& r) { return r.info.m_connection.m_destination_style == 1; }},
      {"ftp_copy_options", "dest_with_name", true, [](const Read& r) { return r.info.m_connection.m_destination_style == 2; }},
      {"ftp_copy_options", "dest_with_dated_folder_and_name", true,
       [](const Read& r) { return r.info.m_connection.m_destination_style == 3; }},
      {"ftp_copy_options", RubyQueryParam(), true, [](const Read& r) { return r.info.m_connection.m_destination_style == 0; }},
      {"ftp_dest_folder_name", "shoot", true,
       [](const Read& r) { return r.info.m_connection.m_destination_folder_name == "shoot"; }},
      {"ftp_file_exists_replace_style", "replace_remote", true, [](const Read& r) { return r.options.m_if_exists_style == 0; }},
      {"ftp_file_exists_replace_style", "rename_remote", true, [](const Read& r) { return r.options.m_if_exists_style == 2; }},
      {"ftp_file_exists_replace_style", "skip_if_remote", true, [](const Read& r) { return r.options.m_if_exists_style == 3; }},
      {"ftp_file_exists_replace_style", RubyQueryParam(), true, [](const Read& r) { return r.options.m_if_exists_style == 1; }},
      {"ftp_file_exists_replace_style", "skip_if_remote", false, [](const Read& r) { return r.options.m_if_exists_style == 0; }},
      {"upload_queue_key", "svc:acct", false,
       [](const Read& r) {
         // On the template path the queue key takes the place of the host, and the connection gets
         // kind 1, port "0" and passive off. FTP settings give kind 0, which the preferences test
         // checks.
         return r.info.m_connection.m_kind == 1 && r.info.m_connection.m_host == "svc:acct" &&
                r.info.m_connection.m_port == "0" && !r.info.m_connection.m_passive;
       }},
      {"upload_path", "/a", false, [](const Read& r) { return r.info.m_upload_path == "/a"; }},
      {"__settings_marshal__", std::string("\x04\x08{\x00", 4), false,
       [](const Read& r) { return r.info.m_spec_marshal == std::string("\x04\x08{\x00", 4); }},
      {"__settings_marshal__", "ignored", true, [](const Read& r) { return r.info.m_spec_marshal.empty(); }},
      {"upload_processing_type", "originals_gif_jpeg_png_tiff_only", true,
       [](const Read& r) { return r.info.m_processing_type == 7 && r.options.m_processing_type == 7; }},
      {"upload_processing_type", "save_as_jpeg", true, [](const Read& r) { return r.info.m_processing_type == 1; }},
      {"send_incompatible_originals_as", "tiff", true,
       [](const Read& r) { return r.info.m_incompatible_as_tiff && r.options.m_incompatible_as_tiff; }},
      {"do_rename", true, true, [](const Read& r) { return r.options.m_do_rename; }},
      {"rename_string", "{seqn}", true,
       [](const Read& r) { return r.options.m_rename_text == "{seqn}" && r.info.m_rename_text == "{seqn}"; }},
      {"apply_stationery_pad", true, true,
       [](const Read& r) { return r.options.m_apply_stationery_pad && r.info.m_apply_stationery_pad; }},
      {"send_wav_files", true, true, [](const Read& r) { return r.options.m_send_wav_files; }},
      {"save_transmitted_photos", true, true,
       [](const Read& r) { return r.options.m_save_transmitted && r.info.m_save_transmitted; }},
      {"save_photos_subdir_type", "specific", true, [](const Read& r) { return r.options.m_save_folder_kind == 1; }},
      {"save_photos_subdir", "Sent", true, [](const Read& r) { return r.options.m_save_subfolder == "Sent"; }},
      {"save_photos_specific_dir", "/k", true, [](const Read& r) { return r.options.m_specific_folder == "/k"; }},
      {"combined_raw_jpeg_upload_setting", "raw+jpeg", true, [](const Read& r) { return r.options.m_raw_jpeg_setting == 0; }},
      {"combined_raw_jpeg_upload_setting", "RAW", true, [](const Read& r) { return r.options.m_raw_jpeg_setting == 2; }},
      {"combined_raw_jpeg_upload_setting", "JPEG", true, [](const Read& r) { return r.options.m_raw_jpeg_setting == 1; }},
      {"raw_jpeg_render_source", "raw", true, [](const Read& r) { return !r.options.m_jpeg_is_render_source; }},
      {"raw_jpeg_render_source", RubyQueryParam(), true, [](const Read& r) { return r.options.m_jpeg_is_render_source; }},
      {"imgproc_resolution", int64_t{300}, true,
       [](const Read& r) { return r.info.m_resolution == 300 && r.options.m_resolution == 300; }},
      {"max_concurrent_uploads", int64_t{2}, true, [](const Read& r) { return r.info.m_max_concurrent_uploads == 2; }},
      {"max_concurrent_uploads", int64_t{258}, true, [](const Read& r) { return r.info.m_max_concurrent_uploads == 2; }},
      {"upload_display_name", "Shop", true, [](const Read& r) { return r.info.m_display_name == "Shop"; }},
      {"__upload_log_path__", "/logs", true, [](const Read& r) { return r.info.m_log_path == "/logs"; }},
      {"log_upload_type", "FTP", true, [](const Read& r) { return r.info.m_log_type == "FTP"; }},
      {"log_upload_acct", "me", true, [](const Read& r) { return r.info.m_log_account == "me"; }},
      {"jpeg_quality", int64_t{300}, true, [](const Read& r) { return r.info.m_jpeg_quality == 100; }},
      {"jpeg_quality", int64_t{-5}, true, [](const Read& r) { return r.info.m_jpeg_quality == 0; }},
      {"jpeg_max_file_size", int64_t{500000}, true, [](const Read& r) { return r.info.m_jpeg_max_file_size == 500000; }},
      {"subsample_chroma", true, true, [](const Read& r) { return r.info.m_subsample_chroma; }},
      {"apply_crop", false, true, [](const Read& r) { return !r.info.m_apply_crop; }},
      {"do_watermark", true, true, [](const Read& r) { return r.info.m_do_watermark; }},
      {"watermark_settings", "<w/>", true, [](const Read& r) { return r.info.m_watermark_settings == "<w/>"; }},
      {"convert_to_sRGB", true, true, [](const Read& r) { return r.info.m_convert_to_srgb; }},
      {"sharpen", true, true, [](const Read& r) { return r.info.m_sharpen; }},
      {"use_raw_previews", false, true, [](const Read& r) { return !r.info.m_use_raw_previews; }},
      {"scale_units_are_pixels", true, true, [](const Read& r) { return r.info.m_units_are_inches == 0; }},
      {"scale_units_are_pixels", RubyQueryParam(), true, [](const Read& r) { return r.info.m_units_are_inches == 1; }},
      {"preserve_exif", false, true, [](const Read& r) { return !r.info.m_preserve_exif; }},
  };
  for (const Case& c : cases) {
    // A new Read per row starts from default records, so a value set by one row cannot make a
    // later row pass.
    Read r(Settings({{c.key, c.value}}), c.isFTP);
    // Several rows share a key, and some differ just in the path, so the message names both.
    EXPECT_TRUE(c.check(r)) << c.key << (c.isFTP ? " (FTP)" : " (template)");
  }
}

// Follows the four scale types into numbers 0 to 3 of m_scale_type, of which 1 to 3 are covered
// here. A box in pixels loses its fraction, 300.7 becoming 300, and a box in inches is multiplied
// by the resolution: 2.5 at 200 gives 500 pixels. The first row expects 1.0 inch for 300 pixels at
// 200 per inch, the whole part of 1.5.
TEST(TemplateUploadSpec, ScalingAndPreferences) {
  struct Case {
    RubyQueryParam settings;
    // The percent and rect rows expect 1024 pixels and 5.0 inches although they set no box: those
    // are the values left when the scale type is not "box". Likewise percent stays 100, and width
    // and height stay 0, unless their own type is chosen.
    int type, boxPixels;
    double boxInches;
    int percent, width, height;
  } cases[] = {
      {Settings({{"scale_type", "box"}, {"scale_box_size", RubyQueryParam(300.7)}, {"scale_units_are_pixels", true},
             {"imgproc_resolution", int64_t{200}}}),
       1, 300, 1.0, 100, 0, 0},
      {Settings({{"scale_type", "box"}, {"scale_box_size", RubyQueryParam(2.5)}, {"imgproc_resolution", int64_t{200}}}), 1,
       500, 2.5, 100, 0, 0},
      {Settings({{"scale_type", "percent"}, {"scale_percent", int64_t{40}}}), 2, 1024, 5.0, 40, 0, 0},
      {Settings({{"scale_type", "rect"}, {"scale_width", int64_t{640}}, {"scale_height", int64_t{480}}}), 3, 1024, 5.0, 100,
       640, 480},
  };
  for (const Case& c : cases) {
    Read r(c.settings, true);
    EXPECT_EQ(r.info.m_scale_type, c.type);
    EXPECT_EQ(r.info.m_box_pixels, c.boxPixels);
    EXPECT_DOUBLE_EQ(r.info.m_box_inches, c.boxInches);
    EXPECT_EQ(r.info.m_scale_percent, c.percent);
    EXPECT_EQ(r.info.m_scale_width, c.width);
    EXPECT_EQ(r.info.m_scale_height, c.height);
  }
  // These two flags come from the preferences argument, as the settings hash below has no key for
  // them. The resolution unit has to reach both records, while the extension case is checked in
  // the options.
  UploadSettingsPrefs prefs;
  prefs.uppercaseExtensions = false;
  prefs.pixelsPerInch = false;
  Read r(Settings({}), true, prefs);
  EXPECT_FALSE(r.options.m_uppercase_extensions);
  EXPECT_FALSE(r.options.m_pixels_per_inch);
  EXPECT_FALSE(r.info.m_pixels_per_inch);
  EXPECT_EQ(r.info.m_connection.m_kind, 0);
}

// Pins the exact wording of each refusal, including the prefix, the offending value and the final
// period, so a change to any of them fails here.
TEST(TemplateUploadSpec, UnknownValuesAreRefusedWithTheScriptsText) {
  EXPECT_EQ(Refusal(Settings({{"upload_processing_type", "thumbnails"}})),
            "kickoff_upload(FTP): Unknown upload_processing_type thumbnails.");
  EXPECT_EQ(Refusal(Settings({{"scale_type", "fit"}})), "kickoff_upload(FTP): Unknown scale_type fit.");
  // Read whatever the keep-transmitted flag says.
  RubyQueryParam settings = Settings({{"save_transmitted_photos", false}});
  // The base always supplies this key, so it must be erased to test its absence. A missing key is
  // refused like an unknown value, with an empty value in the message: nothing stands between the
  // space and the period.
  settings.gethash()->erase("save_photos_subdir_type");
  EXPECT_EQ(Refusal(settings), "kickoff_upload(FTP): Unknown save_photos_subdir_type .");
}

// Walks through the remembered settings: nothing stored gives null, an empty name matches whatever
// was stored last, and a full name matches just the template that stored it. The state is shared
// by the whole process, so the test clears it at the start and at the end to stay independent of
// other tests.
TEST(TemplateUploadSpec, TheLastSettingsServeTheShortcut) {
  LastUploadSettings::Clear();
  EXPECT_EQ(LastUploadSettings::ForTemplate(""), nullptr);
  // The name to match later is not passed separately; it comes from "__template_name__" inside the
  // settings.
  LastUploadSettings::Set(Settings({}), true);
  EXPECT_NE(LastUploadSettings::ForTemplate("FTP"), nullptr);
  EXPECT_NE(LastUploadSettings::ForTemplate(""), nullptr);
  EXPECT_EQ(LastUploadSettings::ForTemplate("PhotoShelter"), nullptr);
  // The flag given to Set is kept with the settings, so a repeated upload knows which of the two
  // paths to take.
  EXPECT_TRUE(LastUploadSettings::ForTemplate("")->isFTP);
  LastUploadSettings::Clear();
  EXPECT_EQ(LastUploadSettings::ForTemplate(""), nullptr);
}

// Exercises the queries that must work with a null document. The return value tells whether the
// query is known, and the results vector carries the answer, so a known query may return true with
// nothing in it.
TEST(TemplateUploadSpec, QueriesWithoutDocumentAnswerAsTheScriptsExpect) {
  TemplateFileUploadDialog upload(SettingsStore::Current(), nullptr, {7, 9}, "FTP", true);
  std::vector<RubyQueryParam> results;
  EXPECT_TRUE(upload.HandleRubyQuery({"num_upload_files"}, results));
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].int_value(), 2);
  // Emptied so that the size check after the next query counts that query's answer alone.
  results.clear();
  // The size has not been computed here, and the script learns that from an empty result rather
  // than from false.
  EXPECT_TRUE(upload.HandleRubyQuery({"fetch_computed_jpeg_size"}, results));
  EXPECT_TRUE(results.empty());
  EXPECT_TRUE(upload.HandleRubyQuery({"initial_selected_template_name"}, results));
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].getstr(), "FTP");
  results.clear();
  EXPECT_TRUE(upload.HandleRubyQuery({"is_configure_only?"}, results));
  EXPECT_TRUE(results.at(0).bool_value());
  // An unknown name and a query with no name at all are both reported as not handled.
  EXPECT_FALSE(upload.HandleRubyQuery({"no_such_query"}, results));
  EXPECT_FALSE(upload.HandleRubyQuery({}, results));
  // Image indexes count from 1. With the two cells {7, 9} the valid indexes are 1 and 2, so 0 and
  // 3 probe just outside either end, and index 2 below yields cell 9.
  for (int64_t index : {int64_t{0}, int64_t{3}}) {
    try {
      // The second argument is the name of the asking query, which becomes the prefix of the error
      // text.
      upload.GetDocumentCell(index, "expand_vars");
      // Reached just when no exception was thrown; without it the loop would pass silently in that
      // case.
      ADD_FAILURE() << index;
    } catch (const DynQueryException& e) {
      EXPECT_EQ(std::string(e.what()), "expand_vars: Can't get document cell for image index " + std::to_string(index) +
                                           " - out of range.");
    }
  }
  EXPECT_EQ(upload.GetDocumentCell(2, "x"), 9u);
  TemplateHTMLExportDialog gallery(SettingsStore::Current(), nullptr, {1});
  results.clear();
  // With no document to measure, the requested size comes back unchanged, 123 by 45.
  EXPECT_TRUE(gallery.HandleRubyQuery({"calc_image_scaled_dimensions", "x", int64_t{123}, int64_t{45}}, results));
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].int_value(), 123);
  EXPECT_EQ(results[1].int_value(), 45);
}

// Checks that the smaller of the two ratios decides the size and that it never exceeds 1. For 4000
// x 3000 in 600 x 800 the ratios are 0.15 and 0.267, so the result is 600 x 450; 300 x 200 in 800
// x 800 stays as it is.
TEST(TemplateGallery, FitsInsideWithoutEnlargingAndClampsQuality) {
  struct Case {
    // In order: the source size, the limits, and the expected size.
    int w, h, mw, mh, ew, eh;
  } cases[] = {{4000, 3000, 800, 800, 800, 600},
               {4000, 3000, 600, 800, 600, 450},
               {300, 200, 800, 800, 300, 200},
               {3000, 4000, 800, 800, 600, 800}};
  for (const Case& c : cases) {
    int w = 0, h = 0;
    FitInside(c.w, c.h, c.mw, c.mh, w, h);
    EXPECT_EQ(w, c.ew) << c.w << "x" << c.h;
    EXPECT_EQ(h, c.eh) << c.w << "x" << c.h;
  }
  // The pairs hold the quality in the hash and the quality in use: values beyond 0 to 100 move to
  // the nearer end, and 80 passes through.
  for (auto [given, used] : {std::pair{150, 100}, std::pair{-5, 0}, std::pair{80, 80}}) {
    RubyQueryParam hash;
    hash.set_empty_hash();
    (*hash.gethash())["jpeg_quality"] = RubyQueryParam(int64_t{given});
    EXPECT_EQ(GalleryJPEGOptions::FromHash(hash).quality, used);
  }
}

}  // namespace

namespace {

TEST(TemplateGallery, ImageFileDimensionsFromTheJPEGHeaderElseTheImageLibrary) {
  ASSERT_EQ(KIVInit(), 0);
  const std::string folder = sktest::MakeTempDir("dimensions");
  // Starts with the two bytes that open a JPEG, followed by plain text, so the name and the
  // signature look right but there is no size to find.
  sktest::WriteFile(folder + "/junk.jpg", "\xff\xd8 not really a JPEG");
  sktest::WriteFile(folder + "/empty.png", "");
  struct Case {
    std::string path;
    bool found;
    int width, height;
  } cases[] = {
      {sktest::TestDataPath("jpeg/iptc/IPTC.jpg"), true, 8, 8},
      {sktest::TestDataPath("tiff/ExifTool_BE.tif"), true, 160, 120},
      {sktest::TestDataPath("png/pngsuite_basn2c16.png"), true, 32, 32},
      {folder + "/junk.jpg", false, 0, 0},
      {folder + "/empty.png", false, 0, 0},
      {folder + "/missing.jpg", false, 0, 0},
  };
  TemplateHTMLExportDialog gallery(SettingsStore::Current(), nullptr, {1});
  for (const Case& c : cases) {
    // An empty path marks a sample file that could not be located, and LastMissingTestData() names
    // it in the message. The paths built from the temporary folder are never empty.
    if (c.path.empty()) SK_MISSING("camera test file " << sktest::LastMissingTestData());
    std::vector<RubyQueryParam> results;
    // The query counts as handled even for a missing, empty or damaged file; the failure shows in
    // the empty result, not in the return value.
    EXPECT_TRUE(gallery.HandleRubyQuery({"read_image_file_dimensions", c.path}, results)) << c.path;
    if (!c.found) {
      EXPECT_TRUE(results.empty()) << c.path;
      continue;
    }
    ASSERT_EQ(results.size(), 2u) << c.path;
    EXPECT_EQ(results[0].int_value(), c.width) << c.path;
    EXPECT_EQ(results[1].int_value(), c.height) << c.path;
  }
}

// The queries read the photos with the image-library snapshot of the store the
// dialog was given: a caption of Latin-1 bytes without a marked encoding expands in
// that snapshot's encoding, whatever the current store's says.
TEST(TemplateGallery, TheQueriesReadThePhotosWithTheStoreTheyAreGiven) {
  // Comes before any shared state is changed, so leaving the test here has nothing to undo.
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  // A copy of the current services, put back at the end because the test replaces the variables
  // service for the whole process.
  const ProgramServices services = GetProgramServices();
  ASSERT_EQ(KIVInit(), 0);
  SKCache::GetCache();
  CSKDocHost host;
  // The document code keeps a pointer to this local object, so it has to be reset to null before
  // the test returns.
  CSKDocSetHost(&host);
  sktest::UseVariablesEngine();
  sktest::SetProgramService(&ProgramServices::variables, &VariablesEngine());
  // The trailing slash lets file names be appended directly below.
  const std::string folder = sktest::MakeTempDir("gallery") + "/";
  for (const char* name : {"a.jpg", "b.jpg"})
    std::filesystem::copy_file(sktest::FixturePath("jpeg/small.jpg"), folder + name);
  {
    // The inner scope destroys the document and the stores before the host pointer is reset and
    // the cache is shut down.
    CSKDoc document(SettingsStore::Current());
    ASSERT_TRUE(document.SetDocumentPath(folder));
    // The captions come after the document has read the photos.
    for (const char* name : {"a.jpg", "b.jpg"}) ASSERT_TRUE(sktest::WriteLatin1Caption(folder + name));
    std::vector<uint32_t> cells = document.GetDocumentIDs();
    // Sorting by name fixes which photo belongs to which pass, a.jpg to the first and b.jpg to the
    // second, whatever order the document lists them in.
    std::sort(cells.begin(), cells.end(),
              [&](uint32_t a, uint32_t b) { return document.ItemName(a) < document.ItemName(b); });
    sktest::ReadEncodingStores stores;
    for (size_t i = 0; i < 2; ++i) {
      const sktest::ReadEncodingCase& c = stores.Read(i);
      // The dialog gets the store under test rather than the current one, and a single cell, which
      // is why the query below uses image index 1.
      TemplateHTMLExportDialog gallery(stores.own, &document, {cells[i]});
      std::vector<RubyQueryParam> results;
      EXPECT_TRUE(gallery.HandleRubyQuery({"expand_vars", "{caption}", int64_t{1}}, results));
      ASSERT_EQ(results.size(), 1u);
      EXPECT_EQ(results[0].getstr(), c.caption) << c.own;
      // Confirms that the current store still holds its own encoding, so the caption above cannot
      // be credited to a change there.
      EXPECT_EQ(stores.current.iptcReadEncoding, c.current);
    }
  }
  // Undoes the setup now that the document is gone: host, cache, then services.
  CSKDocSetHost(nullptr);
  SKCache::ShutdownCache();
  SetProgramServices(services);
}

// Runs each chooser twice, once answered and once cancelled, and checks the title, the start
// folder and the file types it was opened with.
TEST(TemplateGallery, TheFourFileChoosersAnswerThePathOrNothing) {
  const std::string folder = sktest::MakeTempDir("choosers");
  const std::string other = sktest::MakeTempDir("chosen");
  struct Case {
    const char* query;
    const char* title;
    std::vector<std::string> types;
  } cases[] = {
      {"choose_image_file", "Choose Image File", {"jpg", "jpeg", "gif"}},
      {"choose_mp3_file", "Choose MP3 Audio File", {"mp3"}},
      {"choose_swf_file", "Choose SWF File", {"swf"}},
      {"choose_exe_file", "Choose an application", {"exe"}},
  };
  // Keeps the table complete: a chooser added to or removed from the list fails here.
  ASSERT_EQ(GalleryFileChoosers().size(), std::size(cases));
  TemplateHTMLExportDialog gallery(SettingsStore::Current(), nullptr, {1});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    // Created anew for each chooser, so the recorded titles and folders start empty. One answer is
    // queued for two requests; the second finds none left, which acts as a cancel.
    sktest::QueuedChoosers choosers;
    const std::string answer = other + "/" + c.query + ".file";
    choosers.answers.push_back(answer);
    std::vector<RubyQueryParam> results;
    // A start path that exists opens there; the chosen file's folder is remembered.
    ASSERT_TRUE(gallery.HandleRubyQuery({c.query, folder}, results));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].getstr(), answer);
    // Cancelled: nothing, and a start path that does not exist opens in the remembered folder.
    results.clear();
    ASSERT_TRUE(gallery.HandleRubyQuery({c.query, folder + "/gone/x.jpg"}, results));
    EXPECT_TRUE(results.empty());
    // Two titles show that the cancelled request did open a chooser as well.
    ASSERT_EQ(choosers.titles.size(), 2u);
    EXPECT_EQ(choosers.titles[0], c.title);
    EXPECT_EQ(choosers.startFolders[0], folder);
    // Both sides get a trailing slash so that the comparison does not depend on how the folder was
    // stored.
    EXPECT_EQ(PathUtils::AddTrailingSlash(choosers.startFolders[1]), other + "/");
    EXPECT_EQ(choosers.fileTypes[0], c.types);
  }
  // Each chooser keeps its own folder.
  std::vector<std::string> keys;
  for (const GalleryFileChooser& chooser : GalleryFileChoosers()) keys.push_back(chooser.key);
  // std::unique drops just neighbouring duplicates, so equal keys must be sorted next to each
  // other for the check to find them.
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(std::unique(keys.begin(), keys.end()), keys.end());
  // The remembered folder lives in the preferences under the chooser's key, and the cancelled
  // request has not replaced it.
  EXPECT_EQ(PathUtils::AddTrailingSlash(CPreferences::GetPreferences()->GetString(GalleryFileChoosers()[1].key, "")),
            other + "/");
}

// Expects the box to be the longer side of the scaled result. Percent works from the crop: 50% of
// 600 x 400 gives 300. Very small results are raised to 32, as with 1% of 1000. A rect of 1000 x
// 300 turns 4000 x 3000 into 400 x 300, hence 400.
TEST(TemplateUploadSpec, TheEstimateBoxFollowsTheScaling) {
  struct Case {
    RubyQueryParam settings;
    int32_t width, height, cropWidth, cropHeight, kind, box;
  } cases[] = {
      {Settings({}), 4000, 3000, 4000, 3000, 0, 4000},
      {Settings({{"scale_type", "box"}, {"scale_box_size", RubyQueryParam(300.9)}, {"scale_units_are_pixels", true}}), 4000,
       3000, 4000, 3000, 1, 300},
      {Settings({{"scale_type", "box"}, {"scale_box_size", RubyQueryParam(2.5)}, {"imgproc_resolution", int64_t{200}}}), 4000,
       3000, 4000, 3000, 1, 500},
      {Settings({{"scale_type", "percent"}, {"scale_percent", int64_t{1}}}), 1000, 800, 1000, 800, 2, 32},
      {Settings({{"scale_type", "percent"}, {"scale_percent", int64_t{50}}}), 1000, 800, 600, 400, 2, 300},
      // Fits inside 640 x 480 like the conversion: never stretched to the box's other side.
      {Settings({{"scale_type", "rect"}, {"scale_width", int64_t{640}}, {"scale_height", int64_t{640}}}), 4000, 3000, 4000,
       3000, 3, 640},
      {Settings({{"scale_type", "rect"}, {"scale_width", int64_t{1000}}, {"scale_height", int64_t{300}}}), 4000, 3000, 4000,
       3000, 3, 400},
  };
  for (const Case& c : cases) {
    // -1 is not a valid answer, so a value the function failed to write shows up in the checks.
    int32_t kind = -1, box = -1;
    UploadEstimateBox(c.settings, c.width, c.height, c.cropWidth, c.cropHeight, kind, box);
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(box, c.box) << "kind " << c.kind;
  }
  int32_t kind = 0, box = 0;
  try {
    // The same unknown scale type carries a different prefix here than in the upload reader,
    // because the message names the query that asked.
    UploadEstimateBox(Settings({{"scale_type", "huge"}}), 10, 10, 10, 10, kind, box);
    ADD_FAILURE();
  } catch (const DynQueryException& e) {
    EXPECT_STREQ(e.what(), "background_compute_jpeg_size: Unknown scale_type huge.");
  }
}

}  // namespace

// The answer comes from the document, and is false when there is none. The flag is set both ways,
// so an answer fixed to either value fails.
TEST(TemplateUploadSpec, TheDialogAsksWhetherTheSheetPairsRawAndJpeg) {
  std::vector<RubyQueryParam> results;
  TemplateFileUploadDialog without(SettingsStore::Current(), nullptr, {1}, "FTP", false);
  EXPECT_TRUE(without.HandleRubyQuery({"document_combines_raw_plus_jpeg?"}, results));
  ASSERT_EQ(results.size(), 1u);
  EXPECT_FALSE(results[0].bool_value());
  CSKDoc document(SettingsStore::Current());
  for (bool pairs : {true, false}) {
    document.SetCombinesRawPlusJPEG(pairs);
    TemplateFileUploadDialog upload(SettingsStore::Current(), &document, {1}, "FTP", false);
    results.clear();
    EXPECT_TRUE(upload.HandleRubyQuery({"document_combines_raw_plus_jpeg?"}, results));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].bool_value(), pairs);
  }
}

namespace {
// Global because the runner is passed as a plain function, which has nowhere else to leave its
// record.
std::vector<std::string> gEditedAccounts;
void RecordAccountEditor(TemplateConnectionSettingsDialog& owner) { gEditedAccounts.push_back(owner.TemplateName()); }
}  // namespace

// The script's request for the account editor reaches the editor the dialog was
// made with, naming the template the script asked for; without one nothing opens.
TEST(TemplateUploadSpec, TheAccountEditorOpensThroughTheDialogsOwnRunner) {
  // The dialog is made for "FTP" while the query names another template, so the recorded name
  // shows that the requested one is passed on. With a null runner the query is still handled, and
  // nothing is recorded.
  struct Case {
    ConnectionSettingsRunner runner;
    std::vector<std::string> edited;
  } cases[] = {{&RecordAccountEditor, {"PhotoShelter"}}, {nullptr, {}}};
  for (const Case& c : cases) {
    // Removes the name recorded by the previous row; otherwise the null runner's row would see it.
    gEditedAccounts.clear();
    TemplateFileUploadDialog upload(SettingsStore::Current(), nullptr, {1}, "FTP", false, nullptr, c.runner);
    std::vector<RubyQueryParam> results;
    EXPECT_TRUE(upload.HandleRubyQuery({"run_connection_settings_dialog", "PhotoShelter"}, results));
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(gEditedAccounts, c.edited);
  }
}
