// The handles by which the foundation and the portable layers name what the layers
// above them own, without naming those classes: a document (the document layer's
// class derives from DocumentHandle), a window of the window framework (its window
// base derives from WindowHandle), a browser window and a contact sheet of the
// browser. Only one class derives from each, so the owning layer maps a handle back
// with a static_cast (see ToDocument, ToWindow, ToBrowserWindow, ToSheetView).
#pragma once

class DocumentHandle {
 protected:
  DocumentHandle() = default;
  ~DocumentHandle() = default;
};

class WindowHandle {
 protected:
  WindowHandle() = default;
  ~WindowHandle() = default;
};

class BrowserWindowHandle {
 protected:
  BrowserWindowHandle() = default;
  ~BrowserWindowHandle() = default;
};

class SheetViewHandle {
 protected:
  SheetViewHandle() = default;
  ~SheetViewHandle() = default;
};
