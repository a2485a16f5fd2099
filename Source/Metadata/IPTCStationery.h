// Applying a stationery pad (a record whose apply flags say what it sets) to one
// photo's record. Any thread: the pad is only read, each call changes its own target.
#pragma once

class IPTCRec;
class VTDateTime;

// Applies the pad's apply-flagged fields to the target, replacing or merging as the
// pad's merge flags say. The dates (either may be null) serve the pad's date styles.
// An exception stops the walk where it was and is logged.
void IPTCApplyStationery(const IPTCRec* pad, IPTCRec* target, const VTDateTime* captureDate,
                         const VTDateTime* fileDate);
// True when the text of an apply-flagged field holds a sequence-number variable;
// false for a null pad and after an exception.
bool IPTCHaveSequenceVar(const IPTCRec* pad);
