// The news agency's authority database: authorities (QWCustomField) holding terms
// (QWCustomNode) in a graph under one root, loaded from a password-protected zip
// whose first entry is XML, plus the user's write-ins kept in "QWWriteIns.txt".
// Built on the loader job's thread, used on the main thread afterwards.
#pragma once

#include <boost/regex.hpp>

#include <map>
#include <memory>
#include <string>
#include <vector>

class CProgressState;
class QWCustomItem;

using QWPath = std::vector<QWCustomItem*>;
using QWPathList = std::vector<QWPath>;

inline constexpr const char* kQWNullId = "00000000000000000000000000000000";
// Find and caption lookup stop here: repeated diamonds in the term graph make the
// number of paths grow exponentially.
inline constexpr size_t kQWMaxFoundPaths = 10000;
inline constexpr const char* kQWTooManyFoundStatus = "found more than 10000 items";

class QWCustomItem {
 public:
  QWCustomItem(std::string name = {}, std::string id = {}) : m_name(std::move(name)), m_id(std::move(id)) {}
  QWCustomItem(const QWCustomItem&) = delete;
  QWCustomItem& operator=(const QWCustomItem&) = delete;
  virtual ~QWCustomItem() = default;

  virtual const std::string& getId() const { return m_id; }
  virtual void setId(const std::string& id) { m_id = id; }
  virtual const std::string& getName() const { return m_name; }
  virtual void setName(const std::string& name) { m_name = name; }
  virtual size_t getChildCount() const { return m_children.size(); }
  virtual QWCustomItem* getChild(size_t index) const { return index < m_children.size() ? m_children[index] : nullptr; }
  virtual int indexOfChild(const QWCustomItem* item) const;
  virtual void addChild(QWCustomItem* item) { m_children.push_back(item); }
  virtual std::string getNotes() { return {}; }
  virtual void dump() const;
  virtual bool isField() const { return false; }
  virtual bool isPlaceholder() const { return false; }
  virtual bool isEditable() const { return false; }
  virtual bool isSearchable() const { return true; }
  virtual void setSearchable(bool) {}
  virtual bool isWriteIn() const { return false; }
  virtual bool hasParent() const { return false; }
  virtual std::string getWriteInId() const { return kQWNullId; }
  virtual bool propertiesMatch(const boost::regex&) const { return false; }
  virtual bool relationshipsMatch(const boost::regex&) const { return false; }

  void sortChildren(bool recursive);
  bool lessThan(const QWCustomItem& other) const;
  // Pre-order, one path per way an entry is reached; true when the search stopped
  // at kQWMaxFoundPaths with more to find.
  bool find(const std::string& text, bool exact, QWPathList& results);
  bool captionLookup(const std::string& text, bool exact, QWPathList& results, bool all);
  static std::string buildSearchPattern(const std::string& text, bool exact);

  // The sort's guard against loops; process-wide, reset by the loader.
  static unsigned s_sortDepth;
  static bool s_tooDeep;

 protected:
  void dumpChildren() const;

 private:
  std::string m_name;
  std::string m_id;
  std::vector<QWCustomItem*> m_children;  // not owned
  unsigned m_sortedAtDepth = 0;           // deepest level this entry was sorted at
};

class QWCustomNode : public QWCustomItem {
 public:
  QWCustomNode(std::string name, std::string id, bool placeholder, bool writeIn)
      : QWCustomItem(std::move(name), std::move(id)), m_placeholder(placeholder), m_writeIn(writeIn) {}
  std::string getNotes() override;
  void dump() const override;
  bool isPlaceholder() const override { return m_placeholder; }
  bool isSearchable() const override { return m_included; }
  void setSearchable(bool flag) override { m_included = flag; }
  bool isWriteIn() const override { return m_writeIn; }
  bool hasParent() const override { return m_hasParent; }
  bool propertiesMatch(const boost::regex& pattern) const override;
  bool relationshipsMatch(const boost::regex& pattern) const override;

  void connectToParents(const std::map<std::string, class QWCustomField*>& authorities,
                        const std::map<std::string, QWCustomNode*>& terms);

  std::vector<std::string> parentIds;
  std::vector<std::string> propertyNames, propertyValues;
  std::vector<std::string> relationshipNames, relationshipValues;

 private:
  bool m_placeholder;
  bool m_included = true;
  bool m_writeIn;
  bool m_hasParent = false;
  std::string m_notes;
};

