#include "KIV/Formats/KIVPNG.h"

#include <png.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "Foundation/SKLog.h"
#include "Foundation/VTFileIO.h"
#include "KIV/Formats/KIVJPEGCodec.h"
#include "KIV/Formats/KIVPNGWrite.h"
#include "KIV/Formats/KIVPluginGeneric.h"
#include "KIV/KIVMetadataLoad.h"
#include "KIV/KIVBitmapBase.h"
#include "KIV/KIVCrops.h"
#include "KIV/KIVICCProfiles.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVImagePrefsXML.h"
#include "Records/KIVPlugin.h"
#include "Records/KIVPrefs.h"
#include "KIV/KIVScaling.h"
#include "KIV/KIVStatusText.h"
#include "Metadata/EXIFByteOrder.h"
#include "Metadata/EXIFCarry.h"
#include "Metadata/EXIFParser.h"
#include "Metadata/IIMBinary.h"
#include "Metadata/IPTCRec.h"

namespace {

constexpr uint32_t kPNGType = KIVFourCC("PNGf");
constexpr int kPNGModuleIndex = 6;

// A failure inside the libpng-based procedures; its text goes to the log.
class PNGFailure : public std::exception {
 public:
  explicit PNGFailure(const char* text, int status = kKIVFileError) : mText(text), mStatus(status) {}
  const char* what() const noexcept override { return mText; }
  // What the failure says of the file: damage, or that it could not be read at all.
  int status() const { return mStatus; }

 private:
  const char* mText;
  int mStatus;
};

void KIVPNGLogWarning(png_structp, png_const_charp text) {
  // Never a format: the text comes from the file's damage.
  SKLog("%s", text ? text : "");
}

// Logs libpng's error and takes the error jump, as libpng's own handler would,
// without writing to stderr.
void KIVPNGLogError(png_structp png, png_const_charp text) {
  SKLog("libpng error: %s", text ? text : "");
  png_longjmp(png, 1);
}

void KIVPNGReadData(png_structp png, png_bytep buffer, png_size_t size) {
  auto* file = static_cast<VTFILE*>(png_get_io_ptr(png));
  uint32_t got = 0;
  if (size > UINT32_MAX || !vtfread(file, buffer, static_cast<uint32_t>(size), &got) || got != size)
    png_error(png, "Read error");
}

// Owns the libpng structures of one procedure.
struct PNGRead {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PNGRead() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }
};

// The error jump is armed only inside these small functions, whose frames hold
// nothing that needs destroying, so a jump never skips a destructor.
bool GuardedReadInfo(png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  return true;
}

// What the alpha row transform needs.
struct CompositeState {
  uint32_t scale = 65536;  // 16.16 checkerboard scale
  bool alphaFirst = false; // A, R, G, B rows (else B, G, R, A)
  bool interlaced = false;
  bool white = false;      // onto white, not the checkerboard
};

// Composites a row of 8-bit four-channel pixels over the checkerboard, in place.
void KIVPNGCompositeAlphaRow(png_structp png, png_row_infop row, png_bytep data) {
  auto* state = static_cast<const CompositeState*>(png_get_user_transform_ptr(png));
  if (!state || !row || !data || row->color_type != PNG_COLOR_TYPE_RGB_ALPHA || row->channels != 4 ||
      row->bit_depth != 8 || row->pixel_depth != 32 || row->width == 0)
    return;
  // With interlace handling libpng counts image rows in every pass, but a row holds
  // only the pass's pixels; they are placed back in the image so the squares stay
  // squares.
  const uint32_t r = png_get_current_row_number(png);
  const int pass = png_get_current_pass_number(png);
  const uint32_t s = state->scale;
  const uint32_t rowBit = ((s * r + 0x8000u) >> 19) & 1u;
  const int ai = state->alphaFirst ? 0 : 3;
  const int c0 = state->alphaFirst ? 1 : 0;
  for (uint32_t i = 0; i < row->width; ++i) {
    png_bytep p = data + size_t(i) * 4;
    const uint8_t alpha = p[ai];
    if (alpha != 255) {
      const uint32_t x = state->interlaced ? PNG_COL_FROM_PASS_COL(i, pass) : i;
      const uint32_t colBit = ((s * x + 0x8000u) >> 19) & 1u;
      const float background = rowBit == colBit && !state->white ? 204.0f : 255.0f;
      const float a = float(alpha) / 255.0f;
      for (int c = c0; c < c0 + 3; ++c)
        p[c] = static_cast<uint8_t>(int(float(p[c]) * a) + int((1.0f - a) * background));
    }
    p[ai] = 255;
  }
}

