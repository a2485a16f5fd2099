#include "Source_GTK/VariablesDialogs/EditServicesInstall.h"

#include <memory>

#include "Source_GTK/Framework/SKEditServices.h"
#include "Source_GTK/VariablesDialogs/TextFieldChangeTracker.h"
#include "Source_GTK/VariablesDialogs/TextViewChangeTracker.h"
#include "Variables/Autocomplete.h"
#include "Variables/CodeReplacement.h"

namespace {

// The typing tracker stands for the completion list only: code replacement and
// the owner's notification come from the edit's own tracker.
template <typename Tracker>
struct CompletionList : SKCompletionAttachment {
  template <typename Widget>
  CompletionList(Widget& widget, AutocompleteHelper* helper) : tracker(widget, helper, nullptr) {}
  Tracker tracker;
};

}  // namespace

void InstallEditServices() {
  SKEditServices& services = GetEditServices();
  services.lookupCode = &CodeReplacement::LookupCode;
  services.delimiter = &CodeReplacement::GetDelimiter;
  services.autocompleteActive = &AutocompleteSettingsDialog::AutoCompleteActive;
  services.globalCompletion = &AutocompleteSettingsDialog::GetCompletion;
  services.attachFieldCompletion = [](Gtk::Entry& field, AutocompleteHelper* helper) {
    return std::unique_ptr<SKCompletionAttachment>(new CompletionList<TextFieldChangeTracker>(field, helper));
  };
  services.attachViewCompletion = [](Gtk::TextView& view, AutocompleteHelper* helper) {
    return std::unique_ptr<SKCompletionAttachment>(new CompletionList<TextViewChangeTracker>(view, helper));
  };
}
