#include "Document/BackgroundTaskList.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "Foundation/ProcessUtils.h"

namespace {

std::recursive_mutex s_tasksLock;
SKTasksImpl* s_tasks = nullptr;
// Counts the lists made, so a panel can tell its list from a later one at the same address.
uint64_t s_generation = 0;

// What the one-shot list holds in place of the list itself: it lives for the whole
// process, so an entry still queued when Shutdown deletes the list reaches nothing.
class SKTasksNotifier : public OneShotCallback {
 public:
  void Fire() override {
    std::lock_guard<std::recursive_mutex> lock(s_tasksLock);
    if (s_tasks) s_tasks->Fire();
  }
};

SKTasksNotifier& Notifier() {
  static auto* notifier = new SKTasksNotifier;
  return *notifier;
}

// Called with the tasks lock released: the runner takes the one-shot lock first.
void QueueNotification() { AppUtils::RegisterTask(&Notifier(), false); }

}  // namespace

void SKTasksImpl::Fire() {
  std::lock_guard<std::recursive_mutex> lock(s_tasksLock);
  listChanged.Emit();
}

namespace SKTasks {

SKTasksImpl* GetTasksImpl() {
  std::lock_guard<std::recursive_mutex> lock(s_tasksLock);
  if (!s_tasks) {
    s_tasks = new SKTasksImpl;
    ++s_generation;
  }
  return s_tasks;
}

void AddTask(std::string& key) {
  {
    std::lock_guard<std::recursive_mutex> lock(s_tasksLock);
    SKTasksImpl* list = GetTasksImpl();
    ::CreateGUIDString(key);
    list->tasks[string_key(key)] = SKTaskInfo(key);
    list->keyOrder.push_back(key);
  }
  QueueNotification();
}

void RemoveTask(const std::string& key) {
  {
    std::lock_guard<std::recursive_mutex> lock(s_tasksLock);
    SKTasksImpl* list = GetTasksImpl();
    list->tasks.erase(string_key(key));
    auto it = std::find(list->keyOrder.begin(), list->keyOrder.end(), key);
    if (it != list->keyOrder.end()) list->keyOrder.erase(it);
  }
  QueueNotification();
}

void UpdateTask(const SKTaskInfo& info) {
  {
    std::lock_guard<std::recursive_mutex> lock(s_tasksLock);
    SKTasksImpl* list = GetTasksImpl();
    auto it = list->tasks.find(string_key(info.key));
    if (it == list->tasks.end()) return;
    it->second = info;
  }
  QueueNotification();
}

void GetTasks(std::vector<SKTaskInfo>* tasks) {
  if (!tasks) return;
  std::lock_guard<std::recursive_mutex> lock(s_tasksLock);
  SKTasksImpl* list = GetTasksImpl();
  tasks->clear();
  tasks->reserve(list->keyOrder.size());
  for (auto it = list->keyOrder.rbegin(); it != list->keyOrder.rend(); ++it) {
    auto found = list->tasks.find(string_key(*it));
    if (found != list->tasks.end()) tasks->push_back(found->second);
  }
}

void TaskDoubleClicked(const std::string& key) {
  std::lock_guard<std::recursive_mutex> lock(s_tasksLock);
  GetTasksImpl()->taskDoubleClicked.Emit(key);
}

SKTaskDoubleClickedSignal* GetTaskDoubleClickedSignal() {
  std::lock_guard<std::recursive_mutex> lock(s_tasksLock);
  return &GetTasksImpl()->taskDoubleClicked;
}

SKTaskListChangedSignal* GetTaskListChangedSignal() {
  std::lock_guard<std::recursive_mutex> lock(s_tasksLock);
  return &GetTasksImpl()->listChanged;
}

void Shutdown() {
  std::lock_guard<std::recursive_mutex> lock(s_tasksLock);
  delete s_tasks;
  s_tasks = nullptr;
}

}  // namespace SKTasks

SKTasksPanel::SKTasksPanel(SKTasksTableView* view) : m_view(view) {
  std::lock_guard<std::recursive_mutex> lock(s_tasksLock);
  m_connection = SKTasks::GetTasksImpl()->listChanged.Connect([this] { ReloadData(); });
  m_generation = s_generation;
}

SKTasksPanel::~SKTasksPanel() {
  std::lock_guard<std::recursive_mutex> lock(s_tasksLock);
  // A list replaced after Shutdown took its slots with it.
  if (s_tasks && m_generation == s_generation) s_tasks->listChanged.Disconnect(m_connection);
}

void SKTasksPanel::ReloadData() {
  if (!m_view || !m_view->HasWindow()) return;
  SKTasks::GetTasks(&m_rows);
  m_view->ReloadTable();
}

void SKTasksPanel::WindowWillClose() { m_view = nullptr; }

const SKTaskInfo* SKTasksPanel::RowAt(int32_t row) const {
  if (row < 0 || row >= NumberOfRows()) return nullptr;
  return &m_rows[static_cast<size_t>(row)];
}

void SKTasksPanel::DoubleClick(int32_t row) {
  const SKTaskInfo* info = RowAt(row);
  if (!info) return;
  // A copy: the slot may reload the rows.
  std::string key = info->key;
  SKTasks::TaskDoubleClicked(key);
}

SKTaskRowLayout SKTaskLayoutRow(double x, double y, double w, double h, const int32_t barPercentages[3]) {
  SKTaskRowLayout layout;
  layout.statusSquare = {x + 4, y + h / 2 - 12, 24, 24};
  layout.text = {x + 36, y, w - 40, h};
  // Only used bars are drawn; taking them in order also keeps a stray -1 in front
  // from giving a bar of negative width.
  std::vector<int32_t> used;
  for (int i = 0; i < 3; ++i)
    if (barPercentages[i] >= 0) used.push_back(barPercentages[i]);
  const int n = static_cast<int>(used.size());
  if (n == 0) return layout;
  double barHeight = std::trunc(std::trunc(h / 2 + 0.5) / n + 0.5);
  if (n == 2 || n == 3) barHeight -= 1;
  const double top = std::trunc(y + h / 2 - (n + 1));
  const double barWidth = w - 40;
  for (int j = 0; j < n; ++j) {
    layout.bars.push_back({x + 36, top + j * (barHeight + 1), barWidth, barHeight});
    double percent = std::min<int32_t>(used[static_cast<size_t>(j)], 100);
    layout.barFillWidths.push_back(percent / 100.0 * barWidth);
  }
  layout.outlineBars = barHeight > 3;
  return layout;
}

void SKTaskStatusRGB(uint32_t statusColor, double* red, double* green, double* blue) {
  if (red) *red = ((statusColor >> 24) & 0xFF) / 255.0;
  if (green) *green = ((statusColor >> 16) & 0xFF) / 255.0;
  if (blue) *blue = (statusColor & 0xFF) / 255.0;
}