// The transforms that bring every variant to the bitmap's 32-bit layout: B, G, R, X
// (`bgrx`) or X, R, G, B.
bool GuardedSetTransforms(png_structp png, png_infop info, CompositeState* state, bool bgrx) {
  if (setjmp(png_jmpbuf(png))) return false;
  const int colorType = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  const bool trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  // Palettes, packed grey and tRNS all become 8-bit samples (tRNS as alpha).
  if (colorType == PNG_COLOR_TYPE_PALETTE || (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) || trns)
    png_set_expand(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  if (depth == 16) png_set_strip_16(png);
  if (bgrx) png_set_bgr(png);
  if ((colorType & PNG_COLOR_MASK_ALPHA) || trns) {
    if (!bgrx) png_set_swap_alpha(png);
    state->alphaFirst = !bgrx;
    png_set_read_user_transform_fn(png, KIVPNGCompositeAlphaRow);
    png_set_user_transform_info(png, state, 0, 0);
  } else {
    png_set_filler(png, 0, bgrx ? PNG_FILLER_AFTER : PNG_FILLER_BEFORE);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return true;
}

bool GuardedReadImage(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  return true;
}

// Steps shared by the libpng readers: structures, signature, read function, header.
// `anyCRC` reads the header whatever its chunks' check sums say, as exiftool and exiv2
// read a file's information: a wrong sum (some programs write zero) says nothing of
// the chunk's bytes, which are read with their bounds checked either way. The pixels
// keep libpng's checks.
void StartPNG(PNGRead& r, VTFILE* file, bool anyCRC = false) {
  r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, KIVPNGLogError, KIVPNGLogWarning);
  if (!r.png) throw PNGFailure("Unable to create PNG read struct");
  r.info = png_create_info_struct(r.png);
  if (!r.info) throw PNGFailure("Unable to create PNG info struct");
  uint8_t signature[8];
  if (EXIFReadAt(file, 0, signature, 8) || !vtfseek(file, 8, SEEK_SET))
    throw PNGFailure("Couldn't read PNG signature");
  if (std::memcmp(signature, kKIVPNGSignature, 8) != 0) throw PNGFailure("Invalid PNG signature", kKIVBadFormat);
  // No chunk is longer than the file: a damaged length must not make libpng allocate
  // (and clear) hundreds of megabytes before the read fails. The text chunks are read
  // by our own chunk scan, so libpng passes over them instead of buffering each whole.
  int64_t end = 0;
  if (vtfseek(file, 0, SEEK_END) && vtftell(file, &end) && end > 0)
    png_set_chunk_malloc_max(r.png, png_alloc_size_t(end));
  static const png_byte kIgnored[] = {'t', 'E', 'X', 't', '\0', 'z', 'T', 'X', 't', '\0', 'i', 'T', 'X', 't', '\0',
                                      's', 'P', 'L', 'T', '\0', 'e', 'X', 'I', 'f', '\0'};
  png_set_keep_unknown_chunks(r.png, PNG_HANDLE_CHUNK_NEVER, kIgnored, int(sizeof kIgnored / 5));
  if (!vtfseek(file, 8, SEEK_SET)) throw PNGFailure("Couldn't read PNG signature");
  png_set_read_fn(r.png, file, KIVPNGReadData);
  png_set_sig_bytes(r.png, 8);
  if (anyCRC) png_set_crc_action(r.png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
  if (!GuardedReadInfo(r.png, r.info)) throw PNGFailure("Error during PNG processing", kKIVBadFormat);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The bytes of a raw-profile text ("\n<type>\n<length>\n<hex lines>"), as other
// programs store IPTC in PNG files, and its profile name. False when the text is not
// of that form.
bool DecodeRawProfileText(const std::string& text, std::string& name, std::string& out) {
  const auto* data = reinterpret_cast<const uint8_t*>(text.data());
  const size_t size = text.size();
  if (size < 2 || data[0] != '\n') return false;
  size_t at = 1;
  while (at < size && data[at] != '\n') ++at;  // profile type
  if (at >= size) return false;
  name.assign(text, 1, at - 1);
  ++at;
  while (at < size && data[at] == ' ') ++at;
  uint64_t length = 0;
  size_t digits = 0;
  while (at < size && data[at] >= '0' && data[at] <= '9' && digits < 10) {
    length = length * 10 + uint64_t(data[at] - '0');
    ++at;
    ++digits;
  }
  if (!digits) return false;
  // The hex digits present bound the length a damaged header may claim.
  out.clear();
  out.reserve(size_t(std::min<uint64_t>(length, (size - at) / 2)));
  int high = -1;
  for (; at < size && out.size() < length; ++at) {
    const int v = HexValue(char(data[at]));
    if (v < 0) continue;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(char((high << 4) | v));
      high = -1;
    }
  }
  return out.size() == length;
}

// The bytes of an EXIF or XMP raw-profile text. The hex lines are taken whole whatever the
// length header claims (converters write wrong ones; the TIFF block bounds itself, and
// exiftool reads them so too); a character that is neither a hex digit nor a line or
// blank break means damage that would shift every byte after it: false then.
bool DecodeWholeProfileText(const std::string& text, std::string& out) {
  out.clear();
  size_t at = text.find('\n', 1);
  if (text.size() < 2 || text[0] != '\n' || at == std::string::npos) return false;
  ++at;
  while (at < text.size() && text[at] == ' ') ++at;
  const size_t digits = at;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
  if (at == digits) return false;
  out.reserve((text.size() - at) / 2);
  int high = -1;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    const int v = HexValue(c);
    if (v < 0) {
      if (c == '\n' || c == '\r' || c == ' ' || c == '\t') continue;
      // A NUL ends the text as some writers leave it.
      if (c == '\0') break;
      out.clear();
      return false;
    }
    if (high < 0) {
      high = v;
    } else {
      out.push_back(char((high << 4) | v));
      high = -1;
    }
  }
  return !out.empty();
}

// The IIM data of a Photoshop resource block (resource 0x0404); false when absent.
bool FindIIMInResources(const std::string& block, std::string& iim) {
  uint64_t at = 0;
  const uint64_t size = block.size();
  auto byte = [&](uint64_t i) { return uint8_t(block[size_t(i)]); };
  while (at + 12 <= size && block.compare(size_t(at), 4, "8BIM") == 0) {
    const uint16_t id = uint16_t(byte(at + 4) << 8 | byte(at + 5));
    const uint64_t nameLength = byte(at + 6);
    uint64_t p = at + 6 + ((nameLength + 2) & ~uint64_t(1));
    if (p + 4 > size) return false;
    const uint64_t length = uint64_t(byte(p)) << 24 | uint64_t(byte(p + 1)) << 16 | uint64_t(byte(p + 2)) << 8 |
                            uint64_t(byte(p + 3));
    p += 4;
    if (length > size - p) return false;
    if (id == 0x0404) {
      iim.assign(block, size_t(p), size_t(length));
      return true;
    }
    at = p + ((length + 1) & ~uint64_t(1));
  }
  return false;
}

// Which raw profile a text chunk's data holds, by its exact keyword.
enum class RawKind { kNone, kIPTC, kResources };

// A text chunk whose keyword names a raw profile that may hold XMP.
bool MayHoldXMP(const std::string& data) {
  const size_t nul = data.find('\0');
  if (nul == std::string::npos) return false;
  return data.compare(0, nul, kKIVPNGXMPProfileKeyword) == 0 || data.compare(0, nul, kKIVPNGAPP1Keyword) == 0;
}

// A text chunk whose keyword names a raw profile that may hold EXIF.
bool MayHoldEXIF(const std::string& data) {
  const size_t nul = data.find('\0');
  if (nul == std::string::npos) return false;
  return data.compare(0, nul, kKIVPNGEXIFKeyword) == 0 || data.compare(0, nul, kKIVPNGAPP1Keyword) == 0;
}

RawKind RawProfileKind(const std::string& data) {
  const size_t nul = data.find('\0');
  if (nul == std::string::npos) return RawKind::kNone;
  if (data.compare(0, nul, kKIVPNGIPTCKeyword) == 0) return RawKind::kIPTC;
  if (data.compare(0, nul, kKIVPNGResourcesKeyword) == 0) return RawKind::kResources;
  return RawKind::kNone;
}

int ReadIIMOfChunk(KIVLocalImageInfoRec* L, VTFILE* file, std::string& iim) {
  uint64_t size = 0;
  if (!KIVPNGFileSize(file, &size)) return kKIVFileError;
  KIVPNGChunk chunk;
  if (KIVPNGReadChunkHeader(file, L->iptcDataOffset, size, &chunk)) return kKIVFileError;
  std::string data;
  if (!KIVPNGReadChunkData(file, chunk, data)) return kKIVFileError;
  KIVPNGRawProfile profile;
  if (int status = KIVPNGDecodeRawProfile(chunk, data, profile)) return status;
  return KIVPNGRawProfileIIM(profile, iim) ? kKIVOK : kKIVFileError;
}

int ReadIPTCChunk(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVLocalImageInfoRec* L, VTFILE* file, IPTCRec* target) {
  std::string iim;
  if (int status = ReadIIMOfChunk(L, file, iim)) return status;
  const IPTCCodingPrefs coding = KIVIIMCodingForImage(prefs, rec, file);
  return IPTCUnpackPhotoRecFromBinary(&coding, reinterpret_cast<const uint8_t*>(iim.data()), uint32_t(iim.size()),
                                      target);
}

int ReadXMPChunk(KIVLocalImageInfoRec* L, VTFILE* file, uint8_t** data, uint32_t* length) {
  uint64_t size = 0;
  if (!KIVPNGFileSize(file, &size)) return kKIVFileError;
  KIVPNGChunk chunk;
  if (KIVPNGReadChunkHeader(file, L->xmpPacketOffset, size, &chunk)) return kKIVFileError;
  std::string bytes;
  if (!KIVPNGReadChunkData(file, chunk, bytes)) return kKIVFileError;
  std::string text;
  if (chunk.Is("iTXt") && KIVPNGStartsWith(bytes, kKIVPNGXMPKeyword)) {
    if (int status = KIVPNGExtractITXtText(bytes, text)) return status;
  } else if (int status = KIVPNGChunkRawXMP(chunk, bytes, text)) {
    return status;
  }
  auto* out = static_cast<uint8_t*>(std::malloc(std::max<size_t>(text.size(), 1)));
  if (!out) return kKIVOutOfMemory;
  std::memcpy(out, text.data(), text.size());
  *data = out;
  *length = uint32_t(text.size());
  return kKIVOK;
}

// Walks the chunk list from offset 8 to "IEND", noting the metadata chunks and
// importing every prefs chunk in file order.
void ScanChunks(KIVImageInfoRec* rec, KIVLocalImageInfoRec* L, VTFILE* file) {
  uint64_t size = 0;
  if (!KIVPNGFileSize(file, &size)) throw PNGFailure("Couldn't read PNG chunk");
  bool haveIPTCProfile = false;
  bool haveEXIFChunk = false;  // an eXIf chunk, which goes before any raw profile
  for (uint64_t at = 8;; ) {
    KIVPNGChunk chunk;
    if (KIVPNGReadChunkHeader(file, at, size, &chunk)) throw PNGFailure("Couldn't read PNG chunk");
    if (chunk.Is("IEND")) return;
    if (chunk.Is("eXIf") && !haveEXIFChunk) {
      haveEXIFChunk = true;
      L->exifBlockOffset = uint32_t(chunk.offset);
      L->exifBlockLength = chunk.length;
    }
    std::string data;
    // The pixels per metre of pHYs (unit 1), as whole pixels per inch.
    if (chunk.Is("pHYs") && chunk.length == 9 && KIVPNGReadChunkData(file, chunk, data) &&
        data.size() == 9 && data[8] == 1) {
      auto big = [&](size_t at) {
        uint32_t v = 0;
        for (size_t i = 0; i < 4; ++i) v = v << 8 | uint8_t(data[at + i]);
        return v;
      };
      const uint32_t perMetre = std::max(big(0), big(4));
      const long perInch = std::lround(perMetre * 0.0254);
      if (perInch > 0 && perInch <= 32767) {
        rec->resolutionUnit = 1;
        rec->resolution = int16_t(perInch);
        rec->resolutionStated = true;
      }
    }
    if ((chunk.Is("iTXt") || chunk.Is("tEXt") || chunk.Is("zTXt")) && KIVPNGReadChunkData(file, chunk, data)) {
      const RawKind kind = RawProfileKind(data);
      std::string packet;
      if (chunk.Is("iTXt") && KIVPNGStartsWith(data, kKIVPNGXMPKeyword)) {
        L->xmpPacketOffset = uint32_t(chunk.offset);
        L->xmpPacketLength = chunk.length;
      } else if (MayHoldXMP(data) && KIVPNGChunkRawXMP(chunk, data, packet) == kKIVOK) {
        // The first, where the file has no XMP chunk of its own (which goes first).
        if (!L->xmpPacketLength) {
          L->xmpPacketOffset = uint32_t(chunk.offset);
          L->xmpPacketLength = chunk.length;
        }
      } else if (chunk.Is("iTXt") && KIVPNGStartsWith(data, kKIVPNGPrefsKeyword)) {
        std::string text;
        // Unreadable XML leaves the preferences as they were.
        if (KIVPNGExtractITXtText(data, text) == kKIVOK && !text.empty()) {
          KIVXMLImagePrefsImporter importer;
          importer.ImportImagePrefsFromBuffer(rec, text);
        }
      } else if (MayHoldEXIF(data)) {
        std::string tiff;
        if (!haveEXIFChunk && !L->exifBlockLength && KIVPNGChunkEXIF(chunk, data, tiff) == kKIVOK) {
          L->exifBlockOffset = uint32_t(chunk.offset);
          L->exifBlockLength = chunk.length;
        }
      } else if (kind != RawKind::kNone) {
        // The "iptc" profile is the record; a Photoshop block's IPTC resource
        // stands in only where the file has none.
        bool take = kind == RawKind::kIPTC;
        if (kind == RawKind::kResources && !haveIPTCProfile) {
          KIVPNGRawProfile profile;
          std::string iim;
          take = KIVPNGDecodeRawProfile(chunk, data, profile) == kKIVOK && KIVPNGRawProfileIIM(profile, iim);
        }
        if (take) {
          haveIPTCProfile = haveIPTCProfile || kind == RawKind::kIPTC;
          L->iptcDataOffset = uint32_t(chunk.offset);
          L->iptcDataLength = chunk.length;
        }
      }
    }
    at += chunk.Size();
  }
}

}  // namespace

