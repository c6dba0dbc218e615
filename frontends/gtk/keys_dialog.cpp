// The GTK keys dialog: each action with a button that shows its key; a click on the button waits
// for the key to give it, which is taken when it is pressed unless another action has it, and the
// dialog says so; "defaults" gives back the game's own keys, "OK" and the close box close it.
#include "frontends/gtk/gtk_front_end.h"
#include "game/key_bindings.h"

#include <string>

namespace {

struct KeysDialog {
    GtkFrontEnd* frontEnd;
    KeyBindings bindings;
    GtkWidget* window = nullptr;
    GtkWidget* keyButtons[ActionCount] = {};
    GtkWidget* status = nullptr;
    // The action whose button waits for a key, or -1.
    int waiting = -1;
    bool done = false;
};

void showKeys(KeysDialog& dialog) {
    for (int i = 0; i < ActionCount; ++i) {
        gtk_button_set_label(GTK_BUTTON(dialog.keyButtons[i]),
                             i == dialog.waiting ? "press a key"
                                                 : keyName(dialog.bindings.keys[i]));
    }
}

void say(KeysDialog& dialog, const std::string& text) {
    gtk_label_set_text(GTK_LABEL(dialog.status), text.c_str());
}

void onKeyButton(GtkButton* button, gpointer data) {
    KeysDialog& dialog = *static_cast<KeysDialog*>(data);
    int action = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), "action"));
    // A second click on the waiting button leaves its key as it was.
    dialog.waiting = dialog.waiting == action ? -1 : action;
    say(dialog, dialog.waiting >= 0
                    ? "press the key for " + std::string(actionWords(static_cast<Action>(action)))
                    : "");
    showKeys(dialog);
}

gboolean onKeyPress(GtkWidget*, GdkEventKey* event, gpointer data) {
    KeysDialog& dialog = *static_cast<KeysDialog*>(data);
    Key key;
    if (dialog.waiting < 0 || !gameKeyOf(event, &key)) {
        return FALSE;
    }
    say(dialog, assignKeyAndSay(dialog.bindings, static_cast<Action>(dialog.waiting), key));
    dialog.waiting = -1;
    showKeys(dialog);
    return TRUE;
}

void onDefaults(GtkButton*, gpointer data) {
    KeysDialog& dialog = *static_cast<KeysDialog*>(data);
    dialog.bindings = KeyBindings{};
    dialog.waiting = -1;
    say(dialog, "the game's own keys");
    showKeys(dialog);
}

void endDialog(KeysDialog& dialog) {
    if (dialog.done) {
        return;
    }
    dialog.done = true;
    gtk_widget_hide(dialog.window);
    dialog.frontEnd->enableMainWindow();
    dialog.frontEnd->wakeNestedLoops();
}

void onOk(GtkButton*, gpointer data) {
    endDialog(*static_cast<KeysDialog*>(data));
}

gboolean onDelete(GtkWidget*, GdkEvent*, gpointer data) {
    endDialog(*static_cast<KeysDialog*>(data));
    return TRUE;
}

} // namespace

bool GtkFrontEnd::runKeysDialog(KeyBindings& bindings) {
    if (!windowAlive_ || !gtk_widget_get_sensitive(window_)) {
        return false;
    }
    KeysDialog dialog{this, bindings};
    dialog.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(dialog.window), "keys");
    gtk_window_set_resizable(GTK_WINDOW(dialog.window), FALSE);
    gtk_window_set_type_hint(GTK_WINDOW(dialog.window), GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_transient_for(GTK_WINDOW(dialog.window), GTK_WINDOW(window_));
    g_signal_connect(dialog.window, "delete-event", G_CALLBACK(onDelete), &dialog);
    g_signal_connect(dialog.window, "key-press-event", G_CALLBACK(onKeyPress), &dialog);

    GtkWidget* grid = gtk_grid_new();
    gtk_grid_set_row_spacing(GTK_GRID(grid), 4);
    gtk_grid_set_column_spacing(GTK_GRID(grid), 12);
    gtk_container_set_border_width(GTK_CONTAINER(grid), 10);
    gtk_container_add(GTK_CONTAINER(dialog.window), grid);
    for (int i = 0; i < ActionCount; ++i) {
        const char* words = actionWords(static_cast<Action>(i));
        GtkWidget* label = gtk_label_new(words);
        gtk_widget_set_halign(label, GTK_ALIGN_START);
        GtkWidget* button = gtk_button_new_with_label("");
        // Keys never activate the buttons: a key pressed goes to the action waiting for it.
        gtk_widget_set_can_focus(button, FALSE);
        g_object_set_data(G_OBJECT(button), "action", GINT_TO_POINTER(i));
        g_signal_connect(button, "clicked", G_CALLBACK(onKeyButton), &dialog);
        // Named by its action, whatever key it shows.
        atk_object_set_name(gtk_widget_get_accessible(button), words);
        dialog.keyButtons[i] = button;
        gtk_grid_attach(GTK_GRID(grid), label, 0, i, 1, 1);
        gtk_grid_attach(GTK_GRID(grid), button, 1, i, 1, 1);
    }
    dialog.status = gtk_label_new("");
    gtk_widget_set_halign(dialog.status, GTK_ALIGN_START);
    gtk_grid_attach(GTK_GRID(grid), dialog.status, 0, ActionCount, 2, 1);
    GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    GtkWidget* defaults = gtk_button_new_with_label("defaults");
    GtkWidget* ok = gtk_button_new_with_label("OK");
    gtk_widget_set_can_focus(defaults, FALSE);
    gtk_widget_set_can_focus(ok, FALSE);
    g_signal_connect(defaults, "clicked", G_CALLBACK(onDefaults), &dialog);
    g_signal_connect(ok, "clicked", G_CALLBACK(onOk), &dialog);
    gtk_box_pack_start(GTK_BOX(buttons), defaults, FALSE, FALSE, 0);
    gtk_box_pack_end(GTK_BOX(buttons), ok, FALSE, FALSE, 0);
    gtk_grid_attach(GTK_GRID(grid), buttons, 0, ActionCount + 1, 2, 1);
    showKeys(dialog);

    // The main window takes no keys or commands while the dialog is open, as under the About box.
    gtk_widget_set_sensitive(window_, FALSE);
    gtk_widget_show_all(dialog.window);
    gtk_window_present(GTK_WINDOW(dialog.window));
    runNestedLoop(&dialog.done);
    endDialog(dialog);
    gtk_widget_destroy(dialog.window);
    const bool changed = !(dialog.bindings == bindings);
    bindings = dialog.bindings;
    return changed;
}
