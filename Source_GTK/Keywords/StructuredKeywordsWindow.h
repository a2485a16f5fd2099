// The structured keywords windows: the vocabulary in a column browser with find,
// in-place editing, keyword paths and a collection. The panel (Image > Controlled
// Vocabulary) writes into the selected photos; the modal window, opened from a
// Keywords field, hands its collection back to the field. Main thread only.
#pragma once

#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>

#include <memory>
#include <string>
#include <vector>

#include "Keywords/StructuredKeywordsBase.h"
#include "Source_GTK/Framework/CSKColumnBrowser.h"
#include "Source_GTK/Framework/CWnd.h"

class StructuredKeywordsWindow : public StructuredKeywordsBase, public CSKColumnBrowserDelegate {
 public:
  ~StructuredKeywordsWindow() override;
  Gtk::Window& Window() { return m_window; }
  CSKColumnBrowser& Browser() { return *m_browser; }

  // The commands of the window's buttons, for the menus and the tests.
  void OnFind();
  void OnNext();
  void OnPrevious();
  void OnLoad();
  void OnImport();
  void OnSave();
  virtual void OnApplyPath() = 0;
  virtual void OnApplyKeyword() = 0;
  void OnAddPath();
  void OnAddKeyword();
  // Writes the settings and the vocabulary file (closing, hiding).
  virtual void SaveSettings();
  void SaveVocabulary();

  // Context-menu commands of a cell (row, column) or of a column's empty area (row -1).
  enum Command : int32_t {
    kRename = 1,
    kCreateChild,
    kCreateSynonym,
    kCreateSibling,
    kTypeKeyword,
    kTypeSynonym,
    kTypeCategory,
    kDelete,
    kCut,
    kPasteAsChild,
    kPasteAsSibling,
    kAddItem,
    kPaste,
  };

  // Widgets the tests drive.
  Gtk::Entry& FindField() { return m_findField; }
  Gtk::Button& FindButton() { return m_findButton; }
  Gtk::Button& NextButton() { return m_nextButton; }
  Gtk::Button& PreviousButton() { return m_previousButton; }
  Gtk::Label& FindStatusLabel() { return m_findStatus; }
  Gtk::Label& PathLabel() { return m_pathText; }
  Gtk::TextView& CollectionView() { return m_collectionView; }
  Gtk::ComboBoxText& SynonymsPopUp() { return m_synonymsPopUp; }
  Gtk::ComboBoxText& DoubleClickPopUp() { return m_doubleClickPopUp; }
  Gtk::CheckButton& ExactCheckbox() { return m_exactCheckbox; }
  Gtk::CheckButton& ReverseCheckbox() { return m_reverseCheckbox; }
  Gtk::CheckButton& SeparatorCheckbox() { return m_separatorCheckbox; }
  Gtk::CheckButton& SortCheckbox() { return m_sortCheckbox; }

  // CSKColumnBrowserDelegate.
  void GetRootTitle(std::string& title) override { title = "Vocabulary"; }
  int GetNumberOfRowsInColumn(int16_t column) override;
  void GetCellAtRowColumn(CSKColumnBrowserCell& cell, int16_t row, int16_t column) override;
  void BuildContextMenu(CMenu& menu, int16_t row, int16_t column) override;
  void OnItemClicked() override;
  void OnItemDoubleClicked() override;
  void OnContextMenuCommand(int32_t commandID, int16_t row, int16_t column) override;
  bool RenameItem(int16_t row, int16_t column, const std::string& newName) override;
  void ClearCache() override {}

 protected:
  StructuredKeywordsWindow(const char* title, const char* positionName);
  // The subclass's controls go here, below the collection.
  Gtk::Box& ExtraArea() { return m_extra; }
  void VocabularyReloaded() override;
  void FindUpdated() override;
  // The collection's text from and into its view.
  void PullCollection();
  void PushCollection();
  virtual void OnWindowClosing();
  void ShowSelectionInBrowser();
  void ReadControls();

 private:
  void Build();
  void LoadControls();
  void UpdatePath();
  void UpdateFindButtons();
  // The node at (row, column) as the browser's own selection reaches it.
  CVNode* BrowserNodeAt(int row, int column);
  CVNode* BrowserParentForColumn(int column);
  void StartRename(const CVNode* node);
  void ScheduleReload();

