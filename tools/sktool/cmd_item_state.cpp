// sktool item-state and remove-crops: a photo's colour class, rating, tag,
// rotation and crop as the preview stores them, and Batch Remove Crop over the
// photos given (all selected, no question asked), each over a headless document
// of the photos' folder.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Browser/ContactSheetViewBridges.h"
#include "Cache/CCachedImage.h"
#include "Cache/SKCache.h"
#include "Document/CSKDoc.h"
#include "Foundation/AfxMessageBoxSeam.h"
#include "Foundation/AppUtils.h"
#include "Foundation/DiskUtils.h"
#include "KIV/KIV.h"
#include "KIV/Formats/KIVInPlaceEdits.h"
#include "KIV/KIVNoImageData.h"
#include "Records/KIVImageInfo.h"
#include "Preview/MovieTime.h"
#include "Records/KIVPrefs.h"
#include "Preview/BatchRemoveCrop.h"
#include "Settings/CPreferences.h"
#include "FolderSession.h"
#include "Sktool.h"

namespace {

using Session = sktool::FolderSession;

// Five numbers "L,T,R,B,A": the edges within 0..1 with left < right and top <
// bottom, the angle within -45..45 degrees.
bool ParseCrop(const std::string& text, KIVNormalizedCrop& crop) {
  double v[5];
  size_t start = 0;
  for (int i = 0; i < 5; ++i) {
    const size_t end = text.find(',', start);
    // A comma must follow each of the first four numbers and must not follow the fifth. "0,0,1,1"
    // fails at the fourth number, where no comma is found though i is 3; "0,0,1,1,0,5" fails at
    // the fifth, where one is found though i is 4.
    if ((end == std::string::npos) != (i == 4)) return false;
    const std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Needed because strtod reads an empty text as 0 and stops at its end, so "0,,1,1,0" would
    // otherwise pass.
    if (part.empty()) return false;
    char* stop = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old value would
    // refuse a good number. The test below also turns away trailing characters, as in "0.5x", and
    // the words "inf" and "nan", which strtod accepts as numbers.
    errno = 0;
    v[i] = std::strtod(part.c_str(), &stop);
    if (errno != 0 || *stop != '\0' || !std::isfinite(v[i])) return false;
    // After the fifth number end is npos and this wraps to 0, but the loop is over and start is
    // not read again.
    start = end + 1;
  }
  for (int i = 0; i < 4; ++i)
    if (v[i] < 0 || v[i] > 1) return false;
  // The edges must differ, so a crop of no width or height is refused, while angles of exactly -45
  // and 45 pass. NaN and infinity were turned away earlier, so these comparisons can be relied on.
  if (v[0] >= v[2] || v[1] >= v[3] || v[4] < -45 || v[4] > 45) return false;
  // The caller's crop is left alone until every check has passed. Starting from Identity gives
  // whatever the five numbers do not cover its default.
  crop = KIVNormalizedCrop::Identity();
  crop.left = v[0], crop.top = v[1], crop.right = v[2], crop.bottom = v[3], crop.angle = v[4];
  return true;
}

// One digit 0..highest.
bool ParseDigit(const std::string& text, int highest, int& value) {
  // Exactly one character is taken, so "05" and "+1" are refused for their length, and with a
  // highest of 8, "9" is refused for its value. value is written only on success, which keeps the
  // caller's -1 for "not asked".
  if (text.size() != 1 || text[0] < '0' || text[0] - '0' > highest) return false;
  value = text[0] - '0';
  return true;
}

// Also the form in which a requested crop is compared with the stored one. Both sides are rounded
// to six significant digits, so 0.12345678 and 0.123457 give the same text and count as equal.
std::string CropText(const KIVNormalizedCrop& crop) {
  char text[160];
  std::snprintf(text, sizeof text, "%.6g,%.6g,%.6g,%.6g,%.6g", crop.left, crop.top, crop.right, crop.bottom,
                crop.angle);
  return text;
}

// What a new process reads from the file.
struct StoredState {
  // -1 and the empty crop mean that no such line was read. Requested numbers are 0 or more and a
  // crop's text is not empty, so a missing line cannot pass for a stored value.
  int colorClass = -1, rating = -1, tag = -1, rotation = -1;
  std::string crop, printed;
};

// The printed names are also what ParseState looks for in the output of the second process.
// Renaming one of the first five here without changing it there would make a change that was kept
// look lost.
void PrintState(CSKDoc& doc, uint32_t cell, KIVPrefs* prefs) {
  // Starts at Identity, which is what gets printed if the call below leaves the crop alone.
  KIVNormalizedCrop shown = KIVNormalizedCrop::Identity();
  doc.ItemNormalizedCrop(cell, true, prefs, &shown);
  std::printf("colorClass: %d\n", int(doc.ItemColorClass(cell, prefs)));
  std::printf("rating: %d\n", int(doc.ItemRating(cell, prefs)));
  std::printf("tag: %d\n", doc.ItemTag(cell, prefs) ? 1 : 0);
  std::printf("rotation: %d\n", int(doc.ItemRotation(cell, prefs)));
  std::printf("crop: %s\n", CropText(shown).c_str());
  // Lines for movies only. ParseState has no field for them, but they stay in the printed text and
  // so reach the user after a change as well.
  if (doc.ItemIsAMovie(cell, prefs)) {
    SKImageInfoPtr info;
    doc.ItemImageInfoPtr(cell, info, prefs);
    if (info) {
      const KIVMovieTime start = RecordMovieTime(*info), poster = RecordPosterTime(*info);
      std::printf("movieTime: %lld/%d\n", static_cast<long long>(start.value), int(start.scale));
      std::printf("posterTime: %lld/%d\n", static_cast<long long>(poster.value), int(poster.scale));
    }
  }
}

// The rotation a fresh read of the file gives, past every cache; -1 unread.
int RotationInFile(const std::string& path) {
  // A copy, so the calls below work on their own preferences and not on the global ones.
  KIVPrefs prefs = KIVPrefs::GetGlobalKIVPrefs();
  uint32_t type = kKIVUnknownType;
  if (KIVGetType(&prefs, path.c_str(), &type, false, true) != kKIVOK) return -1;
  KIVImageInfoRec* rec = nullptr;
  int rotation = -1;
  // The record's rotation is taken only if both the description and the image information could be
  // read; otherwise -1 stays, which equals no rotation that can be asked for.
  if (KIVGetDescription(&prefs, path.c_str(), type, &rec) == kKIVOK && rec &&
      KIVGetImageInfo(&prefs, rec, 1) == kKIVOK)
    rotation = rec->rotation;
  KIVCloseImage(&rec);
  return rotation;
}

// Calls `line` with each line of `text`, without its end.
template <typename Fn>
void ForEachLine(const std::string& text, Fn line) {
  // A last line without a newline is still delivered, and a newline at the very end does not add
  // an empty line: "a\n\nb" gives "a", "" and "b", while "a\n" gives just "a".
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    line(text.substr(at, end - at));
    at = end + 1;
  }
}

