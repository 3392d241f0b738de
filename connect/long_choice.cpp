#include "connect/long_choice.h"

#include <vector>

#include <wx/arrstr.h>
#include <wx/choice.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace {

// Up to this many entries the box keeps its usual menu.
constexpr size_t longList = 200;

#ifdef __WXGTK__

// The popup list sets its scroll bar off before it measures itself, so a long
// list asks for a window taller than X allows (over 32767 pixels, about 1,400
// entries) and the display refuses it. Kept on, the list scrolls in a popup of
// its minimum content height.
void KeepScrolling(GObject* scrolled, GParamSpec*, gpointer)
{
    GtkPolicyType horizontal = GTK_POLICY_NEVER, vertical = GTK_POLICY_NEVER;
    gtk_scrolled_window_get_policy(GTK_SCROLLED_WINDOW(scrolled), &horizontal, &vertical);
    if (vertical == GTK_POLICY_NEVER)
        gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), horizontal, GTK_POLICY_AUTOMATIC);
}

bool ShowAsScrollingList(GtkComboBox* combo)
{
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, "* { -GtkComboBox-appears-as-list: true; }", -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(combo)),
                                   GTK_STYLE_PROVIDER(css), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
    // The box takes the list look when its style is next updated; switching
    // now, while it is empty, spares it building the menu.
    g_signal_emit_by_name(combo, "style-updated");

    AtkObject* popup = gtk_combo_box_get_popup_accessible(combo);
    GtkWidget* list = popup && GTK_IS_ACCESSIBLE(popup) ? gtk_accessible_get_widget(GTK_ACCESSIBLE(popup))
                                                        : nullptr;
    GtkWidget* scrolled = list && GTK_IS_TREE_VIEW(list) ? gtk_widget_get_parent(list) : nullptr;
    if (!scrolled || !GTK_IS_SCROLLED_WINDOW(scrolled))
        return false;
    gtk_scrolled_window_set_min_content_height(GTK_SCROLLED_WINDOW(scrolled), 400);
    g_signal_connect(scrolled, "notify::vscrollbar-policy", G_CALLBACK(KeepScrolling), nullptr);
    KeepScrolling(G_OBJECT(scrolled), nullptr, nullptr);

    // The box would measure every entry to be as wide as the longest.
    GtkWidget* view = gtk_bin_get_child(GTK_BIN(combo));
    if (view && GTK_IS_CELL_VIEW(view))
        gtk_cell_view_set_fit_model(GTK_CELL_VIEW(view), FALSE);
    return true;
}

#endif

}  // namespace

void AppendAll(wxChoice* choice, const wxArrayString& names)
{
#ifdef __WXGTK__
    GtkComboBox* combo = GTK_COMBO_BOX(choice->GetHandle());
    GtkTreeModel* old = gtk_combo_box_get_model(combo);
    if (names.size() > longList && old && GTK_IS_LIST_STORE(old) && !choice->HasClientData() &&
        choice->GetCount() == 0 && ShowAsScrollingList(combo)) {
        // Filled as a new model that nothing watches yet, then given to the
        // box. The toolkit's choice reads its entries from the box's model
        // (count, strings, selection) and keeps no other per-entry state
        // while no client data is set.
        const int columns = gtk_tree_model_get_n_columns(old);
        std::vector<GType> types;
        for (int c = 0; c < columns; ++c)
            types.push_back(gtk_tree_model_get_column_type(old, c));
        GtkListStore* store = gtk_list_store_newv(columns, types.data());
        const int column = gtk_combo_box_get_entry_text_column(combo);
        for (const wxString& name : names)
            gtk_list_store_insert_with_values(store, nullptr, -1, column, name.utf8_str().data(), -1);
        gtk_combo_box_set_model(combo, GTK_TREE_MODEL(store));
        g_object_unref(store);
        choice->InvalidateBestSize();
        return;
    }
#endif
    choice->Append(names);
}
