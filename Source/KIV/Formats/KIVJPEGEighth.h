// A baseline Huffman JPEG decoded at 1/8 scale from its DC coefficients alone, one
// pixel a block, as libjpeg-turbo's 1/8 decode makes it: the dequantised DC divided
// by 8 plus 128, its YCbCr tables, chroma repeated. The AC codes are only read to
// pass them, which is most of a 1/8 decode's time (a chroma of half the size both
// ways, which libjpeg scales by its 2x2 IDCT, takes the AC part that needs). So the
// entropy data may be split into shares decoded at once: each starts at its share's
// first byte as if a block started there, and the one before decodes past its end
// until it meets a block start the next one found (Huffman codes fall back into step
// within a few blocks), or with restart markers each starts right after one; the DC
// differences are summed in order afterwards. Anything else (another coding, a bad
// code, data cut short, markers out of turn, shares that never meet) answers false:
// the caller decodes the file whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

class KIVJPEGEighth {
 public:
  KIVJPEGEighth();
  ~KIVJPEGEighth();
  KIVJPEGEighth(const KIVJPEGEighth&) = delete;
  KIVJPEGEighth& operator=(const KIVJPEGEighth&) = delete;

  // Reads the headers; false where the file does not suit the decode.
  bool Parse(const uint8_t* data, size_t length);
  // The frame's size, the picture's at 1/8 (after Parse), and the bytes of entropy data.
  uint32_t ImageWidth() const;
  uint32_t ImageHeight() const;
  uint32_t Width() const;
  uint32_t Height() const;
  size_t EntropyBytes() const;

  // Runs jobs 0..count-1, each once, on any threads, and returns when all are done.
  using Runner = std::function<void(int count, const std::function<void(int)>& job)>;
  // Decodes in `shares` shares into B, G, R, X rows (X 255); false, the rows in any
  // state, on any doubt. Without a runner the shares run on this thread.
  bool Decode(uint8_t* firstRow, ptrdiff_t rowBytes, int shares, const Runner& runner = nullptr);

  struct Frame;

 private:
  std::unique_ptr<Frame> m_frame;
};