// Splits what item-state printed into each photo's lines: one photo's output is its
// block; several begin each block with "photo: PATH".
std::vector<std::pair<std::string, std::string>> Blocks(const std::string& out,
                                                        const std::vector<std::string>& files) {
  if (files.size() == 1) return {{files[0], out}};
  std::vector<std::pair<std::string, std::string>> blocks;
  ForEachLine(out, [&](const std::string& line) {
    // The mark is seven characters long, so substr(7) leaves the path alone. Lines ahead of the
    // first mark belong to no photo and are dropped.
    if (line.rfind("photo: ", 0) == 0) blocks.push_back({line.substr(7), ""});
    else if (!blocks.empty()) blocks.back().second += line + "\n";
  });
  return blocks;
}

StoredState ParseState(const std::string& out) {
  StoredState state;
  state.printed = out;
  ForEachLine(out, [&](const std::string& line) {
    // Splits at the first colon and space; a line without them is skipped. "rating: 3" gives the
    // key "rating" and the value "3". Names that are not listed below are ignored.
    const size_t colon = line.find(": ");
    if (colon == std::string::npos) return;
    const std::string key = line.substr(0, colon), value = line.substr(colon + 2);
    if (key == "crop") state.crop = value;
    else if (key == "colorClass") state.colorClass = std::atoi(value.c_str());
    else if (key == "rating") state.rating = std::atoi(value.c_str());
    else if (key == "tag") state.tag = std::atoi(value.c_str());
    else if (key == "rotation") state.rotation = std::atoi(value.c_str());
  });
  return state;
}

