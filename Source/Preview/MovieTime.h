// Movie positions as the preview keeps them: a time value in units of 1/scale
// seconds (scale 0 unset), its "hh:mm:ss.ss" time code, and the exact change to
// and from nanoseconds the player works in. New times are kept at scale 600.
#pragma once

#include <cstdint>
#include <string>

#include "Records/KIVImageInfo.h"

inline constexpr int32_t kMovieTimeScale = 600;

// The record's movie time (where the preview starts; kept in memory only) and its
// poster time (saved with the image preferences, the frame the rest shows).
inline KIVMovieTime& RecordMovieTime(KIVImageInfoRec& rec) { return rec.reservedTime1; }
inline KIVMovieTime& RecordPosterTime(KIVImageInfoRec& rec) { return rec.movieFrameTime; }

// hours (mod 24), minutes, seconds with two decimals, the seconds rounded up by
// half a hundredth as the time code always was; "00:00:00.00" for an unset scale.
std::string MovieTimeCode(const KIVMovieTime& time);
// value * 1e9 / scale without overflow; negative values count as 0, scale 0 gives 0.
uint64_t MovieTimeToNanoseconds(const KIVMovieTime& time);
// The nearest value at `scale` (positive) to the nanoseconds, never negative.
KIVMovieTime MovieTimeFromNanoseconds(uint64_t ns, int32_t scale = kMovieTimeScale);
// The time a movie starts at when it is loaded anew: the record's movie time when
// set, else its poster time, else 0 (scale 0).
KIVMovieTime MovieStartTime(const KIVMovieTime& movieTime, const KIVMovieTime& posterTime);
// Where Go to Poster Frame goes: the poster time when set, else the movie time
// when set, else 0.
KIVMovieTime MoviePosterTarget(const KIVMovieTime& movieTime, const KIVMovieTime& posterTime);
// The position after a move of `delta` nanoseconds, clamped into 0..duration
// (duration 0 when unknown: no upper clamp).
uint64_t MovieMovedPosition(uint64_t position, int64_t delta, uint64_t duration);
// A third of a second, the Ctrl+Alt+arrow move: 200 units of 1/600 s.
inline constexpr int64_t kMovieSmallMoveNs = 200 * int64_t(1000000000) / 600;
