// The row cell of the folder navigator and the favourites pane: the node's icon,
// its name, the colour-label capsule behind both and the selection bar of a
// highlighted row. The text part is the text renderer's, so inline renaming works
// as in any text cell. Main thread only.
#pragma once

#include <gdkmm/pixbuf.h>
#include <gdkmm/rgba.h>
#include <gtkmm/cellrenderertext.h>

class ImageAndTextCell : public Gtk::CellRendererText {
 public:
  ImageAndTextCell();

  void setImage(const Glib::RefPtr<Gdk::Pixbuf>& image) { m_image = image; }
  Glib::RefPtr<Gdk::Pixbuf> image() const { return m_image; }
  void setLabelColorIndex(int index) { m_labelColor = index; }
  int labelColorIndex() const { return m_labelColor; }
  void setDisabled(bool disabled) { m_disabled = disabled; }
  bool isDisabled() const { return m_disabled; }

  // The colour of label index 1-7; false for other indexes.
  static bool colorForIndex(int index, Gdk::RGBA& color);
  // Width of the icon strip: the image's width plus 3 (3 without an image).
  int imageStripWidth() const;

 protected:
  void render_vfunc(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& widget, const Gdk::Rectangle& background_area,
                    const Gdk::Rectangle& cell_area, Gtk::CellRendererState flags) override;
  void get_preferred_width_vfunc(Gtk::Widget& widget, int& minimum_width, int& natural_width) const override;
  Gtk::CellEditable* start_editing_vfunc(GdkEvent* event, Gtk::Widget& widget, const Glib::ustring& path,
                                         const Gdk::Rectangle& background_area, const Gdk::Rectangle& cell_area,
                                         Gtk::CellRendererState flags) override;

 private:
  void drawLabelCapsule(const Cairo::RefPtr<Cairo::Context>& cr, const Gdk::Rectangle& frame) const;

  Glib::RefPtr<Gdk::Pixbuf> m_image;
  int m_labelColor = 0;
  bool m_disabled = false;
};

// The packed colour (red bits 24-31, green 16-23, blue 0-7) as RGBA, alpha 1;
// a component that is exactly 0 becomes 0.05 when `liftZero` is set.
Gdk::RGBA NavigatorPackedColor(uint32_t packed, bool liftZero = false);
