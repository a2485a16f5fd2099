// The words a user reads for a status, with its number kept after them.
#include "KIV/KIVStatusText.h"

#include <gtest/gtest.h>

#include "Foundation/FILEUtils.h"
#include "Metadata/EXIFByteOrder.h"
#include "Metadata/EXIFFileReader.h"

TEST(KIVStatus, WordsThenTheNumber) {
  struct Case {
    int status;
    KIVStatusFrom from;
    const char* text;
  } cases[] = {
      {kEXIFErrShortRead, KIVStatusFrom::kImageLibrary, "the file ends inside its EXIF data (status 4099)"},
      {kFILECreateErr, KIVStatusFrom::kImageLibrary,
       "the file's folder cannot be changed (no work file can be made there) (status 20484)"},
      {kKIVBadFormat, KIVStatusFrom::kImageLibrary, "the file is damaged or not in the format its type says (status 9)"},
      // The EXIF reader's own 11 is not the library's encoder failure.
      {kEXIFFileUnknownFormat, KIVStatusFrom::kEXIFFileReader, "the file is neither JPEG nor TIFF-structured (status 11)"},
      {kKIVEncodeFailed, KIVStatusFrom::kImageLibrary, "the picture could not be encoded (status 11)"},
      {kKIVBadFormat, KIVStatusFrom::kEXIFFileReader, "the file is damaged or not in the format its type says (status 9)"},
      {777, KIVStatusFrom::kImageLibrary, "an unknown error (status 777)"},
  };
  for (const Case& c : cases) EXPECT_EQ(KIVStatusText(c.status, c.from), c.text);
}
