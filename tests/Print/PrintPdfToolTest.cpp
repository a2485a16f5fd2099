/*
 * Runs the print-pdf command as a separate process and judges the finished PDF from outside with
 * pdfinfo, pdftotext and pdftoppm. Two helpers reduce a PDF to its page count and page text, which
 * the tests compare with the photos and options they passed in. Refusals are checked by exit code
 * 2, the message on stderr and an output folder that stays empty.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

std::string PageText(const std::string& pdf, int page) {
  return sktest::Run({"pdftotext", "-f", std::to_string(page), "-l", std::to_string(page), pdf, "-"}).out;
}

// The search position moves past the six characters of "Pages:" and stoi passes over the padding
// blanks. Output without that line gives -1, which matches no expected count.
int Pages(const std::string& pdf) {
  const std::string info = sktest::Run({"pdfinfo", pdf}).out;
  const size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

TEST(PrintPdfTool, AContactSheetOfFivePhotosOnTwoByTwo) {
  const std::string folder = sktest::MakeTempDir("sheet");
  // Photos larger than their cells, since thumbnails are never enlarged.
  for (const char* name : {"a1", "b2", "c3", "d4", "e5"})
    ASSERT_EQ(sktest::Run({"convert", "-size", "600x400", "xc:#336699", folder + "/" + name + ".jpg"}).exitCode, 0);
  const std::string pdf = sktest::MakeTempDir("out") + "/cs.pdf";
  const sktest::RunResult r =
      sktest::Run({sktest::SktoolPath(), "print-pdf", folder, pdf, "--contact-sheet", "--rows", "2", "--cols", "2"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Pages(pdf), 2);
  const std::string first = PageText(pdf, 1), second = PageText(pdf, 2);
  for (const char* name : {"a1", "b2", "c3", "d4"}) EXPECT_NE(first.find(name), std::string::npos) << name;
  EXPECT_NE(second.find("e5"), std::string::npos);
  EXPECT_NE(first.find("Page: 1"), std::string::npos);
  EXPECT_NE(second.find("Page: 2"), std::string::npos);
  // The 30-dpi page image shows the grid: the photos darken the white page.
  const std::string png = sktest::MakeTempDir("png") + "/page";
  ASSERT_EQ(sktest::Run({"pdftoppm", "-r", "30", "-png", "-f", "1", "-l", "1", pdf, png}).exitCode, 0);
  // pdftoppm pads the page number to the width of the page count, so this two-page PDF gives
  // -1.png.
  const std::string mean = sktest::Run({"identify", "-format", "%[fx:mean]", png + "-1.png"}).out;
  // White has a mean of 1 and #336699 one of 0.4, so a mean below 0.8 needs photos on roughly a
  // third of the page or more.
  EXPECT_LT(std::stod(mean), 0.8) << mean;
}

TEST(PrintPdfTool, ProofsCarryTheCaption) {
  const std::string folder = sktest::TestDataPath("jpeg/gps");
  ASSERT_FALSE(folder.empty());
  const std::string pdf = sktest::MakeTempDir("out") + "/pr.pdf";
  const sktest::RunResult r = sktest::Run({sktest::SktoolPath(), "print-pdf", folder, pdf, "--proofs"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(Pages(pdf), 3);
  for (int page = 1; page <= 3; ++page) {
    const std::string text = PageText(pdf, page);
    // These are the fixed words of the default proofs footer; what stands between them depends on
    // the photo.
    EXPECT_NE(text.find("Taken "), std::string::npos) << page;
    EXPECT_NE(text.find("Caption:"), std::string::npos) << page;
  }
}

TEST(PrintPdfTool, BadInputLeavesNoFile) {
  const std::string folder = sktest::MakeTempDir("sheet");
  std::filesystem::copy_file(sktest::FixturePath("jpeg/small.jpg"), folder + "/a.jpg");
  const std::string out = sktest::MakeTempDir("out");
  struct Case {
    std::vector<std::string> extra;
    const char* message;
  };
  // The folder holds a real photo, so the refusal has to come from the options.
  const std::vector<Case> cases = {
      {{"--contact-sheet", "--cols", "10"}, "Error: thumbnail size is too small."},
      {{"--contact-sheet", "--rows", "0"}, "--rows must be 1 to 30"},
      {{"--contact-sheet", "--proofs"}, "usage"},
      {{"--proofs", "--profile", folder + "/missing.icc"}, "is not a file"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {sktest::SktoolPath(), "print-pdf", folder, out + "/x.pdf"};
    argv.insert(argv.end(), c.extra.begin(), c.extra.end());
    const sktest::RunResult r = sktest::Run(argv);
    EXPECT_EQ(r.exitCode, 2) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // The cases share this folder, so a file left by one also fails those after it.
    EXPECT_TRUE(std::filesystem::is_empty(out)) << c.message;
  }
}

}  // namespace