// Runs this program again on the files (one run for all) and reads each one's lines;
// false with `error` set when it could not be run or read.
bool ReadBackStored(const std::vector<std::string>& files, std::map<std::string, StoredState>& states,
                    std::string& error) {
  const std::string named = files.size() == 1 ? "'" + files[0] + "'" : "the photos";
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) {
    error = "cannot read " + named + " back: no pipe";
    return false;
  }
  // The child's standard output becomes the pipe's writing end. Both original ends are then closed
  // in the child, since the duplicate is the one it uses.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
  // The command is given no --set option, so the child takes the reading path of item-state. It
  // does not write and does not come back to this function, which keeps the program from starting
  // itself without end.
  std::vector<std::string> words{"/proc/self/exe", "item-state"};
  words.insert(words.end(), files.begin(), files.end());
  std::vector<char*> argv;
  // argv points into the strings of words, so words must not change from here until the child has
  // been started. posix_spawn expects the list to end with a null pointer.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up its own writing end, or the loop below would never see the end of the
  // data after the child has exited.
  close(pipeEnds[1]);
  std::string out;
  if (spawned == 0) {
    char buffer[4096];
    ssize_t n;
    // Reads to the end before waiting for the child: a child whose output fills the pipe would
    // block in its write while the parent waited for its exit. A read interrupted by a signal is
    // tried again; 0 or another error ends the loop.
    while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
      if (n > 0) out.append(buffer, size_t(n));
  }
  close(pipeEnds[0]);
  int status = 0;
  // waitpid runs only if the child was started. A child that ended by a signal or with a status
  // other than 0 fails the whole read-back, and whatever it printed is not used.
  if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error = "cannot read " + named + " back in a new process";
    return false;
  }
  for (const auto& [file, lines] : Blocks(out, files)) states[file] = ParseState(lines);
  return true;
}

}  // namespace

