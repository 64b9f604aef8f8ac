/*
 * Turns GTK's drag signals on a view into Enter, Over, Leave and Drop reports. Each handler first
 * checks that the drag is its own and otherwise lets the signal pass on to WebKit. Dropping takes
 * two steps: on_drop asks for the file list, and on_data reports the paths when it arrives. One
 * DropCatcher per view carries the state between these signals.
 */
#include "app/shell/desktop/file_drops.hpp"

#include <utility>

namespace wrenfold::shell {

namespace {

struct DropCatcher {
  FileDragReport report;
  bool inside = false;    // a file drag is over the view
  bool awaiting = false;  // the drop's file list was asked for
};

GdkAtom uri_list() { return gdk_atom_intern_static_string("text/uri-list"); }

// A drag from another program (no source widget in this one) that offers a file list.
bool is_file_drag(GdkDragContext* context) {
  if (gtk_drag_get_source_widget(context)) return false;
  for (GList* t = gdk_drag_context_list_targets(context); t; t = t->next)
    if (GDK_POINTER_TO_ATOM(t->data) == uri_list()) return true;
  return false;
}

gboolean on_motion(GtkWidget* view, GdkDragContext* context, gint x, gint y, guint time, gpointer data) {
  if (!is_file_drag(context)) return FALSE;
  auto* catcher = static_cast<DropCatcher*>(data);
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  // The exchange returns the old flag, so the first motion reports Enter and the second, finding
  // it true, reports Over.
  const bool entering = !std::exchange(catcher->inside, true);
  catcher->report(entering ? FileDragPhase::Enter : FileDragPhase::Over, {}, Position{double(x), double(y)});
  g_signal_stop_emission_by_name(view, "drag-motion");
  return TRUE;
}

void on_leave(GtkWidget* view, GdkDragContext* context, guint, gpointer data) {
  if (!is_file_drag(context)) return;
  auto* catcher = static_cast<DropCatcher*>(data);
  // Leave is reported only after an Enter, and once, because the flag is cleared here.
  if (std::exchange(catcher->inside, false)) catcher->report(FileDragPhase::Leave, {}, Position{});
  g_signal_stop_emission_by_name(view, "drag-leave");
}

gboolean on_drop(GtkWidget* view, GdkDragContext* context, gint, gint, guint time, gpointer data) {
  if (!is_file_drag(context)) return FALSE;
  // Set before the request, so that on_data can tell this reply from data requested by WebKit
  // itself.
  static_cast<DropCatcher*>(data)->awaiting = true;
  gtk_drag_get_data(view, context, uri_list(), time);
  g_signal_stop_emission_by_name(view, "drag-drop");
  return TRUE;
}

void on_data(GtkWidget* view, GdkDragContext* context, gint x, gint y, GtkSelectionData* selection,
             guint, guint time, gpointer data) {
  auto* catcher = static_cast<DropCatcher*>(data);
  if (!std::exchange(catcher->awaiting, false)) return;
  g_signal_stop_emission_by_name(view, "drag-data-received");
  std::vector<std::string> paths;
  gchar** uris = gtk_selection_data_get_uris(selection);
  for (gchar** uri = uris; uri && *uri; ++uri) {
    // Only local files have a path; other URIs (web links) are not files to open.
    if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
      paths.emplace_back(path);
      g_free(path);
    }
  }
  g_strfreev(uris);
  // Must precede the move of paths below. Without a local path the drop is finished as failed, yet
  // Drop is still reported, with an empty list. FALSE tells the source not to delete its data.
  gtk_drag_finish(context, !paths.empty(), FALSE, time);
  catcher->inside = false;
  catcher->report(FileDragPhase::Drop, std::move(paths), Position{double(x), double(y)});
}

}  // namespace

// The view owns the catcher and frees it with its own data, so the handlers' pointer lasts as long
// as the view.
void catch_file_drops(GtkWidget* view, FileDragReport report) {
  auto* catcher = new DropCatcher{std::move(report)};
  g_object_set_data_full(G_OBJECT(view), "wrenfold-drop-catcher", catcher,
                         +[](gpointer data) { delete static_cast<DropCatcher*>(data); });
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_motion), catcher);
  g_signal_connect(view, "drag-leave", G_CALLBACK(on_leave), catcher);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drop), catcher);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_data), catcher);
}

}  // namespace wrenfold::shell
