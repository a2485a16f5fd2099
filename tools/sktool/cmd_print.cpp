// sktool print-pdf: lays a folder's photos out as contact-sheet or proof pages
// and paints them into a PDF through the print dialog's own painters.
#include <cairo-pdf.h>
#include <cairo.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Cache/SKCache.h"
#include "Document/CSKDoc.h"
#include "KIV/KIV.h"
#include "Print/PrintPages.h"
#include "Print/PrintSettings.h"
#include "Print/PrintUtils.h"
#include "Settings/SettingsStore.h"
#include "Sktool.h"
#include "SktoolPreferenceServices.h"

namespace {

// US Letter less a quarter inch of printer margin all round.
constexpr double kPageWidth = 576, kPageHeight = 756;

// The range test is written as a negation so that "nan" is refused too: every comparison with it
// is false. An empty text is tested apart because strtod stops at its terminator and returns 0,
// which --margins would accept.
bool ParseNumber(const std::string& text, double low, double high, double& out) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (!end || *end || text.empty() || !(value >= low && value <= high)) return false;
  out = value;
  return true;
}

}  // namespace

// Arguments are checked first, then the image library, cache and document host are started. From
// there on failures are recorded in result instead of returned, so that control reaches the
// shutdown calls at the end.
SKTOOL_COMMAND(CmdPrintPDF, "print-pdf",
               "print-pdf FOLDER OUT.pdf --contact-sheet|--proofs [--rows R --cols C] [--margins IN] [--profile ICC]"
               "  -- prints FOLDER's photos, by file name, as contact-sheet or proof pages into a PDF") {
  const sktool::Args positional = sktool::Positional(args, {"--rows", "--cols", "--margins", "--profile"});
  const bool contact = sktool::Flag(args, "--contact-sheet"), proofs = sktool::Flag(args, "--proofs");
  // Equal flags mean that neither or both page kinds were asked for, and both cases are refused.
  if (positional.size() != 2 || contact == proofs)
    return sktool::Fail("usage: print-pdf FOLDER OUT.pdf --contact-sheet|--proofs [--rows R --cols C] [--margins IN] "
                        "[--profile ICC]");
  PrintSettingsValues values;
  std::string text;
  double number = 0;
  if (sktool::Option(args, "--rows", text)) {
    if (!ParseNumber(text, 1, kPrintMaxRows, number)) return sktool::Fail("--rows must be 1 to 30");
    // The cast drops a fraction, so 2.7 gives 2 rows; the lower limit of 1 keeps the count from
    // becoming 0.
    values.rows = static_cast<int32_t>(number);
  }
  if (sktool::Option(args, "--cols", text)) {
    if (!ParseNumber(text, 1, kPrintMaxColumns, number)) return sktool::Fail("--cols must be 1 to 30");
    values.columns = static_cast<int32_t>(number);
  }
  if (sktool::Option(args, "--margins", text)) {
    if (!ParseNumber(text, 0, 3, number)) return sktool::Fail("--margins must be 0 to 3 inches");
    values.marginLeft = values.marginRight = values.marginTop = values.marginBottom = number;
  }
  if (sktool::Option(args, "--profile", text)) {
    struct stat st {};
    if (::stat(text.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return sktool::Fail(text + " is not a file");
    values.profilePath = text;
  }
  struct stat st {};
  if (::stat(positional[0].c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return sktool::Fail(positional[0] + " is not a folder");

  if (KIVInit() != 0) return sktool::Fail("the image library did not start");
  sktool::UseVariablesEngine();
  SKCache::GetCache();
  // The host is a local object registered by address, so it must outlive the document and be
  // unregistered before this function returns.
  CSKDocHost host;
  CSKDocSetHost(&host);
  int result = 0;
  {
    // The document and the painter live in this inner block so that they are destroyed before the
    // host, the cache and the image library go away below.
    auto doc = std::make_unique<CSKDoc>(SettingsStore::Current());
    if (!doc->SetDocumentPath(positional[0])) {
      result = sktool::Fail("cannot open " + positional[0] + " as a contact sheet");
    } else {
      std::vector<uint32_t> cells = doc->GetDocumentIDs();
      // The painter receives the cells in this order, so the sort decides which photo comes first.
      std::sort(cells.begin(), cells.end(),
                [&](uint32_t a, uint32_t b) { return doc->ItemName(a) < doc->ItemName(b); });
      // Both layouts are declared before painter, which is given a pointer to one of them, and so
      // are destroyed after it.
      tContactSheetLayout sheet;
      tProofsLayout proof;
      std::unique_ptr<PrintPagePainter> painter;
      if (contact) {
        const PrintLayoutInputs in =
            PrintLayoutInputsFrom(values, kPageWidth, kPageHeight, PrintUtils::TextHeightAtPointSize(12));
        // When the layout fails, painter stays null, and the tests on it below skip the drawing.
        if (!CalcContactSheetLayout(in, sheet)) {
          result = sktool::Fail("Error: thumbnail size is too small.");
        } else {
          sheet.headerTemplate = values.csHeader;
          sheet.footerTemplate = values.csFooter;
          sheet.thumbTitleTemplate = values.csThumbTitle;
          sheet.profilePath = values.profilePath;
          sheet.resolution = 240;
          auto view = std::make_unique<PrintContactSheetView>(SettingsStore::Current());
          view->SetContactSheet(doc.get(), cells, &sheet);
          painter = std::move(view);
        }
      } else {
        proof.headerTemplate = values.proofsHeader;
        proof.footerTemplate = values.proofsFooter;
        proof.profilePath = values.profilePath;
        PrintLayoutInputs in = PrintLayoutInputsFrom(values, kPageWidth, kPageHeight, 0);
        proof.pageRect = PrintPageRect(in);
        auto view = std::make_unique<PrintProofsView>(SettingsStore::Current());
        view->SetContactSheet(doc.get(), cells, &proof, nullptr);
        painter = std::move(view);
      }
      // Tested before the PDF surface is created, so an empty folder leaves no file behind.
      if (painter && painter->NumPages() == 0) result = sktool::Fail(positional[0] + " holds no photos");
      if (painter && result == 0) {
        // The pages go to OUT.pdf.part, next to the target, so the final rename stays within one
        // folder and an existing PDF is kept until the new one is complete.
        const std::string out = positional[1], work = out + ".part";
        cairo_surface_t* surface = cairo_pdf_surface_create(work.c_str(), kPageWidth, kPageHeight);
        cairo_t* cr = cairo_create(surface);
        // Page numbers start at 1 and include the last one. A failed page sets result, which ends
        // the loop.
        for (uint64_t page = 1; page <= painter->NumPages() && result == 0; ++page) {
          if (!painter->DrawPageGuarded(cr, page, kPageHeight))
            result = sktool::Fail("An unexpected exception has occurred. Print job canceled.");
          cairo_show_page(cr);
        }
        cairo_destroy(cr);
        // Finishing the surface writes out the remaining PDF data, so write errors can still
        // appear here. The status is therefore read after this call and before the surface is
        // destroyed.
        cairo_surface_finish(surface);
        const bool written = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
        cairo_surface_destroy(surface);
        // The PDF appears whole or not at all.
        if (result == 0 && !written) result = sktool::Fail("cannot write " + work);
        // Each step runs only while result is 0, so the first failure is the one reported.
        if (result == 0 && std::rename(work.c_str(), out.c_str()) != 0) result = sktool::Fail("cannot write " + out);
        // Removes the partial file after any failure, be it in drawing, writing or renaming.
        if (result != 0) std::remove(work.c_str());
        if (result == 0) std::printf("%llu pages\n", static_cast<unsigned long long>(painter->NumPages()));
      }
    }
  }
  // Shutdown runs in the reverse order of the start: host, cache, image library.
  CSKDocSetHost(nullptr);
  SKCache::ShutdownCache();
  KIVTerminate();
  return result;
}
