/*
 * Swaps a widget by reading the packing its container keeps for it, removing it, adding the
 * newcomer and writing that packing back. The checks come before the first change, so a refusal
 * leaves both widgets as they were. The values are copied out early because a container forgets
 * them together with the child.
 */
#include "Source_GTK/Framework/SKReplaceInParent.h"

#include <gtk/gtk.h>

#include <cstring>
#include <vector>

namespace {

// The spec belongs to the container's class. The value is copied bitwise into the vector, so it is
// unset once, after the last write.
struct ChildProperty {
  GParamSpec* property = nullptr;
  GValue value = G_VALUE_INIT;
};

}  // namespace

bool SKReplaceInParent(Gtk::Widget& old, Gtk::Widget& replacement) {
  GtkWidget* oldWidget = old.gobj();
  GtkWidget* parentWidget = gtk_widget_get_parent(oldWidget);
  if (!parentWidget || !GTK_IS_CONTAINER(parentWidget) || gtk_widget_get_parent(replacement.gobj())) return false;
  GtkContainer* parent = GTK_CONTAINER(parentWidget);

  guint count = 0;
  GParamSpec** childProperties = gtk_container_class_list_child_properties(G_OBJECT_GET_CLASS(parent), &count);
  std::vector<ChildProperty> properties;
  for (guint i = 0; i < count; ++i) {
    GParamSpec* property = childProperties[i];
    if (!(property->flags & G_PARAM_READABLE) || !(property->flags & G_PARAM_WRITABLE)) continue;
    ChildProperty p;
    p.property = property;
    g_value_init(&p.value, G_PARAM_SPEC_VALUE_TYPE(property));
    gtk_container_child_get_property(parent, oldWidget, property->name, &p.value);
    properties.push_back(p);
  }
  // Frees only the array; the specs in it stay with the class.
  g_free(childProperties);

  const bool hexpandSet = gtk_widget_get_hexpand_set(oldWidget), vexpandSet = gtk_widget_get_vexpand_set(oldWidget);
  const bool hexpand = gtk_widget_get_hexpand(oldWidget), vexpand = gtk_widget_get_vexpand(oldWidget);

  // A pane puts the newcomer on its free side, the one just left.
  g_object_ref(oldWidget);
  gtk_container_remove(parent, oldWidget);
  gtk_container_add(parent, replacement.gobj());
  g_object_unref(oldWidget);

  // The position last: the others (a box's pack type) may move the child.
  const ChildProperty* position = nullptr;
  for (const ChildProperty& p : properties) {
    if (std::strcmp(p.property->name, "position") == 0) {
      position = &p;
      continue;
    }
    gtk_container_child_set_property(parent, replacement.gobj(), p.property->name, &p.value);
  }
  if (position) gtk_container_child_set_property(parent, replacement.gobj(), position->property->name, &position->value);
  for (ChildProperty& p : properties) g_value_unset(&p.value);

  // An expand flag that was not set explicitly is left alone, so GTK goes on deriving it from the
  // replacement's children.
  if (hexpandSet) gtk_widget_set_hexpand(replacement.gobj(), hexpand);
  if (vexpandSet) gtk_widget_set_vexpand(replacement.gobj(), vexpand);
  return true;
}
