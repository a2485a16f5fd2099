// Burning a laid-out disc with xorriso as a child process: the drives it sees, the
// free space of the medium, the argument vector and path list of a burn, and its
// message lines read as progress states. The virtual burner "Disc image" (when
// SKARDA_BURN_IMAGE_DIR names a folder) writes an ISO file there instead. A burn
// object belongs to the thread that made it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Output/GenerateFileTree.h"

struct BurnDevice {
  std::string name;     // shown in the drive pop-up
  std::string address;  // xorriso's -outdev ("/dev/sr0", "stdio:<folder>/" or "stdio:<file>")
  bool image = false;   // the virtual burner: the disc name makes the file
};

namespace DiscBurn {

inline constexpr const char* kImageDeviceName = "Disc image";
inline constexpr uint64_t kDefaultImageCapacity = 700ull * 1000 * 1000;

// The virtual burner's folder ("" when none) and capacity in bytes.
std::string ImageFolder();
uint64_t ImageCapacity();

// Parses `xorriso -devices` output.
std::vector<BurnDevice> ParseDevices(const std::string& text);
// The drives xorriso sees, then the virtual burner when there is one; `error` gets
// xorriso's complaint about drives it could not open (permissions).
std::vector<BurnDevice> ListDevices(std::string* error = nullptr);
// What the user reads when no drive can be opened: the drives of those complaints
// by name, with what gives access to them.
std::string NoBurnerMessage(const std::string& complaints);
// The free 2048-byte blocks in "Media space  : 12345s"; -1 when absent.
int64_t ParseMediaSpace(const std::string& text);
// The free blocks of the medium in the device (0 without a writable one).
int64_t FreeBlocks(const BurnDevice& device, std::string* error = nullptr);
// Free blocks x 2048 less 3 MiB kept free; 0 under 1536 blocks.
uint64_t CapacityForFreeBlocks(int64_t freeBlocks);

// "disc path=source path" with "\" and "=" escaped on both sides.
std::string PathSpec(const std::string& discPath, const std::string& sourcePath);
// One line per file of the tree; false (nothing written) for a name or path with a
// line break, which a path list cannot carry.
bool WritePathList(const BurnFileTree& tree, const std::string& listFile);
// The volume id: the disc name cut to 32 bytes, never inside a UTF-8 character.
std::string VolumeId(const std::string& discName);
// The device to write for the disc name (the image file for the virtual burner).
std::string OutputDevice(const BurnDevice& device, const std::string& discName);
std::vector<std::string> BurnArguments(const std::string& xorriso, const std::string& outputDevice,
                                       const std::string& volumeId, const std::string& listFile, bool verify);

enum class BurnState { kNone, kPreparing, kErasing, kWriting, kFinishing, kVerifying, kDone, kFailed };

// What one status tick shows: the message (empty: keep), the percent text and bar
// value (when shown), whether Cancel is enabled and the run's end (-1 goes on).
struct BurnStatusView {
  std::string message;
  bool showsPercent = false;
  double value = 0;  // 0..100
  std::string percentText;
  bool cancelEnabled = false;
  int result = -1;  // 0 failed, 1 done
};
BurnStatusView MapBurnStatus(BurnState state, double fraction);

// Reads xorriso's lines one by one into the state and the fraction done (negative
// when unknown).
class ProgressParser {
 public:
  void Line(const std::string& line);
  // The child ended: done on exit status 0 (after any verify), failed otherwise.
  void Exited(bool success);
  BurnState State() const { return m_state; }
  double Fraction() const { return m_fraction; }
  // The last SORRY/FAILURE message, for the log.
  const std::string& Problem() const { return m_problem; }

 private:
  BurnState m_state = BurnState::kPreparing;
  double m_fraction = -1;
  std::string m_problem;
};

// One burn in flight: the child, its merged output read without blocking.
class Burn {
 public:
  Burn() = default;
  ~Burn();
  Burn(const Burn&) = delete;
  Burn& operator=(const Burn&) = delete;

  // Writes the path list and starts xorriso; false (state failed) when it cannot.
  bool Start(const BurnFileTree& tree, const BurnDevice& device, const std::string& discName, bool verify);
  // Reads what arrived, reaps the child when it ended; never blocks.
  void Poll();
  // SIGINT to the child.
  void Cancel();
  const ProgressParser& Progress() const { return m_progress; }
  // Polls until the child ends (tools and tests); false when it failed.
  bool Wait(int timeoutSeconds);

 private:
  void ReadAvailable();
  void Finish(int status);
  pid_t m_pid = -1;
  int m_output = -1;
  std::string m_pending;
  std::string m_listFile;
  std::string m_log;
  ProgressParser m_progress;
};

}  // namespace DiscBurn
