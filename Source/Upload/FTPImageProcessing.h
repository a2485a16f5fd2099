// Between queueing and sending, each upload file passes through its queue's
// preprocessing thread: the prepared copy is sent as it is, or converted (crop,
// rotation, scaling, sRGB, sharpening, watermark, JPEG or TIFF with a size limit)
// as the destination asks; the digest of the result goes to the upload log.
#pragma once

#include <cstdint>
#include <string>

class FTPFile;
class FileTransferQueueAccessor;
class FileTransferQueueLogger;
class KIVImageInfoRec;
class KIVPrefs;

namespace FTPImageProcessing {

// True when the file may be sent; may change the file's prepared path and remote name.
bool ProcessImage(const KIVPrefs& prefs, FTPFile& file);
// Whether the processing type sends a file of that type code unchanged. Without an
// image description only the proxy type counts.
bool IsAcceptableOriginal(int processingType, uint32_t typeCode, const KIVImageInfoRec* description);
// Types 1 to 7.
bool IsProcessingType(int processingType);
// The decisions ProcessImage takes, for tests: 'JPEG' or 'TIFF'.
uint32_t OutputType(int processingType, bool incompatibleAsTIFF);
// The box of a percentage scaling: at least 32.
int32_t PercentBoxSize(int32_t width, int32_t height, int32_t percent);
// The width x height scaling: the size that fits inside maxWidth x maxHeight with
// the photo's aspect (the box turns with a portrait photo). The size estimate and
// the conversion both use it, so neither distorts.
void FitRect(int32_t width, int32_t height, int32_t maxWidth, int32_t maxHeight, int32_t& outWidth, int32_t& outHeight);

// The lower-case MD5 of a file, read in blocks; "" when it cannot be read.
std::string FileMD5Hex(const std::string& path);

}  // namespace FTPImageProcessing

// The body of a queue's preprocessing thread.
void QueueImageProcessWorker(FileTransferQueueAccessor* queue, FileTransferQueueLogger* logger);