bool KIVPNGChunk::Is(const char* t) const { return std::memcmp(type, t, 4) == 0; }

bool KIVPNGFileSize(VTFILE* file, uint64_t* size) {
  int64_t saved = 0, end = 0;
  if (!file || !size || !vtftell(file, &saved)) return false;
  const bool ok = vtfseek(file, 0, SEEK_END) && vtftell(file, &end);
  vtfseek(file, saved, SEEK_SET);
  if (!ok || end < 0) return false;
  *size = uint64_t(end);
  return true;
}

int KIVPNGReadChunkHeader(VTFILE* file, uint64_t offset, uint64_t fileSize, KIVPNGChunk* chunk) {
  if (!file || !chunk) return kKIVBadArgument;
  // Offsets are kept as 32-bit values; the library reads no file of 4 GiB or more.
  if (offset > UINT32_MAX || offset + 8 > fileSize) return kKIVFileError;
  uint8_t head[8];
  if (EXIFReadAt(file, offset, head, 8)) return kKIVFileError;
  const uint32_t length = EXIFGetULong(head, true);
  if (length > kKIVPNGMaxChunkLength || uint64_t(length) > fileSize - offset - 8) return kKIVFileError;
  chunk->offset = offset;
  chunk->length = length;
  std::memcpy(chunk->type, head + 4, 4);
  chunk->type[4] = 0;
  return kKIVOK;
}