class QWCustomField : public QWCustomItem {
 public:
  QWCustomField(std::string name, std::string id, bool searchable, bool editable)
      : QWCustomItem(std::move(name), std::move(id)), m_searchable(searchable), m_editable(editable) {}
  void dump() const override;
  bool isField() const override { return true; }
  bool isEditable() const override { return m_editable; }
  bool isSearchable() const override { return m_searchable; }
  std::string getWriteInId() const override { return m_writeInId; }

  QWCustomNode* addWriteIn(const std::string& name, const std::string& id);
  const std::vector<std::unique_ptr<QWCustomNode>>& writeIns() const { return m_writeIns; }

 private:
  bool m_searchable;
  bool m_editable;
  std::string m_writeInId = kQWNullId;
  std::vector<std::unique_ptr<QWCustomNode>> m_writeIns;
};

class QWCustom {
 public:
  QWCustom() : m_root("Field") {}
  virtual ~QWCustom() = default;

  // The process-wide database, loaded from QWCustomDataPath on first use; null when
  // it cannot be loaded (the next call tries again).
  static QWCustom* GetQWCustom(CProgressState* progress = nullptr);
  static bool IsLoaded();
  // Writes the write-ins, marks them checked, deletes the database.
  static void SaveWriteInsAndRelease();
  static void ReloadWriteIns();

  // The archive's first entry, opened with the QWCustomArchivePassword setting.
  static bool ReadDataFile(const std::string& path, std::string& text);
  static bool ReadDataFile(const std::string& path, const std::string& password, std::string& text);
  bool LoadFromXML(const std::string& text, CProgressState* progress = nullptr);
  static bool ValidateDataFile(const std::string& path);
  // ReadDataFile then LoadFromXML; null with the reason in `error`.
  static std::unique_ptr<QWCustom> LoadDataFile(const std::string& path, std::string& error);

  // The write-ins file, "QWWriteIns.txt" in the preferences folder unless given.
  static std::string WriteInsPath();
  bool WriteWriteIns(const std::string& path = WriteInsPath()) const;
  void ReadWriteIns(const std::string& path = WriteInsPath());

  QWCustomItem* root() { return &m_root; }
  QWCustomField* FindAuthority(const std::string& id) const;
  const std::map<std::string, QWCustomNode*>& TermsByName() const { return m_termsByName; }
  // Lines of the write-ins file that matched no authority of this database (or did
  // not split); written back after the matched ones so that no write-in is lost.
  const std::vector<std::string>& UnmatchedWriteIns() const { return m_unmatchedWriteIns; }

  static std::string GetPathText(const QWPath& path);
  static std::string GetPathFieldName(const QWPath& path);
  static std::string GetPathTermName(const QWPath& path);
  static std::string GetPathTermNotes(const QWPath& path);
  static std::string GetPathTermId(const QWPath& path);
  static QWCustomField* GetPathField(const QWPath& path);
  static QWCustomItem* GetPathLastItem(const QWPath& path);
  // The custom field text of a chosen path: authority name, term name, term id.
  static std::string GetPathCustomField(const QWPath& path);

 private:
  QWCustomItem m_root;
  std::vector<std::unique_ptr<QWCustomField>> m_fields;
  std::vector<std::unique_ptr<QWCustomNode>> m_terms;
  std::map<std::string, QWCustomField*> m_fieldsById;
  std::map<std::string, QWCustomNode*> m_termsById;
  std::map<std::string, QWCustomNode*> m_termsByName;
  std::vector<std::string> m_unmatchedWriteIns;
};

// The window layer's question about a write-in the data already holds, handed over
// in the program services; without one the write-in is kept.
struct QWWriteInServices {
  // Shows the paths the write-in already has in the data; true to drop the write-in.
  bool (*dropExistingWriteIn)(const std::string& name, const QWPathList& paths) = nullptr;
};

// The folder "qw" of the preferences folder, where database updates are kept.
std::string QWGetDatabaseFolderPath();
// Installs a new database file: only a regular file (no link) lying in the "qw"
// folder, that loads; the old file goes only when it lies in "qw" too. On failure the
// old database stays current and false is answered.
bool QWInstallDataFile(const std::string& newPath);

// The update script's queries about the database (the rest are the scripted
// dialog's). Answers are appended as text or booleans; false for another query.
struct QWUpdateAnswer {
  bool isBool = false;
  bool flag = false;
  std::string text;
};
bool QWHandleUpdateQuery(const std::string& query, const std::string& argument, int updateType, int& updateResult,
                         std::vector<QWUpdateAnswer>& answers);

// Installs the SKSeams news-agency seam over the process-wide database.
void InstallNewsAgencyData();