  Gtk::Window m_window;
  // Where the window is kept between runs.
  std::string m_frameName;
  CWnd m_wnd;
  Gtk::Box m_content{Gtk::ORIENTATION_VERTICAL, 6};
  Gtk::Entry m_findField;
  Gtk::CheckButton m_exactCheckbox{"Exact"};
  Gtk::Button m_findButton{"Find"}, m_nextButton{"Next"}, m_previousButton{"Previous"};
  Gtk::Label m_findStatus;
  SKColumnBrowser* m_browserView = nullptr;
  std::unique_ptr<CSKColumnBrowser> m_browser;
  Gtk::Label m_pathText;
  Gtk::ComboBoxText m_synonymsPopUp;
  Gtk::CheckButton m_reverseCheckbox{"Reverse hierarchy"};
  Gtk::CheckButton m_separatorCheckbox{"Join levels with \" | \""};
  Gtk::TextView m_collectionView;
  Gtk::CheckButton m_sortCheckbox{"Sort"};
  Gtk::Button m_clearButton{"Clear"};
  Gtk::Button m_loadButton{"Load..."}, m_importButton{"Import..."}, m_saveButton{"Save..."}, m_helpButton{"Help"};
  Gtk::Button m_addPathButton{"Add Path"}, m_addKeywordButton{"Add Keyword"};

 protected:
  Gtk::ComboBoxText m_doubleClickPopUp;
  Gtk::Box m_extra{Gtk::ORIENTATION_VERTICAL, 6};

 private:
  sigc::connection m_reload;
  sigc::connection m_optionPoll;
  bool m_updating = false;
  bool m_renamePending = false;
};

// The modeless panel of Image > Controlled Vocabulary.
class ControlledVocabularyKeywordsPanel : public StructuredKeywordsWindow {
 public:
  // Shows the panel, or hides it when it is shown.
  static void runControlledVocabularyKeyworder();
  static ControlledVocabularyKeywordsPanel& sharedController();
  // The panel if it was made.
  static ControlledVocabularyKeywordsPanel* Existing();
  static void Release();

  void OnApplyPath() override;
  void OnApplyKeyword() override;
  void OnApplyAllToSelected();
  void SaveSettings() override;
  void OnItemDoubleClicked() override;
  Gtk::ComboBoxText& ApplyToPopUp() { return m_applyTo; }
  Gtk::CheckButton& AppendCheckbox() { return m_append; }
  static int iptcToMenuTag(int iptc);
  static int menuTagToIptc(int tag);

 private:
  ControlledVocabularyKeywordsPanel();
  void Apply(const std::string& text);
  Gtk::ComboBoxText m_applyTo;
  Gtk::CheckButton m_append{"Append"};
  Gtk::Button m_applyPath{"Apply Path"}, m_applyKeyword{"Apply Keyword"}, m_applyAll{"Apply All to Selected"};
};

// The modal window over a Keywords field.
class ModalStructuredKeywords : public StructuredKeywordsWindow {
 public:
  ModalStructuredKeywords();
  ~ModalStructuredKeywords() override;
  void setExistingKeywords(std::string* keywords);
  void OnApplyPath() override;
  void OnApplyKeyword() override;
  void OnItemDoubleClicked() override;
  void OnOK();
  void OnCancel();
  void SaveSettings() override;
  // How many times the run was ended (the tests check once).
  int EndCount() const { return m_endCount; }
  Gtk::Button& OKButton() { return m_ok; }
  Gtk::Button& CancelButton() { return m_cancel; }

 protected:
  void OnWindowClosing() override;

 private:
  void EndRun();
  std::string* m_existing = nullptr;
  bool m_ended = false;
  int m_endCount = 0;
  Gtk::Button m_ok{"OK"}, m_cancel{"Cancel"};
};

// Runs the modal window on the text; true (text replaced) on OK.
bool RunModalStructuredKeywords(std::string* keywords);
// Called after each modal window is made, before its run (tests drive it from here).
void SetModalStructuredKeywordsObserver(void (*observer)(ModalStructuredKeywords&));

// The help and find dialogs.
void RunStructuredKeywordsHelpDialog();
void RunStructuredKeywordsFindOptions();
// The list of found entries; true with `index` set when the user picked one.
bool RunStructuredKeywordsFindResults(const std::vector<CVNode*>& found, size_t& index);
// The list's dialog, when one runs (tests).
Gtk::Window* StructuredKeywordsFindResultsWindow();

class CIPTCBaseDialog;
// The modal window over a Keywords field's text, behind its "Structured
// Keywords..." (the start-up hands it over among the pick-list dialogs); true with
// the text replaced on OK.
bool RunStructuredKeywordsOverField(CIPTCBaseDialog& dialog, std::string& text);
// The shell's Image > Controlled Vocabulary and quit steps.
void ToggleStructuredKeywordsPanel();
void SaveAndReleaseStructuredKeywords();