bool KIVPNGReadChunkData(VTFILE* file, const KIVPNGChunk& chunk, std::string& out) {
  try {
    out.assign(chunk.length, '\0');
  } catch (const std::bad_alloc&) {
    return false;
  }
  return chunk.length == 0 || EXIFReadAt(file, chunk.offset + 8, out.data(), chunk.length) == 0;
}

bool KIVPNGStartsWith(const std::string& data, const char* keyword) {
  const size_t n = std::strlen(keyword);
  return data.size() >= n && data.compare(0, n, keyword) == 0;
}

int KIVPNGInflate(const uint8_t* input, uint32_t length, uint8_t** out, uint32_t* outLength) {
  if (!input || !out || !outLength) return kKIVBadArgument;
  const uint64_t room = uint64_t(length) * 10;
  if (room == 0 || room > UINT32_MAX) return room == 0 ? kKIVOK : kKIVOutOfMemory;
  std::unique_ptr<uint8_t, decltype(&std::free)> work(static_cast<uint8_t*>(std::malloc(size_t(room))), std::free);
  if (!work) return kKIVOutOfMemory;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return kKIVOutOfMemory;
  z.next_in = const_cast<Bytef*>(input);
  z.avail_in = length;
  z.next_out = work.get();
  z.avail_out = uInt(room);
  int status = kKIVOK;
  bool ended = false;
  while (z.avail_in > 0) {
    const int result = inflate(&z, Z_PARTIAL_FLUSH);
    if (result == Z_STREAM_END) {
      ended = true;
      break;
    }
    if (result != Z_OK || z.avail_out == 0) {
      status = kKIVOutOfMemory;
      break;
    }
  }
  if (status == kKIVOK && ended) {
    const uint32_t produced = uint32_t(room - z.avail_out);
    auto* exact = static_cast<uint8_t*>(std::malloc(std::max<uint32_t>(produced, 1)));
    if (!exact) {
      status = kKIVOutOfMemory;
    } else {
      std::memcpy(exact, work.get(), produced);
      *out = exact;
      *outLength = produced;
    }
  }
  inflateEnd(&z);
  return status;
}

int KIVPNGExtractITXtText(const std::string& data, std::string& text) {
  size_t at = data.find('\0');
  at = at == std::string::npos ? data.size() : at + 1;
  const uint8_t flag = at < data.size() ? uint8_t(data[at]) : 0;
  at = std::min(at + 1, data.size());
  const uint8_t method = at < data.size() ? uint8_t(data[at]) : 0;
  at = std::min(at + 1, data.size());
  for (int field = 0; field < 2; ++field) {
    const size_t nul = data.find('\0', at);
    at = nul == std::string::npos ? data.size() : nul + 1;
  }
  if (flag && method != 0) return kKIVBadJPEGData;
  if (!flag) {
    text.assign(data, at, std::string::npos);
    return kKIVOK;
  }
  uint8_t* inflated = nullptr;
  uint32_t length = 0;
  const auto* stream = reinterpret_cast<const uint8_t*>(data.data()) + at;
  if (int status = KIVPNGInflate(stream, uint32_t(data.size() - at), &inflated, &length)) return status;
  // A stream that stops before its end gives no text.
  if (!inflated) return kKIVFileError;
  text.assign(reinterpret_cast<const char*>(inflated), length);
  std::free(inflated);
  return kKIVOK;
}

namespace {

// The text of a text chunk (tEXt, zTXt, iTXt) whose keyword ends at `nul`, inflated
// where it is compressed. 0; 5; 10; the inflate codes.
int TextChunkText(const KIVPNGChunk& chunk, const std::string& data, size_t nul, std::string& text,
                  bool* compressed) {
  *compressed = false;
  if (chunk.Is("tEXt")) {
    text = data.substr(nul + 1);
  } else if (chunk.Is("zTXt")) {
    if (nul + 1 >= data.size() || data[nul + 1] != 0) return kKIVFileError;
    uint8_t* inflated = nullptr;
    uint32_t length = 0;
    const auto* stream = reinterpret_cast<const uint8_t*>(data.data()) + nul + 2;
    if (int status = KIVPNGInflate(stream, uint32_t(data.size() - nul - 2), &inflated, &length)) return status;
    if (!inflated) return kKIVFileError;
    text.assign(reinterpret_cast<const char*>(inflated), length);
    std::free(inflated);
    *compressed = true;
  } else if (chunk.Is("iTXt")) {
    *compressed = nul + 1 < data.size() && data[nul + 1] != 0;
    if (int status = KIVPNGExtractITXtText(data, text)) return status;
  } else {
    return kKIVFileError;
  }
  return kKIVOK;
}

}  // namespace

