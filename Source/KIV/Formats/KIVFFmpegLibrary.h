// FFmpeg opened at first use: linking it would map some hundred shared libraries
// into every process at start, though only movie and a few still formats need it.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

// Every FFmpeg function the image library calls.
#define KIV_FFMPEG_FUNCTIONS(X)                                                                                     \
  X(avutil, av_dict_free)                                                                                           \
  X(avutil, av_dict_get)                                                                                            \
  X(avutil, av_dict_set)                                                                                            \
  X(avutil, av_frame_alloc)                                                                                         \
  X(avutil, av_frame_free)                                                                                          \
  X(avutil, av_log_set_level)                                                                                       \
  X(avutil, av_pix_fmt_desc_get)                                                                                    \
  X(avutil, av_rescale)                                                                                             \
  X(avcodec, av_packet_alloc)                                                                                       \
  X(avcodec, av_packet_free)                                                                                        \
  X(avcodec, av_packet_unref)                                                                                       \
  X(avcodec, avcodec_alloc_context3)                                                                                \
  X(avcodec, avcodec_find_decoder)                                                                                  \
  X(avcodec, avcodec_free_context)                                                                                  \
  X(avcodec, avcodec_open2)                                                                                         \
  X(avcodec, avcodec_parameters_to_context)                                                                         \
  X(avcodec, avcodec_receive_frame)                                                                                 \
  X(avcodec, avcodec_send_packet)                                                                                   \
  X(avcodec, avcodec_version)                                                                                       \
  X(avformat, av_find_best_stream)                                                                                  \
  X(avformat, av_find_input_format)                                                                                 \
  X(avformat, av_read_frame)                                                                                        \
  X(avformat, av_stream_get_side_data)                                                                              \
  X(avformat, avformat_alloc_context)                                                                               \
  X(avformat, avformat_close_input)                                                                                 \
  X(avformat, avformat_find_stream_info)                                                                            \
  X(avformat, avformat_open_input)                                                                                  \
  X(avformat, avformat_version)                                                                                     \
  X(swscale, sws_freeContext)                                                                                       \
  X(swscale, sws_getContext)                                                                                        \
  X(swscale, sws_scale)                                                                                             \
  X(swscale, swscale_version)

// A table with one pointer per listed function, each member named exactly like the function it
// holds, so a call through the table reads like a direct call. The pointers are null until the
// loader has filled them, and KIVLoadFFmpeg returns the table only when none is null. To use
// another FFmpeg function, add one X(library, name) line to the list: this struct and the loader
// both expand it. The library must be avutil, swscale, avcodec or avformat, since the loader looks
// its handle up by that name. Macros such as AVERROR need no entry.
struct KIVFFmpegLibrary {
// X(avutil, av_frame_alloc) becomes a member av_frame_alloc of type AVFrame* (*)(void), set to
// null. The type comes from the FFmpeg header, so a call that does not match the declared
// signature fails to compile. decltype does not evaluate its operand, so naming the function here
// creates no link-time reference to it. The leading :: is needed because the member has the same
// name as the global function and would otherwise be confused with it. The library argument is
// unused here; it matters to the loader.
#define KIV_FFMPEG_MEMBER(library, name) decltype(&::name) name = nullptr;
  // The order of the list sets the order of the members, but nothing depends on it: the loader
  // assigns each pointer by name.
  KIV_FFMPEG_FUNCTIONS(KIV_FFMPEG_MEMBER)
#undef KIV_FFMPEG_MEMBER
};

// The libraries of the major versions built against, opened once per process;
// null when one of them or one of the functions is missing (logged once).
const KIVFFmpegLibrary* KIVLoadFFmpeg();
