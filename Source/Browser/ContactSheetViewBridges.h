// How the portable core reaches a contact sheet: the sheet travels as its grid's
// model, whose members the core calls. Also the interface through which dialogs read
// the focused sheet's document and selection, and the dispatch of document
// notifications to the views observing them. Main thread only.
#pragma once

#include <boost/signals2/signal.hpp>

#include <cstdint>
#include <functional>
#include <vector>

#include "Document/CSKDoc.h"
#include "Document/VolumeNotifications.h"

// The signal names the views and their receivers use (single-threaded use only).
namespace sigslot {
using signal0 = boost::signals2::signal<void()>;
template <class A>
using signal1 = boost::signals2::signal<void(A)>;
// A receiver whose connections all go when it does, or when it disconnects all.
class has_slots {
 public:
  has_slots() = default;
  virtual ~has_slots() { disconnect_all(); }
  has_slots(const has_slots&) = delete;
  has_slots& operator=(const has_slots&) = delete;
  template <class Signal, class Slot>
  void connect(Signal* signal, Slot slot) {
    if (signal) m_connections.push_back(signal->connect(std::move(slot)));
  }
  void disconnect_all() {
    for (boost::signals2::connection& c : m_connections) c.disconnect();
    m_connections.clear();
  }

 private:
  std::vector<boost::signals2::connection> m_connections;
};
}  // namespace sigslot

// Posted with the view as object when a contact sheet's tab closes.
inline constexpr char VT_ContactSheetWillClose[] = "VT_ContactSheetWillClose";

// A contact sheet as the portable core sees it: the model of its grid
// (Browser/ContactSheetGridModel.h), whose owner does the widget's part.
class ContactSheetGridModel;
using ContactSheetViewRef = ContactSheetGridModel*;

// The focused document view's document and selection, for dialogs. The focus
// registry itself is the window framework's (Get/Set/ClearFocusedDocumentAccessor).
class DocumentAccessor {
 public:
  DocumentAccessor() = default;
  // Clears the focus registry if it still holds this accessor (through the hook).
  virtual ~DocumentAccessor();
  DocumentAccessor(const DocumentAccessor&) = delete;
  DocumentAccessor& operator=(const DocumentAccessor&) = delete;
  // The document, or null.
  virtual CSKDoc* GetDocument() = 0;
  // Empties the vector, then fills it with the selected document cells in display order.
  virtual void GetSelectedCells(std::vector<unsigned long>* cells) = 0;
};
// The native layer hands the registry's clear function in here (the portable core
// cannot link the window framework); null installs nothing.
using DocumentAccessorReleaseHook = void (*)(DocumentAccessor*);
void SetDocumentAccessorReleaseHook(DocumentAccessorReleaseHook hook);

// Document notifications with their user information, for views that observe one
// document. The document posts through its single host; the application's host
// calls ContactSheetDocumentObservers::Dispatch from DocumentNotified.
namespace ContactSheetDocumentObservers {
using Observer = std::function<void(const DocumentNotification&)>;
// Answers an id for Remove (never 0).
int Add(Observer observer);
// An unknown id is ignored.
void Remove(int id);
// Delivers to every observer in the order they were added; an observer added or
// removed during delivery takes effect from the next notification.
void Dispatch(const DocumentNotification& note);
}  // namespace ContactSheetDocumentObservers

// A document host that only dispatches to the observers above (for a program or
// test without the application's own host).
class ContactSheetDispatchingHost : public CSKDocHost {
 public:
  void DocumentNotified(const DocumentNotification& note) override { ContactSheetDocumentObservers::Dispatch(note); }
};

// What a dialog that steps through items needs of the view that shows them.
class CItemViewer {
 public:
  virtual ~CItemViewer() = default;
  // Scrolls the item into view; nothing for an item the view does not show.
  virtual void MakeItemVisible(unsigned long documentCell) = 0;
  // Whether stepping past the last item goes on at the first.
  virtual bool PerformWrap() = 0;
};