SKTOOL_COMMAND(cmd_item_state, "item-state",
               "item-state FILE... [--set-rotation Q] [--set-crop L,T,R,B,A] [--set-class N] [--set-rating N] "
               "[--set-tag 0|1]  -- the photo's colour class, rating, tag, rotation and crop as the preview stores "
               "them, after the changes asked for: rotation 0-3 quarter turns, crop edges 0..1 and angle -45..45, "
               "colour class 0-8, rating 0-5 stars, tag 0 or 1, each set as the grid and preview keys set it and "
               "read back by a new process; a value the file does not keep is refused in words (exit 2). Photos of "
               "one folder may be given together, as a selection: each one's lines then begin with \"photo: "
               "PATH\", and a photo refused is named with its reason while the others are still set") {
  // The options that take a value are named here so that their values are not taken for files.
  const sktool::Args files =
      sktool::Positional(args, {"--set-crop", "--set-rotation", "--set-class", "--set-rating", "--set-tag"});
  if (files.empty()) return sktool::Fail("item-state needs at least one FILE");
  std::string text;
  KIVNormalizedCrop crop = KIVNormalizedCrop::Identity();
  const bool setCrop = sktool::Flag(args, "--set-crop");
  if (setCrop && (!sktool::Option(args, "--set-crop", text) || !ParseCrop(text, crop)))
    return sktool::Fail("--set-crop needs L,T,R,B,A with 0 <= L < R <= 1, 0 <= T < B <= 1 and -45 <= A <= 45");
  // -1 stands for "not asked". 0 cannot serve, as it is a valid request for all four: no turn,
  // class 0, no stars, tag off.
  int rotation = -1, colorClass = -1, rating = -1, tag = -1;
  const struct {
    const char* name;
    int highest;
    int* value;
  } kNumbers[] = {{"--set-rotation", 3, &rotation}, {"--set-class", 8, &colorClass}, {"--set-rating", 5, &rating},
                  {"--set-tag", 1, &tag}};
  for (const auto& number : kNumbers) {
    if (!sktool::Flag(args, number.name)) continue;
    if (!sktool::Option(args, number.name, text) || !ParseDigit(text, number.highest, *number.value))
      return sktool::Fail(std::string(number.name) + " needs 0-" + std::to_string(number.highest));
  }
  // The rotation is kept out of marks because it is refused on other grounds: marks and crop ask
  // RefusesIPTCSave, a turn alone asks RefusesSharedSidecar.
  const bool marks = setCrop || colorClass >= 0 || rating >= 0 || tag >= 0;
  const bool reading = !marks && rotation < 0;
  const bool several = files.size() > 1;
  // Why each photo was refused; empty for the photos that were set.
  std::vector<std::string> refused(files.size());
  std::vector<std::string> writerWords(files.size());
  std::string error;
  {
    Session session;
    std::vector<size_t> unlisted;
    // With several files, Open is given a list for the places of those the folder does not show,
    // and each becomes a refusal of its own. With one file no list is passed, and a failure ends
    // the command.
    if (!session.Open(files, error, several ? &unlisted : nullptr)) return sktool::Fail(error);
    // Takes the name after the last slash. Without a slash, rfind gives npos and adding 1 wraps to
    // 0, so the whole text is used.
    for (size_t i : unlisted) refused[i] = "the folder does not list " + files[i].substr(files[i].rfind('/') + 1);
    CSKDoc& doc = *session.document;
    KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
    const std::vector<unsigned long> shown = session.sheet.Cells();
    // The cells hold just the listed photos, so they need a counter of their own. With A, B and C
    // given and B unlisted, A takes shown[0] and C takes shown[1]. The counter has to move before
    // any later refusal in the loop, or the photos that follow would get the wrong cell.
    size_t next = 0;
    for (size_t i = 0; i < files.size(); ++i) {
      if (!refused[i].empty()) continue;
      const uint32_t cell = uint32_t(shown[next++]);
      const std::string& file = files[i];
      if (reading) {
        if (several) std::printf("photo: %s\n", file.c_str());
        PrintState(doc, cell, prefs);
        std::string why;
        // Goes to stderr so that it stays out of the value lines; the reading process collects
        // only standard output.
        if (CCachedImage* item = doc.CachedImageAt(cell); item && item->SharedSidecarUnread(prefs, &why))
          ForEachLine(why, [](const std::string& line) { std::fprintf(stderr, "warning: %s\n", line.c_str()); });
        continue;
      }
      CCachedImage* item = doc.CachedImageAt(cell);
      if (!item) {
        refused[i] = "cannot read '" + file + "'; nothing was written";
        continue;
      }
      // A file without a picture takes no turn, mark or crop: refused before anything is written.
      SKImageInfoPtr info;
      if (item->GetImageInfoPtr(prefs, info, true) && KIVHasNoImageData(info.get())) {
        refused[i] = "'" + file + "' has no image data, only metadata; nothing was written";
        continue;
      }
      // The marks and the crop go into the metadata: refused whole, before anything is
      // written, where that would leave an XMP packet behind.
      std::string why;
      // The companion is asked as well, so the photo is refused if either of the two would refuse
      // the save. why then holds the words of the one that did.
      if (marks && (item->RefusesIPTCSave(prefs, &why) ||
                    (item->HasCompanion() && item->GetCompanion()->RefusesIPTCSave(prefs, &why)))) {
        refused[i] = "'" + file + "': " + why + " Nothing was written.";
        continue;
      }
      // A turn alone goes into the same settings file as the marks.
      if (!marks && rotation >= 0 && item->RefusesSharedSidecar(prefs, &why)) {
        refused[i] = why;
        continue;
      }
      // The turn first: a file with no place for it refuses it before anything else is written.
      if (rotation >= 0) {
        // Turns by one step until the wanted value shows; a photo that already has it is not
        // turned. The limit of four steps, a full circle, ends the loop for a photo whose rotation
        // does not change.
        for (int q = 0; q < 4 && doc.ItemRotation(cell, prefs) != rotation; ++q) doc.RotateItemCW(cell, prefs);
        // The document's own answer is not enough here, since it could come from a cache. A file
        // that cannot be read gives -1 and is refused by the same comparison.
        const int kept = RotationInFile(file);
        if (kept != rotation) {
          refused[i] = "'" + file + "' has no place for a rotation (no orientation tag and no prefs " +
                       "block): it reads back as " + std::to_string(kept) + "; nothing was written";
          continue;
        }
      }
      // A crop that cannot be stored ends this photo's turn in the loop, so its class, rating and
      // tag are not attempted.
      if (setCrop && !doc.SetItemNormalizedCrop(cell, true, prefs, &crop, true)) {
        refused[i] = "the crop could not be stored in " + file;
        continue;
      }
      // The writers' words for a change they could not make, for the refusal below.
      std::vector<KIVFileNote> notes;
      if (colorClass >= 0) doc.SetItemColorClass(cell, int16_t(colorClass), prefs, &notes);
      if (rating >= 0) doc.SetItemRating(cell, int16_t(rating), true, prefs, &notes);
      if (tag >= 0) doc.SetItemTag(cell, tag == 1, prefs);
      // Reasons from several writers are joined with "; ". Notes that say there was nothing to do,
      // or that carry no reason, are left out.
      for (const KIVFileNote& note : notes)
        if (!note.nothingToDo && !note.reason.empty()) writerWords[i] += (writerWords[i].empty() ? "" : "; ") + note.reason;
    }
  }
  if (!reading) {
    // Only what a new process reads back counts as stored (the session is closed: it
    // no longer holds the preferences).
    std::vector<std::string> set;
    for (size_t i = 0; i < files.size(); ++i)
      if (refused[i].empty()) set.push_back(files[i]);
    std::map<std::string, StoredState> stored;
    // Skipped when every photo was refused, as the command fails when it is given no files.
    if (!set.empty() && !ReadBackStored(set, stored, error)) return sktool::Fail(error);
    for (size_t i = 0; i < files.size(); ++i) {
      if (!refused[i].empty()) continue;
      // A photo missing from the answer gets a fresh StoredState here. Its -1 values and empty
      // crop differ from whatever was asked, so the photo is refused rather than passed.
      const StoredState& back = stored[files[i]];
      std::string lost;
      // Only what was asked for is compared, as text. Asking for rating 3 on a file that keeps 0
      // adds "rating 3 reads back as 0"; further differences follow after a comma.
      auto check = [&](bool asked, const char* name, const std::string& wanted, const std::string& read) {
        if (asked && wanted != read)
          lost += std::string(lost.empty() ? "" : ", ") + name + " " + wanted + " reads back as " + read;
      };
      check(rotation >= 0, "rotation", std::to_string(rotation), std::to_string(back.rotation));
      check(setCrop, "crop", CropText(crop), back.crop);
      check(colorClass >= 0, "colour class", std::to_string(colorClass), std::to_string(back.colorClass));
      check(rating >= 0, "rating", std::to_string(rating), std::to_string(back.rating));
      check(tag >= 0, "tag", std::to_string(tag), std::to_string(back.tag));
      if (!lost.empty()) {
        refused[i] = "'" + files[i] + "' did not keep what was asked: " + lost +
                     (writerWords[i].empty() ? "" : " (" + writerWords[i] + ")");
        continue;
      }
      // Blocks took this line off when it split the answer, so it is put back; the rest is printed
      // just as the new process gave it.
      if (several) std::printf("photo: %s\n", files[i].c_str());
      std::fwrite(back.printed.data(), 1, back.printed.size(), stdout);
    }
  }
  // Pushes the good photos' lines out of the buffer before the refusals are reported.
  std::fflush(stdout);
  int status = 0;
  for (const std::string& why : refused)
    if (!why.empty()) status = sktool::Fail(why);
  return status;
}

SKTOOL_COMMAND(cmd_remove_crops, "remove-crops",
               "remove-crops FILE...  -- Batch Remove Crop over the photos (one folder), all selected, without "
               "its question; prints the closing message when photos kept their crop") {
  const sktool::Args files = sktool::Positional(args);
  if (files.empty()) return sktool::Fail("remove-crops needs at least one FILE");
  // Must outlive the run below, which works through a reference to this session's sheet.
  Session session;
  std::string error;
  if (!session.Open(files, error)) return sktool::Fail(error);
  // A photo that kept its crop fails the run; the closing message names it.
  return BatchRemoveCrop(session.sheet.Ref()).Run() ? 1 : 0;
}
