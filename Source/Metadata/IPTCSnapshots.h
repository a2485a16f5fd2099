// The process's list of IPTC snapshots: copies of the last 20 records the IPTC
// dialogs saved, newest first, that the snapshot menus offer to apply again like a
// stationery pad. Nothing persists it. No lock: main thread only, like the dialogs
// and menus that use it.
#pragma once

#include <cstddef>
#include <string>

class IPTCRec;
class KIVImageInfoRec;

inline constexpr size_t kIPTCSnapshotCapacity = 20;

// Puts a snapshot of `rec` at the front and drops the oldest past 20; null: nothing.
void AddIPTCSnapshot(const IPTCRec* rec);
size_t GetIPTCSnapshotCount();
// Tests: empties the list, as at the start of a run.
void ClearIPTCSnapshotsForTesting();
bool HaveIPTCSnapshots();
// The menu title of entry `index`: its caption expanded for `info` (may be null),
// shortened in the middle past 32 characters, or "IPTC Snapshot <index + 1>" when
// that is empty. An index at or past the count is logged and leaves `title` empty.
void GetIPTCSnapshotTitle(size_t index, KIVImageInfoRec* info, std::string& title);
// Applies entry `index` to `rec` as a stationery pad, with the capture and file
// dates of `info` (may be null). False for an empty list, a null record or an index
// at or past the count (logged).
bool ApplyIPTCSnapshot(IPTCRec* rec, size_t index, KIVImageInfoRec* info);
// `dest` becomes a copy of `source` whose apply flags mark exactly the fields that
// hold a value; nothing when either is null.
void MakeIPTCSnapshotRecord(const IPTCRec* source, IPTCRec* dest);
