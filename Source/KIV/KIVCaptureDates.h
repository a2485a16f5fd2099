// Whether a record's capture date is one its file states. It reads the record's
// IIM date, so it sits above the metadata library, not with the record.
#pragma once

class KIVImageInfoRec;

// The capture date is one the file states (EXIF, or its IPTC date), not the file's
// creation time standing in for it; a record of no local file is taken at its word.
bool KIVCaptureDateIsStated(KIVImageInfoRec* rec);
// The capture date is stated with its time of day (EXIF, or an IIM date with its
// time): an EXIF date-time can be written of it without inventing a time.
bool KIVCaptureTimeIsStated(KIVImageInfoRec* rec);
