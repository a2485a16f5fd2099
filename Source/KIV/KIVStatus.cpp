/*
 * Turns a status number into words a user can read. The library and the layers beneath it share
 * one numbering, so a single switch serves them all; the EXIF file reader's own numbers are looked
 * up first, and only when the caller names that reader as the origin. KIVStatusText builds on
 * KIVStatusWords and adds the number. Nothing is kept between calls, so the result depends on the
 * two arguments alone.
 */
#include "KIV/KIVTIFFStatus.h"
#include "KIV/KIVNoImageData.h"
#include "KIV/KIVStatusText.h"

#include "Foundation/DiskUtils.h"
#include "Foundation/FILEUtils.h"
#include "Metadata/EXIFByteOrder.h"
#include "Metadata/EXIFFileReader.h"
#include "Metadata/EXIFParser.h"
#include "Metadata/IIMBinary.h"

// Each path returns a string literal, so the pointer is never null, stays valid for the whole run
// and must not be freed. A new code needs a case here, or users see only the closing words for
// unknown codes.
const char* KIVStatusWords(int status, KIVStatusFrom from) {
  // The reader's numbers overlap the library's: 5 is one of the reader's and also kKIVFileError.
  // This switch must therefore come first and depend on `from`. A reader status that matches none
  // of its cases drops through to the shared switch below.
  if (from == KIVStatusFrom::kEXIFFileReader) {
    switch (status) {
      case kEXIFFileReadFailed:
        return "the file cannot be read";
      case kEXIFFileNotJPEG:
        return "the file is not a JPEG file, or its markers are out of order";
      case kEXIFFileUnknownFormat:
        return "the file is neither JPEG nor TIFF-structured";
    }
  }
  // Case values within one switch must differ, so a new code whose number is already taken by
  // another layer stops the build here. That is also why the reader's overlapping numbers cannot
  // be merged into this list.
  switch (status) {
    case kKIVOK:
      return "no error";
    // The wording is broad because the code is: the entry points in KIVThumbnails.cpp return it
    // for a null argument, for a type without a module and for a module that lacks the procedure
    // asked for.
    case kKIVBadArgument:
      return "the request does not fit this file";
    case kKIVUnsupportedFile:
      return "no module reads this kind of file";
    case kKIVUnsupportedVariant:
      return "this variant of the file's format is not handled";
    case kKIVFileError:
      return "the file cannot be read (missing, unreadable, damaged or 4 GB or more)";
    case kKIVCannotMakeWritable:
      return "the file cannot be made writable";
    // C2PassScale also returns this code when a bitmap side is zero or negative, so these words
    // can appear without memory having run out.
    case kKIVOutOfMemory:
      return "there is not enough memory";
    case kKIVException:
      return "an unexpected error stopped the work";
    case kKIVBadFormat:
      return "the file is damaged or not in the format its type says";
    case kKIVBadJPEGData:
      return "the JPEG data is damaged";
    case kKIVEncodeFailed:
      return "the picture could not be encoded";
    case kKIVNoThumbnail:
      return "the file holds no thumbnail";
    case kKIVNoPreviewNoDecoder:
      return "the file holds no preview and no decoder reads it";
    case kKIVBadProfileIndex:
      return "there is no such colour profile";
    case kKIVProfileAlreadyPresent:
      return "the file already holds a colour profile";
    case kKIVMaskedProfileChunks:
      return "the file's colour profile is hidden";
    case kKIVInfoNotRead:
      return "the file's header has not been read";
    case kKIVReentered:
      return "the file is already in use by this task";
    case kKIVFolderNotModifiable:
      return "the photo's folder cannot be changed (it is read-only, or a camera card the preferences protect); "
             "nothing was written";
    case kKIVNoImageData:
      return "the file has no image data, only metadata; its metadata was not changed";
    case kKIVTypeChanged:
      return "the file's type changed while it was read";

    case kEXIFErrNullOrTooLong:
      return "a value is missing or a text of the EXIF data is too long";
    case kEXIFErrSeek:
      return "the EXIF data points outside the file";
    case kEXIFErrShortRead:
      return "the file ends inside its EXIF data";
    case kEXIFErrTextRead:
      return "a text of the EXIF data cannot be read";
    // The Photoshop resource readers share these codes.
    case kEXIFErrNoLocalInfo:
      return "the file's description is incomplete";
    case kEXIFErrNoMemory:
      return "there is not enough memory for the metadata";
    case kEXIFErrBadEntryCount:
      return "the EXIF data claims an impossible number of entries";
    // The library, EXIF, IPTC and file rewrite layers each have their own code for a caught
    // exception, and each has different words, so the message still tells which layer stopped.
    case kEXIFErrException:
      return "an unexpected error stopped reading the metadata";

    case kIPTCErrNullArgument:
      return "the IPTC data is missing";
    case kIPTCErrNoMemory:
      return "there is not enough memory for the IPTC data";
    case kIPTCErrNothingFlagged:
      return "no IPTC field is chosen to be written";
    case kIPTCErrEncoding:
      return "an IPTC text cannot be encoded";
    case kIPTCErrException:
      return "an unexpected error stopped the IPTC work";

    case kTIFFErrValuePastEnd:
      return "a value of the file's TIFF directories points past the end of the file, where the new metadata "
             "would have to go: the file is damaged";

    case kFILEParamErr:
      return "the part of the file to change lies outside it";
    case kFILEMemErr:
      return "there is not enough memory to copy the file";
    case kFILESourceErr:
      return "the file cannot be opened for reading";
    case kFILECreateErr:
      return "the file's folder cannot be changed (no work file can be made there)";
    case kFILESeekErr:
      return "a seek in the file failed";
    case kFILEReadErr:
      return "reading the file failed";
    case kFILEWriteErr:
      return "writing the file failed (the disk may be full)";
    case kFILEDeleteErr:
      return "the file cannot be deleted";
    case kFILERenameErr:
      return "the file cannot be renamed";
    case kFILEMoveErr:
      return "the file cannot be moved";
    case kFILEExceptionErr:
      return "an unexpected error stopped the file's rewrite";

    case DiskUtils::kStatusPosixError:
      return "the system refused the operation";
    case DiskUtils::kStatusIOError:
      return "the disk reported an input/output error";
    case DiskUtils::kStatusNotFound:
      return "the file or folder does not exist";
    case DiskUtils::kStatusParamError:
      return "a name or argument is not valid";
    case DiskUtils::kStatusNotAFolder:
      return "it is not a folder";
  }
  return "an unknown error";
}

// Status 0 gives "no error (status 0)". The number is added for unknown codes too, where it is the
// only clue to what happened.
std::string KIVStatusText(int status, KIVStatusFrom from) {
  return std::string(KIVStatusWords(status, from)) + " (status " + std::to_string(status) + ")";
}
