// The process-wide list of background tasks (upload queues, ingest tasks) and the
// portable half of the Tasks panel that shows it.
//
// Threads: the SKTasks functions may be called from any thread; they take the
// recursive tasks lock. The list-changed signal is emitted on the main thread by
// the application timer's one-shot runner, which holds the one-shot lock and then
// takes the tasks lock; the list therefore queues itself only after it released
// the tasks lock. SKTasksPanel and the signals' slots run on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "Foundation/AppTimerWork.h"
#include "Foundation/StringKey.h"

// Colours the owners give their status squares.
inline constexpr uint32_t kSKTaskColorRunning = 0xFFFF0000u;   // yellow
inline constexpr uint32_t kSKTaskColorFinished = 0x00FF0000u;  // green
inline constexpr uint32_t kSKTaskColorFailed = 0xFF000000u;    // red

// One background task as its owner describes it. Copied by value.
class SKTaskInfo {
 public:
  SKTaskInfo() = default;
  // A fresh record: colour 0, one empty bar, no texts.
  explicit SKTaskInfo(const std::string& taskKey) : key(taskKey) {}
  virtual ~SKTaskInfo() = default;
  SKTaskInfo(const SKTaskInfo&) = default;
  SKTaskInfo& operator=(const SKTaskInfo&) = default;

  std::string key;                           // GUID text made by SKTasks::AddTask
  uint32_t statusColor = 0;                  // red bits 24-31, green 16-23, blue 0-7
  int32_t barPercentages[3] = {0, -1, -1};   // 0-100; -1 = bar not used; used bars first
  std::string kind;                          // "Upload", "Ingest"; kept, not shown
  std::string text;                          // the status line
};

// A minimal signal: slots are called in the order they connected. A slot removed
// while the signal is being emitted is not called afterwards. Not thread-safe by
// itself; the task list guards its two signals with the tasks lock.
template <typename... Args>
class SKTaskSignal {
 public:
  using Slot = std::function<void(Args...)>;
  // Answers an id for Disconnect (never 0).
  int Connect(Slot slot) {
    int id = ++m_lastId;
    m_slots.emplace(id, std::move(slot));
    return id;
  }
  // An unknown id is ignored.
  void Disconnect(int id) { m_slots.erase(id); }
  void DisconnectAll() { m_slots.clear(); }
  size_t SlotCount() const { return m_slots.size(); }
  void Emit(Args... args) {
    std::vector<int> ids;
    for (const auto& entry : m_slots) ids.push_back(entry.first);
    for (int id : ids) {
      auto it = m_slots.find(id);
      if (it == m_slots.end()) continue;
      Slot slot = it->second;  // the slot may disconnect itself
      slot(args...);
    }
  }

 private:
  std::map<int, Slot> m_slots;
  int m_lastId = 0;
};

using SKTaskDoubleClickedSignal = SKTaskSignal<const std::string&>;
using SKTaskListChangedSignal = SKTaskSignal<>;

// The list itself; reached only through the SKTasks functions.
class SKTasksImpl : public OneShotCallback {
 public:
  ~SKTasksImpl() override = default;
  // Emits the list-changed signal (main thread, from the one-shot runner).
  void Fire() override;

  std::unordered_map<string_key, SKTaskInfo, string_key_hash> tasks;
  std::vector<std::string> keyOrder;  // oldest first
  SKTaskDoubleClickedSignal taskDoubleClicked;
  SKTaskListChangedSignal listChanged;
};

namespace SKTasks {

// The single list, created on first use.
SKTasksImpl* GetTasksImpl();
// Writes a new GUID key into `key`, stores a fresh record under it (newest last in
// the key order) and queues a change notification.
void AddTask(std::string& key);
// Erases the record and its key when present; queues a notification either way.
void RemoveTask(const std::string& key);
// Overwrites the record with info.key and queues a notification; an unknown key
// changes nothing and queues nothing.
void UpdateTask(const SKTaskInfo& info);
// Replaces the vector's contents with copies of every record, newest first.
void GetTasks(std::vector<SKTaskInfo>* tasks);
// Emits the double-click signal with the key, under the tasks lock.
void TaskDoubleClicked(const std::string& key);
// Owners connect here and compare the key with their own.
SKTaskDoubleClickedSignal* GetTaskDoubleClickedSignal();
// Views connect here.
SKTaskListChangedSignal* GetTaskListChangedSignal();
// Deletes the list (every slot goes with it); a later call makes a new empty list.
void Shutdown();

}  // namespace SKTasks

// What the panel model needs of its native table.
class SKTasksTableView {
 public:
  virtual ~SKTasksTableView() = default;
  // False while the table is not in a window; reloads are then ignored.
  virtual bool HasWindow() = 0;
  // The rows changed: redraw every row from SKTasksPanel::RowAt.
  virtual void ReloadTable() = 0;
};

// The portable half of the Tasks table: its row copies, its connection to the
// list-changed signal and its double click. Main thread only.
class SKTasksPanel {
 public:
  // Connects to the list-changed signal; the view is not owned and must outlive
  // the panel (or be detached with WindowWillClose first).
  explicit SKTasksPanel(SKTasksTableView* view);
  // Disconnects.
  ~SKTasksPanel();
  SKTasksPanel(const SKTasksPanel&) = delete;
  SKTasksPanel& operator=(const SKTasksPanel&) = delete;

  // Refills the rows from the list and lets the table reload; nothing without a
  // window or after WindowWillClose.
  void ReloadData();
  // The window closes: the view is no longer reached.
  void WindowWillClose();
  int32_t NumberOfRows() const { return static_cast<int32_t>(m_rows.size()); }
  // The record of a row; null outside the rows.
  const SKTaskInfo* RowAt(int32_t row) const;
  // Tells the owner of the row's task; a row outside the rows does nothing.
  void DoubleClick(int32_t row);

 private:
  SKTasksTableView* m_view;
  std::vector<SKTaskInfo> m_rows;
  int m_connection = 0;
  uint64_t m_generation = 0;  // which list the connection belongs to
};

// Where one row's parts are drawn, in a flipped frame (y grows downward).
struct SKTaskRowRect {
  double x = 0, y = 0, width = 0, height = 0;
};
struct SKTaskRowLayout {
  SKTaskRowRect statusSquare;          // 24 x 24, vertically centred
  SKTaskRowRect text;                  // right of the square
  std::vector<SKTaskRowRect> bars;     // one per used bar, top to bottom
  std::vector<double> barFillWidths;   // filled part of each bar
  bool outlineBars = false;            // bars taller than 3 points get a frame
};
// Lays out a row of cell frame (x, y, w, h) for the record's bars.
SKTaskRowLayout SKTaskLayoutRow(double x, double y, double w, double h, const int32_t barPercentages[3]);
// Red, green and blue of a status colour, each 0-1.
void SKTaskStatusRGB(uint32_t statusColor, double* red, double* green, double* blue);