int KIVPNGDecodeRawProfile(const KIVPNGChunk& chunk, const std::string& data, KIVPNGRawProfile& out) {
  out = KIVPNGRawProfile();
  const RawKind kind = RawProfileKind(data);
  const size_t nul = data.find('\0');
  if (nul == std::string::npos) return kKIVFileError;
  // The EXIF and XMP profiles too, so that their chunks can be written back as they were.
  const std::string keyword = data.substr(0, nul);
  if (kind == RawKind::kNone && keyword != kKIVPNGEXIFKeyword && keyword != kKIVPNGAPP1Keyword &&
      keyword != kKIVPNGXMPProfileKeyword)
    return kKIVFileError;
  out.type = chunk.type;
  out.keyword = data.substr(0, nul);
  std::string text;
  if (int status = TextChunkText(chunk, data, nul, text, &out.compressed)) return status;
  std::string name;
  if (DecodeRawProfileText(text, name, out.payload)) {
    out.name = name;
    return kKIVOK;
  }
  // The program's older form: the IIM bytes themselves, deflated.
  if (chunk.Is("zTXt") && kind == RawKind::kIPTC && !text.empty()) {
    out.name = "iptc";
    out.hex = false;
    out.payload.swap(text);
    return kKIVOK;
  }
  return kKIVFileError;
}

int KIVPNGChunkEXIF(const KIVPNGChunk& chunk, const std::string& data, std::string& tiff) {
  tiff.clear();
  std::string bytes;
  if (chunk.Is("eXIf")) {
    bytes = data;
  } else {
    const size_t nul = data.find('\0');
    if (nul == std::string::npos) return kKIVFileError;
    const std::string keyword = data.substr(0, nul);
    const bool app1 = keyword == kKIVPNGAPP1Keyword;
    if (!app1 && keyword != kKIVPNGEXIFKeyword) return kKIVFileError;
    std::string text, name;
    bool compressed = false;
    if (int status = TextChunkText(chunk, data, nul, text, &compressed)) return status;
    if (!DecodeWholeProfileText(text, bytes)) return kKIVFileError;
    if (app1 && bytes.compare(0, 4, "Exif") != 0) return kKIVFileError;
  }
  // Programs that copy a JPEG's APP1 data keep its "Exif\0\0" in front.
  if (bytes.compare(0, 6, std::string("Exif\0\0", 6)) == 0) bytes.erase(0, 6);
  const bool tiffHeader = bytes.size() >= 8 && ((bytes.compare(0, 4, "MM\0*", 4) == 0) ||
                                                (bytes.compare(0, 4, std::string("II*\0", 4)) == 0));
  if (!tiffHeader) return kKIVFileError;
  tiff.swap(bytes);
  return kKIVOK;
}

int KIVPNGChunkRawXMP(const KIVPNGChunk& chunk, const std::string& data, std::string& packet) {
  packet.clear();
  const size_t nul = data.find('\0');
  if (nul == std::string::npos) return kKIVFileError;
  const std::string keyword = data.substr(0, nul);
  const bool app1 = keyword == kKIVPNGAPP1Keyword;
  if (!app1 && keyword != kKIVPNGXMPProfileKeyword) return kKIVFileError;
  std::string text, bytes;
  bool compressed = false;
  if (int status = TextChunkText(chunk, data, nul, text, &compressed)) return status;
  if (!DecodeWholeProfileText(text, bytes)) return kKIVFileError;
  // An APP1 profile keeps the JPEG segment's namespace in front of the packet.
  static const char kNamespace[] = "http://ns.adobe.com/xap/1.0/";
  const bool named = bytes.compare(0, sizeof kNamespace, std::string(kNamespace, sizeof kNamespace)) == 0;
  if (app1 && !named) return kKIVFileError;
  if (named) bytes.erase(0, sizeof kNamespace);
  // A packet is XML: it starts at its first "<" (some writers leave blanks before it).
  const size_t start = bytes.find('<');
  if (start == std::string::npos || (bytes.find("x:xmpmeta") == std::string::npos &&
                                        bytes.find("rdf:RDF") == std::string::npos))
    return kKIVFileError;
  packet = bytes.substr(start);
  return kKIVOK;
}

