// The sharpening filter: an unsharp mask on the luminance of an RGB image, the
// chrominance passed through, processed top to bottom in place through a sliding
// window of a few rows. The filter sees the image only through two descriptors with
// row-access callbacks and takes its working memory through replaceable hooks.
//
// Threads: reentrant. Each call owns its working memory; the allocation hooks are
// set once at load and only read. An image must not be used elsewhere while it is
// filtered.
#pragma once

#include <cstddef>
#include <cstdint>

// Settings of the filter. Only SetSharpenParams changes a record after construction;
// the other fields are honoured at their constructor values only (chroma smoothing,
// grey, levels and median processing are not part of this filter).
struct NORMUserParams {
  // Every field at its default: no sharpening, result written back as RGB.
  NORMUserParams();
  virtual ~NORMUserParams();

  // Stores each value truncated to 16 bits and enables sharpening; checked only when
  // the filter runs.
  void SetSharpenParams(uint32_t radius, uint32_t amount, uint32_t threshold);

  int32_t mode = 0;                       // 0 and 1 processed; above 1 nothing is done
  int32_t greyFlag = 0;                   // read as 16 bits
  int32_t inputBlackLevel = 0;
  int32_t inputWhiteLevel = 0;
  int32_t chromaSmoothAmount = 0;         // 16 bits, at most 100
  int32_t chromaSmoothRadius1 = 0;        // 16 bits, at most 16
  int32_t chromaSmoothRadius2 = 0;        // 16 bits, at most 16
  int32_t chromaSmoothThreshold1 = 0;     // bits 8 to 15 clear
  int32_t chromaSmoothThreshold2 = 0;     // bits 8 to 15 clear
  int32_t luminanceMedianFlag = 0;        // 16 bits
  int32_t sharpenRadius = 0;              // 16 bits, 0 to 3; 0 no sharpening
  int32_t sharpenAmount = 0;              // 16 bits, 0 to 800 percent
  int32_t sharpenThreshold = 0;           // 16 bits, 0 to 20 levels of 8 bits
  int32_t chromaSmoothFlag1 = 0;          // 16 bits
  int32_t chromaSmoothFlag2 = 0;          // 16 bits
  int32_t sharpenEnabled = 0;             // 16 bits
  int32_t convertBack = 1;                // 16 bits
};

struct NORMImageDescriptor;

// Puts the address of row y into *address; 0, or non-zero to stop the filter.
using NORMRowAddressProc = int (*)(const NORMImageDescriptor* descriptor, int32_t y, uint8_t** address);
// Called after row y has been written; a non-zero result stops the filter with it.
using NORMRowDoneProc = int (*)(const NORMImageDescriptor* descriptor, int32_t y, uint8_t* address);

// One image as the filter sees it. A pixel's R, G and B samples are at its
// first-channel address, one and two channel steps further (steps count bytes and
// may be negative); nothing else of a pixel is touched.
struct NORMImageDescriptor {
  NORMRowAddressProc rowAddress = nullptr;
  NORMRowDoneProc rowDone = nullptr;  // destination only; none is allowed
  uint8_t* firstChannel = nullptr;    // first colour sample of pixel (0, 0)
  int32_t width = 0;
  int32_t height = 0;
  int32_t depthClass = 1;  // 1: 8-bit samples (at most 32 bits a pixel); 2: 16-bit samples
  int32_t rowBytes = 0;
  int32_t pixelStride = 0;
  int32_t channelStep = 0;
};

// Result codes of the filter.
enum : int {
  kNORMNoError = 0,
  kNORMNoDescriptor = 1,  // a row-address callback was given no descriptor or no place for the address
  kNORMOutOfMemory = 1000,
  kNORMNoSource = 2000,
  kNORMNoSourceRow = 2002,
  kNORMNoDestination = 3000,
  kNORMNoDestinationRow = 3002,
  kNORMBadChromaAmount = 4000,
  kNORMBadChromaRadius1 = 4001,
  kNORMBadChromaRadius2 = 4002,
  kNORMBadChromaThreshold1 = 4003,
  kNORMBadChromaThreshold2 = 4004,
  kNORMBadSharpenRadius = 4006,
  kNORMBadSharpenAmount = 4007,
  kNORMBadSharpenThreshold = 4008,
};

// The allocation hooks, initially malloc and free. With the allocate hook unset every
// allocation fails.
extern void* (*NORMAllocHook)(size_t size);
extern void (*NORMFreeHook)(void* memory);
// Through the hooks; null when the allocation fails.
void* NORMAlloc(size_t size);
void NORMFree(void* memory);

// The row-address callback of a plain buffer: firstChannel + y x rowBytes. 1 without
// descriptor or place; a null address for a row outside the image or no buffer.
int NORMGetRowAddress(const NORMImageDescriptor* descriptor, int32_t y, uint8_t** address);

// Install the callbacks; 2000 / 3000 when the descriptor is missing, else 0.
int NORMSetSourceCallbacks(NORMImageDescriptor* source, NORMRowAddressProc rowAddress);
int NORMSetDestCallbacks(NORMImageDescriptor* destination, NORMRowAddressProc rowAddress, NORMRowDoneProc rowDone);

// Filters the source image into the destination (the same image for in-place work);
// 0 or a result code above. The settings are checked before any pixel changes; a
// failure in the row loop leaves the rows already written filtered. Source and
// destination of different sizes are refused with 1.
int NORMFilterImage(const NORMImageDescriptor* source, const NORMImageDescriptor* destination,
                    const NORMUserParams& params);
// The same for 8-bit and 16-bit unsigned samples; NORMFilterImage picks one by the
// source's depth class.
int NORMFilterImage8(const NORMImageDescriptor* source, const NORMImageDescriptor* destination,
                     const NORMUserParams& params);
int NORMFilterImage16(const NORMImageDescriptor* source, const NORMImageDescriptor* destination,
                      const NORMUserParams& params);
