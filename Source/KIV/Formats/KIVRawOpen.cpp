#include "KIV/Formats/KIVRawOpen.h"

namespace kivraw {

void SetOutput(LibRaw& raw, bool half) {
  libraw_output_params_t& p = raw.imgdata.params;
  p.user_flip = 0;
  p.output_bps = 8;
  p.use_camera_wb = 1;
  p.output_color = 1;  // sRGB
  p.half_size = half ? 1 : 0;
  p.max_raw_memory_mb = kKIVMacRawMaxRawMemoryMB;
}

// Statuses that say LibRaw has no decoder for the camera, as opposed to a damaged,
// short or unreadable file.
static Outcome Classify(int status) {
  switch (status) {
    case LIBRAW_SUCCESS:
      return Outcome::kDecodes;
    case LIBRAW_UNSPECIFIED_ERROR:
    case LIBRAW_FILE_UNSUPPORTED:
    case LIBRAW_REQUEST_FOR_NONEXISTENT_IMAGE:
    case LIBRAW_NOT_IMPLEMENTED:
      return Outcome::kCameraRefused;
    default:
      return Outcome::kFileFault;
  }
}

// Sizes straight from the file's header, checked before LibRaw allocates for them.
static bool RawSizeSane(const LibRaw& raw) {
  const libraw_image_sizes_t& s = raw.imgdata.sizes;
  if (s.raw_width == 0 || s.raw_height == 0 || s.width == 0 || s.height == 0) return false;
  return uint64_t(s.raw_width) * s.raw_height <= kKIVMacRawMaxRawPixels;
}

// LibRaw fills what a short file lacks with zeros and calls the unpack a success, so
// a file cut off after its previews would "decode" to black. The sensor data must
// start inside the file, end inside it when its length is known, and the bytes from
// its start on must give every sensor pixel at least one bit.
static bool SensorDataPresent(const Decoder& raw, int64_t fileSize) {
  const int64_t offset = raw.DataOffset(), length = raw.DataSize();
  if (offset <= 0 || offset >= fileSize || length < 0) return false;
  if (length > 0 && length > fileSize - offset) return false;
  const uint64_t pixels = uint64_t(raw.imgdata.sizes.raw_width) * raw.imgdata.sizes.raw_height;
  return uint64_t(fileSize - offset) * 8 >= pixels;
}

bool OutputSize(LibRaw& raw, int32_t* width, int32_t* height) {
  if (raw.adjust_sizes_info_only() != LIBRAW_SUCCESS) return false;
  *width = raw.imgdata.sizes.iwidth;
  *height = raw.imgdata.sizes.iheight;
  return *width > 0 && *height > 0 && *width <= kKIVMaxBitmapSide && *height <= kKIVMaxBitmapSide;
}

Window CameraWindow(int32_t outW, int32_t outH, int32_t declaredW, int32_t declaredH) {
  if (declaredW > 0 && declaredH > 0 && declaredW <= outW && declaredH <= outH &&
      int64_t(declaredW) * 16 >= int64_t(outW) * 15 && int64_t(declaredH) * 16 >= int64_t(outH) * 15)
    return {(outW - declaredW) / 2, (outH - declaredH) / 2, declaredW, declaredH};
  return {0, 0, outW, outH};
}

int Open(Decoder& raw, const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return ENOENT;
  const int64_t fileSize = st.st_size;
  const int status = raw.OpenBudgeted(path);
  if (status != LIBRAW_SUCCESS) return status;
  if (!RawSizeSane(raw)) return LIBRAW_FILE_UNSUPPORTED;
  return SensorDataPresent(raw, fileSize) ? LIBRAW_SUCCESS : LIBRAW_IO_ERROR;
}

Outcome Probe(Budget& budget, const std::string& path, int32_t declaredW, int32_t declaredH, int32_t* width,
              int32_t* height) {
  DecoderLease raw(budget);
  SetOutput(*raw, false);
  const int status = Open(*raw, path);
  if (status != LIBRAW_SUCCESS) return Classify(status);
  int32_t outW = 0, outH = 0;
  if (!OutputSize(*raw, &outW, &outH)) return Outcome::kCameraRefused;
  const Window w = CameraWindow(outW, outH, declaredW, declaredH);
  *width = w.width;
  *height = w.height;
  return Outcome::kDecodes;
}

}  // namespace kivraw