namespace {

// A read handle over bytes the file does not hold as they are (a decoded profile), for
// the EXIF reader, which reads through file handles: an anonymous memory file.
class BytesFile {
 public:
  explicit BytesFile(const std::string& bytes) {
    mDescriptor = memfd_create("skarda-png-exif", MFD_CLOEXEC);
    if (mDescriptor < 0) return;
    for (size_t done = 0; done < bytes.size();) {
      const ssize_t n = ::write(mDescriptor, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return;
      done += size_t(n);
    }
    mPath = "/proc/self/fd/" + std::to_string(mDescriptor);
    mFile = vtfopen(mPath.c_str(), "rb", false, false);
  }
  ~BytesFile() {
    if (mFile) vtfclose(mFile);
    if (mDescriptor >= 0) ::close(mDescriptor);
  }
  BytesFile(const BytesFile&) = delete;
  BytesFile& operator=(const BytesFile&) = delete;
  VTFILE* get() const { return mFile; }

 private:
  int mDescriptor = -1;
  std::string mPath;
  VTFILE* mFile = nullptr;
};

// The EXIF's values from the record it was read into; none of its places, which are
// of a chunk's bytes that may not be written in place.
void TakeEXIFValues(KIVLocalImageInfoRec& from, KIVImageInfoRec* rec, KIVLocalImageInfoRec* L) {
  for (auto [source, target] : {std::pair{&from.cameraMake, &rec->cameraMake}, {&from.cameraModel, &rec->cameraModel},
                                {&from.serialNumber, &rec->serialNumber}, {&from.artist, &rec->artist},
                                {&from.copyright, &rec->copyright}, {&from.imageDescription, &rec->imageDescription},
                                {&from.userComment, &rec->userComment}, {&from.software, &rec->software}})
    if (!source->empty()) *target = *source;
  if (!from.imageUniqueID.empty()) rec->imageUniqueID = from.imageUniqueID;
  if (from.exifVersion) rec->exifVersion = from.exifVersion;
  // The EXIF's resolution, which the new files made of the photo carry, over pHYs's.
  if (from.resolutionStated) {
    rec->resolutionUnit = from.resolutionUnit;
    rec->resolution = from.resolution;
    rec->resolutionStated = true;
  }
  if (from.imageNumber >= 0) rec->imageNumber = from.imageNumber;
  rec->camera = from.camera;
  rec->exifExposure = from.exifExposure;
  rec->exifColorants = from.exifColorants;
  if (from.orientationFromEXIF) {
    rec->rotation = from.rotation;
    rec->mirrored = from.mirrored;
    rec->orientationFromEXIF = true;
  }
  if (from.captureDateFromExif) {
    rec->captureDate = from.captureDate;
    rec->captureZoneFromCamera = from.captureZoneFromCamera;
    L->captureDateFromExif = true;
    L->captureDateIsEditDate = from.captureDateIsEditDate;
    L->exifDateParts[0] = from.exifDateParts[0];
    L->exifDateParts[1] = from.exifDateParts[1];
  }
  if (from.gps && from.gps->valid) {
    if (KIVGPSInfo* gps = rec->GetGPSInfo()) *gps = *from.gps;
  }
}

}  // namespace

int KIVPNGReadEXIF(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE* file) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L) return kKIVBadArgument;
  if (!L->exifBlockLength) return kKIVOK;
  try {
    uint64_t size = 0;
    if (!KIVPNGFileSize(file, &size)) return kKIVFileError;
    KIVPNGChunk chunk;
    if (KIVPNGReadChunkHeader(file, L->exifBlockOffset, size, &chunk)) return kKIVFileError;
    std::string data, tiff;
    if (!KIVPNGReadChunkData(file, chunk, data) || KIVPNGChunkEXIF(chunk, data, tiff)) return kKIVFileError;
    // An eXIf chunk's block is read where it stands, so that its thumbnail has a place
    // in the file; a decoded profile's from memory.
    const bool inPlace = chunk.Is("eXIf");
    const uint64_t base = chunk.offset + 8 + (data.size() - tiff.size());
    std::unique_ptr<BytesFile> bytes;
    if (!inPlace) {
      bytes = std::make_unique<BytesFile>(tiff);
      if (!bytes->get()) return kKIVFileError;
    }
    VTFILE* from = inPlace ? file : bytes->get();
    const uint64_t at = inPlace ? base : 0;
    KIVLocalImageInfoRec scratch;
    scratch.typeCode = rec->typeCode;
    // Bounds the walk to the block: nothing outside the chunk is EXIF.
    scratch.dataForkSize = at + tiff.size();
    const bool be = tiff[0] == 'M';
    const uint32_t ifd0 = EXIFGetULong(reinterpret_cast<const uint8_t*>(tiff.data()) + 4, be);
    uint32_t exifIFD = 0, next = 0;
    if (EXIFParseExifIFD(prefs, from, at, ifd0, be, &scratch, &exifIFD, &next, true, false) == 0) {
      if (exifIFD) EXIFParseExifIFD(prefs, from, at, exifIFD, be, &scratch, nullptr, nullptr, true, false);
      if (next && next != ifd0) EXIFParseExifIFD(prefs, from, at, next, be, &scratch, nullptr, nullptr, false, true);
    }
    TakeEXIFValues(scratch, rec, L);
    if (scratch.thumbJPEGLength && scratch.thumbJPEGOffset >= at &&
        uint64_t(scratch.thumbJPEGOffset) + scratch.thumbJPEGLength <= at + tiff.size()) {
      L->thumbJPEGOffset = inPlace ? scratch.thumbJPEGOffset : 0;
      L->thumbInDecodedEXIF = inPlace ? 0 : scratch.thumbJPEGOffset;
      L->thumbJPEGLength = scratch.thumbJPEGLength;
      L->thumbWidth = scratch.thumbWidth;
      L->thumbHeight = scratch.thumbHeight;
    }
    return kKIVOK;
  } catch (const std::bad_alloc&) {
    return kKIVOutOfMemory;
  } catch (...) {
    return kKIVFileError;
  }
}

bool KIVPNGRawProfileIIM(const KIVPNGRawProfile& profile, std::string& iim) {
  iim.clear();
  std::string block = profile.payload;
  // Some programs keep the APP13 signature in front of the resources.
  static const char kPhotoshop[] = "Photoshop 3.0";
  if (block.compare(0, sizeof kPhotoshop, std::string(kPhotoshop, sizeof kPhotoshop)) == 0)
    block.erase(0, sizeof kPhotoshop);
  if (block.compare(0, 4, "8BIM") == 0) return FindIIMInResources(block, iim) && !iim.empty();
  if (RawProfileKind(profile.keyword + '\0') != RawKind::kIPTC) return false;
  iim = block;
  return !iim.empty();
}

int KIVPNGProbeFile(KIVPrefs*, VTFILE* file, const char* path, bool* accepts) {
  if (!file || !path || !accepts) return kKIVBadArgument;
  int64_t saved = 0;
  const bool restore = vtftell(file, &saved);
  uint8_t head[8];
  const int status = EXIFReadAt(file, 0, head, 8);
  if (restore) vtfseek(file, saved, SEEK_SET);
  if (status) return kKIVFileError;
  *accepts = std::memcmp(head, kKIVPNGSignature, 8) == 0;
  return kKIVOK;
}

int KIVPNGGetImageInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE* given) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L) return kKIVBadArgument;
  rec->typeCode = kPNGType;
  KIVModuleFileUse use(given, rec, "rb", true);
  int status = kKIVFileError;
  try {
    if (!use.get()) throw PNGFailure("Unable to open PNG file for reading");
    {
      PNGRead r;
      StartPNG(r, use.get(), true);
      png_uint_32 width = 0, height = 0;
      int depth = 0, colorType = 0;
      png_get_IHDR(r.png, r.info, &width, &height, &depth, &colorType, nullptr, nullptr, nullptr);
      // libpng's own limit keeps both sides inside 31 bits.
      rec->imageWidth = rec->previewWidth = int32_t(width);
      rec->imageHeight = rec->previewHeight = int32_t(height);
      rec->isColor = true;
      rec->profileKind = 0;
      L->iptcDataLength = 0;
      L->xmpPacketLength = 0;
      L->exifBlockOffset = L->exifBlockLength = 0;
      KIVInitNormalizedCrops(prefs, rec);
      if (png_get_valid(r.png, r.info, PNG_INFO_iCCP)) {
        png_charp name = nullptr;
        int compression = 0;
        png_bytep profile = nullptr;
        png_uint_32 length = 0;
        if (png_get_iCCP(r.png, r.info, &name, &compression, &profile, &length) && profile &&
            ICCGetProfileColorants(rec->colorSpaceInfo, profile, length) == kKIVOK && !KIVMatchBuiltInProfile(rec))
          rec->profileKind = 1;
      }
    }
    ScanChunks(rec, L, use.get());
    // EXIF that cannot be read leaves the photo readable, as in the other formats.
    KIVPNGReadEXIF(prefs, rec, use.get());
    status = kKIVOK;
  } catch (const PNGFailure& failure) {
    SKLog("%s", failure.what());
  } catch (...) {
  }
  if (use.get()) KIVGetColorSpaceInfo(prefs, rec, use.get());
  return status;
}

int KIVPNGLoadImage(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, bool flag) {
  return KIVPNGLoadImageScaled(prefs, rec, bitmap, 0, flag);
}

int KIVPNGLoadImageScaled(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize, bool) {
  boost::recursive_mutex::scoped_lock hold(KIVDecodeLock());
  if (!rec || !bitmap) return kKIVBadArgument;
  try {
    std::unique_ptr<KIVBitmapBase> work(bitmap->NewEmpty());
    if (!work) throw PNGFailure("Couldn't allocate full size bitmap");
    CompositeState state;
    state.white = prefs && prefs->flattenOntoWhite;
    KIVModuleFileUse use(nullptr, rec, "rb", true);
    if (!use.get()) throw PNGFailure("Unable to open PNG file for reading");
    PNGRead r;
    StartPNG(r, use.get());
    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(r.png, r.info, &width, &height, &depth, &colorType, &interlace, nullptr, nullptr);
    state.interlaced = interlace == PNG_INTERLACE_ADAM7;
    const int32_t W = int32_t(width), H = int32_t(height);
    std::vector<png_bytep> rows;
    try {
      rows.resize(size_t(H));
    } catch (const std::bad_alloc&) {
      throw PNGFailure("Couldn't allocate memory for bitmap row pointers");
    }

    int32_t outWidth = W, outHeight = H;
    KIVBitmapBase* receiver = bitmap;
    if (targetSize > 0) {
      KIVFitSize(outWidth, outHeight, targetSize);
      if (outWidth < 1 || outHeight < 1) throw PNGFailure("Couldn't allocate destination bitmap");
      if (work->CreateNoThrow(W, H, 24, bitmap->profileID) != kKIVOK)
        throw PNGFailure("Couldn't allocate full size bitmap");
      state.scale = uint32_t(uint64_t(65536) * uint64_t(outWidth) / uint64_t(W));
      receiver = work.get();
    }
    if (bitmap->CreateNoThrow(outWidth, outHeight, 24, bitmap->profileID) != kKIVOK)
      throw PNGFailure("Couldn't allocate destination bitmap");

    // Rows land in the bitmap's own byte order, without a copy.
    const bool bgrx = receiver->channelStep == -1 && receiver->firstChannel == receiver->pixels + 2;
    const bool xrgb = receiver->channelStep == 1 && receiver->firstChannel == receiver->pixels + 1;
    if ((!bgrx && !xrgb) || receiver->pixelStride != 4) throw PNGFailure("Couldn't allocate destination bitmap");
    if (!GuardedSetTransforms(r.png, r.info, &state, bgrx)) throw PNGFailure("Error during PNG processing", kKIVBadFormat);
    if (png_get_rowbytes(r.png, r.info) != size_t(W) * 4) throw PNGFailure("Error during PNG processing", kKIVBadFormat);
    for (int32_t y = 0; y < H; ++y) rows[size_t(y)] = receiver->pixels + ptrdiff_t(y) * receiver->rowBytes;
    if (!GuardedReadImage(r.png, rows.data())) throw PNGFailure("Error during PNG processing", kKIVBadFormat);
    if (receiver != bitmap && KIVScaleBitmap(work.get(), bitmap) != kKIVOK)
      throw PNGFailure("Error scaling from loaded bitmap to final bitmap");
    return kKIVOK;
  } catch (const PNGFailure& failure) {
    SKLog("%s", failure.what());
    return failure.status();
  } catch (...) {
  }
  return kKIVFileError;
}

int KIVPNGLoadICCProfile(KIVPrefs*, KIVImageInfoRec* rec, uint8_t** data, uint32_t* length, VTFILE* given) {
  if (!rec || !data || !length) return kKIVBadArgument;
  try {
    KIVModuleFileUse use(given, rec, "rb", true);
    if (!use.get()) throw PNGFailure("Unable to open PNG file for reading");
    PNGRead r;
    StartPNG(r, use.get());
    if (!png_get_valid(r.png, r.info, PNG_INFO_iCCP)) return kKIVBadArgument;
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 size = 0;
    if (!png_get_iCCP(r.png, r.info, &name, &compression, &profile, &size) || !profile || !size)
      return kKIVBadArgument;
    auto* copy = static_cast<uint8_t*>(std::calloc(size, 1));
    if (!copy) throw PNGFailure("Unable to allocate memory for ICC profile in KIVPNGLoadICCProfile()");
    std::memcpy(copy, profile, size);
    *data = copy;
    *length = size;
    return kKIVOK;
  } catch (const PNGFailure& failure) {
    SKLog("%s", failure.what());
  } catch (...) {
  }
  return kKIVFileError;
}

int KIVPNGLoadIPTCBlock(KIVPrefs* prefs, KIVImageInfoRec* rec, IPTCRec** iptc, VTFILE* given) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !iptc) return kKIVBadArgument;
  if (L->iptcUnreadable) return kKIVOK;
  if (!L->iptcDataOffset || !L->iptcDataLength) return kKIVFileError;
  int status = kKIVFileError;
  try {
    KIVModuleFileUse use(given, rec, "rb", true);
    if (use.get()) {
      std::unique_ptr<IPTCRec> made;
      if (!*iptc) made = std::make_unique<IPTCRec>();
      status = ReadIPTCChunk(prefs, rec, L, use.get(), *iptc ? *iptc : made.get());
      if (status == kKIVOK && made) *iptc = made.release();
    }
  } catch (...) {
    status = kKIVFileError;
  }
  if (status != kKIVOK) {
    L->iptcUnreadable = true;
    L->iptcDataOffset = L->iptcDataLength = 0;
  }
  return status;
}

int KIVPNGReadIIMBytes(KIVImageInfoRec* rec, std::string& out, VTFILE* given) {
  out.clear();
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L) return kKIVBadArgument;
  if (L->iptcUnreadable || !L->iptcDataOffset || !L->iptcDataLength) return kKIVOK;
  try {
    KIVModuleFileUse use(given, rec, "rb", true);
    return use.get() ? ReadIIMOfChunk(L, use.get(), out) : kKIVFileError;
  } catch (...) {
    out.clear();
    return kKIVFileError;
  }
}

int KIVPNGLoadXMPPacket(KIVPrefs*, KIVImageInfoRec* rec, uint8_t** data, uint32_t* length, VTFILE* given) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !data || !length) return kKIVBadArgument;
  if (L->xmpUnreadable) return kKIVOK;
  if (!L->xmpPacketOffset || !L->xmpPacketLength) return kKIVFileError;
  int status = kKIVFileError;
  try {
    KIVModuleFileUse use(given, rec, "rb", true);
    if (use.get()) status = ReadXMPChunk(L, use.get(), data, length);
  } catch (...) {
    status = kKIVFileError;
  }
  if (status != kKIVOK) {
    L->xmpUnreadable = true;
    L->xmpPacketOffset = L->xmpPacketLength = 0;
  }
  return status;
}

namespace {

// The TIFF block of the chunk the record's EXIF was read from, decoded: what a new
// file made of the photo carries.
bool CodedEXIFBlock(KIVImageInfoRec* rec, std::string& tiff) {
  tiff.clear();
  const KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !L->exifBlockLength) return false;
  VTFILE* file = vtfopen(rec->GetFullPath().c_str(), "rb", false, true);
  if (!file) return false;
  bool ok = false;
  try {
    uint64_t size = 0;
    KIVPNGChunk chunk;
    std::string data;
    ok = KIVPNGFileSize(file, &size) && !KIVPNGReadChunkHeader(file, L->exifBlockOffset, size, &chunk) &&
         KIVPNGReadChunkData(file, chunk, data) && KIVPNGChunkEXIF(chunk, data, tiff) == kKIVOK;
  } catch (...) {
    ok = false;
  }
  vtfclose(file);
  return ok;
}

// The EXIF thumbnail: a JPEG in the file's eXIf chunk, or in the EXIF block a raw
// profile holds encoded, decoded again to be read.
int HaveThumbnail(KIVPrefs*, KIVImageInfoRec* rec, bool* have) {
  const KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !have) return kKIVBadArgument;
  *have = L->thumbJPEGLength && (L->thumbJPEGOffset || (L->exifBlockLength && L->thumbInDecodedEXIF));
  return kKIVOK;
}

int LoadThumbnail(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !bitmap) return kKIVBadArgument;
  if (!L->thumbJPEGLength) return kKIVNoThumbnail;
  if (L->thumbJPEGOffset) return KIVPluginGenericLoadJpegThumbnail(prefs, rec, bitmap, targetSize);
  std::string tiff;
  if (!L->thumbInDecodedEXIF || !CodedEXIFBlock(rec, tiff) ||
      uint64_t(L->thumbInDecodedEXIF) + L->thumbJPEGLength > tiff.size())
    return kKIVNoThumbnail;
  const int status = DecompressJPEG(reinterpret_cast<const uint8_t*>(tiff.data()) + L->thumbInDecodedEXIF,
                                    L->thumbJPEGLength, bitmap, targetSize);
  if (status != kKIVOK) return status == kKIVOutOfMemory ? status : kKIVNoThumbnail;
  KIVPluginRotateByOrientation(bitmap, rec);
  return kKIVOK;
}

}  // namespace

int KIVPNGPluginInit(KIVPrefs*, KIVPluginInfo* info, KIVPluginProcs* procs) {
  if (!info || !procs) return kKIVBadArgument;
  EXIFSetCodedBlockReader(CodedEXIFBlock);
  if (int status = KIVFillPluginInfoRow(kPNGModuleIndex, info)) return status;
  *procs = KIVPluginProcs{};
  procs->InitPlugin = KIVPluginGenericInit;
  procs->ProbeFile = KIVPNGProbeFile;
  procs->OpenImage = KIVPluginGenericOpenImage;
  procs->GetImageInfo = KIVPNGGetImageInfo;
  procs->SaveImagePrefs = KIVPNGSaveImagePrefs;
  procs->LoadICCProfile = KIVPNGLoadICCProfile;
  procs->HaveThumbnail = HaveThumbnail;
  procs->LoadThumbnail = LoadThumbnail;
  procs->CanPreview = KIVPluginAlwaysYes;
  procs->LoadImage = KIVPNGLoadImage;
  procs->LoadImageScaled = KIVPNGLoadImageScaled;
  procs->HaveIPTC = KIVPluginHaveIPTCFromRecord;
  procs->CanUpdateIPTC = KIVPluginAlwaysYes;
  procs->CanSaveXMP = KIVPluginAlwaysYes;
  procs->LoadIPTCBlock = KIVPNGLoadIPTCBlock;
  procs->LoadXMPPacket = KIVPNGLoadXMPPacket;
  procs->UpdateIPTC = KIVPNGUpdateIPTC;
  procs->UndoSaveIPTC = KIVPNGUndoSaveIPTC;
  procs->UpdateXMP = KIVPNGUpdateXMP;
  procs->CopyFile = KIVPNGCopyFile;
  procs->CloseImage = KIVPluginGenericCloseImage;
  procs->TerminatePlugin = KIVPluginGenericTerminate;
  return kKIVOK;
}
