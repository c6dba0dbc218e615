// The GTK front end's modal boxes: the About box (dialog 103), the client and server settings
// (dialogs 104 and 105) and the "ERROR" message box, each running a nested loop in which the
// game goes on ticking, painting and handling its sockets.
#include "frontends/gtk/gtk_front_end.h"
#include "game/version.h"

namespace {

// One open box: set when it ends, with whether OK ended it.
struct BoxState {
    GtkFrontEnd* frontEnd;
    GtkWidget* window = nullptr;
    bool done = false;
    bool ok = false;
    // The About box gives the main window back its keys and commands when it is answered.
    bool enablesMainWindow = false;
};

// A box leaves the screen as soon as it is answered: its nested loop ends only once every loop
// opened inside it has ended, and another box opened meanwhile may stay open for long.
void endBox(BoxState* box, bool ok) {
    if (box->done) {
        return;
    }
    box->done = true;
    box->ok = ok;
    gtk_widget_hide(box->window);
    if (box->enablesMainWindow) {
        box->enablesMainWindow = false;
        box->frontEnd->enableMainWindow();
    }
    box->frontEnd->wakeNestedLoops();
}

void onOkClicked(GtkButton*, gpointer data) {
    endBox(static_cast<BoxState*>(data), true);
}

void onCancelClicked(GtkButton*, gpointer data) {
    endBox(static_cast<BoxState*>(data), false);
}

// The settings dialogs end with Cancel on their close box and on Esc.
gboolean onCancellingDelete(GtkWidget*, GdkEvent*, gpointer data) {
    endBox(static_cast<BoxState*>(data), false);
    return TRUE;
}

gboolean onCancellingKey(GtkWidget*, GdkEventKey* event, gpointer data) {
    if (event->keyval != GDK_KEY_Escape) {
        return FALSE;
    }
    endBox(static_cast<BoxState*>(data), false);
    return TRUE;
}

// The About box closes with OK only: its close box and Esc leave it open, as the game's own box.
gboolean keepOpen(GtkWidget*, GdkEvent*, gpointer) {
    return TRUE;
}

GtkWidget* newLabel(const char* shiftJisText) {
    char* text = utf8FromShiftJis(shiftJisText);
    GtkWidget* label = gtk_label_new(text);
    g_free(text);
    gtk_widget_set_halign(label, GTK_ALIGN_START);
    return label;
}

GtkWidget* newButton(const char* shiftJisText, GCallback onClicked, BoxState* box) {
    char* text = utf8FromShiftJis(shiftJisText);
    GtkWidget* button = gtk_button_new_with_label(text);
    g_free(text);
    g_signal_connect(button, "clicked", onClicked, box);
    return button;
}

GtkWidget* newBox(const char* shiftJisCaption) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    char* caption = utf8FromShiftJis(shiftJisCaption);
    gtk_window_set_title(GTK_WINDOW(window), caption);
    g_free(caption);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_DIALOG);
    return window;
}

GtkWidget* newGrid(GtkWidget* window) {
    GtkWidget* grid = gtk_grid_new();
    gtk_grid_set_row_spacing(GTK_GRID(grid), 6);
    gtk_grid_set_column_spacing(GTK_GRID(grid), 8);
    gtk_container_set_border_width(GTK_CONTAINER(grid), 10);
    gtk_container_add(GTK_CONTAINER(window), grid);
    return grid;
}

void makeDefault(GtkWidget* window, GtkWidget* button) {
    gtk_widget_set_can_default(button, TRUE);
    gtk_window_set_default(GTK_WINDOW(window), button);
}

// Shows a box with the focus on its first control and runs it until it ends or the program quits.
void runBox(GtkWidget* window, GtkWidget* firstFocus, BoxState* box) {
    box->window = window;
    gtk_widget_show_all(window);
    gtk_widget_grab_focus(firstFocus);
    gtk_window_present(GTK_WINDOW(window));
    box->frontEnd->runNestedLoop(&box->done);
}

GtkWidget* newEntry(const char* shiftJisText) {
    GtkWidget* entry = gtk_entry_new();
    char* text = utf8FromShiftJis(shiftJisText);
    gtk_entry_set_text(GTK_ENTRY(entry), text);
    g_free(text);
    gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
    gtk_entry_set_width_chars(GTK_ENTRY(entry), 14);
    return entry;
}

// The settings dialogs' tab order is the order of their controls: OK, Cancel, then the boxes.
void setTabOrder(GtkWidget* grid, GtkWidget* ok, GtkWidget* cancel, GtkWidget* first,
                 GtkWidget* second) {
    GList* chain = nullptr;
    chain = g_list_append(chain, ok);
    chain = g_list_append(chain, cancel);
    chain = g_list_append(chain, first);
    if (second != nullptr) {
        chain = g_list_append(chain, second);
    }
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_container_set_focus_chain(GTK_CONTAINER(grid), chain);
    G_GNUC_END_IGNORE_DEPRECATIONS
    g_list_free(chain);
}

} // namespace

// A settings dialog with its boxes laid out as resources 104 and 105: the labelled boxes on the
// left, OK and Cancel stacked on the right. hostText is null for the server's, which has no host.
// The program's quit ends it as Cancel.
bool GtkFrontEnd::runSettingsDialog(const char* caption, char* hostText, int hostCapacity,
                                    char* portText, int portCapacity) {
    BoxState box{this};
    GtkWidget* window = newBox(caption);
    g_signal_connect(window, "delete-event", G_CALLBACK(onCancellingDelete), &box);
    g_signal_connect(window, "key-press-event", G_CALLBACK(onCancellingKey), &box);
    GtkWidget* grid = newGrid(window);
    GtkWidget* ok = newButton("OK", G_CALLBACK(onOkClicked), &box);
    GtkWidget* cancel = newButton("ｷｬﾝｾﾙ", G_CALLBACK(onCancelClicked), &box);
    // The boxes show the texts they are given: the last ones typed, or "localhost" and "50000".
    GtkWidget* hostEntry = hostText != nullptr ? newEntry(hostText) : nullptr;
    GtkWidget* portEntry = newEntry(portText);
    int row = 0;
    if (hostEntry != nullptr) {
        gtk_grid_attach(GTK_GRID(grid), newLabel("接続先"), 0, row, 1, 1);
        gtk_grid_attach(GTK_GRID(grid), hostEntry, 1, row, 1, 1);
        ++row;
    }
    gtk_grid_attach(GTK_GRID(grid), newLabel("ポート番号"), 0, row, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), portEntry, 1, row, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), ok, 2, 0, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), cancel, 2, 1, 1, 1);
    setTabOrder(grid, ok, cancel, hostEntry != nullptr ? hostEntry : portEntry,
                hostEntry != nullptr ? portEntry : nullptr);
    makeDefault(window, ok);

    runBox(window, ok, &box);
    bool accepted = box.done && box.ok;
    if (accepted) {
        if (hostEntry != nullptr) {
            shiftJisFromUtf8(gtk_entry_get_text(GTK_ENTRY(hostEntry)), hostText, hostCapacity);
        }
        shiftJisFromUtf8(gtk_entry_get_text(GTK_ENTRY(portEntry)), portText, portCapacity);
    }
    gtk_widget_destroy(window);
    return accepted;
}

void GtkFrontEnd::showAboutBox() {
    BoxState box{this};
    GtkWidget* window = newBox("VORLIX K/8 について");
    g_signal_connect(window, "delete-event", G_CALLBACK(keepOpen), nullptr);
    if (windowAlive_) {
        gtk_window_set_transient_for(GTK_WINDOW(window), GTK_WINDOW(window_));
        // The box opens at the top-left corner of the main window's frame.
        int x = 0;
        int y = 0;
        GdkWindow* mainSurface = gtk_widget_get_window(window_);
        if (mainSurface != nullptr) {
            gdk_window_get_origin(mainSurface, &x, &y);
            int areaX = 0;
            int areaY = 0;
            gtk_widget_translate_coordinates(frameArea_, window_, 0, 0, &areaX, &areaY);
            gtk_window_move(GTK_WINDOW(window), x + areaX, y + areaY);
        }
    }
    GtkWidget* grid = newGrid(window);
    GtkWidget* ok = newButton("OK", G_CALLBACK(onOkClicked), &box);
    gtk_grid_attach(GTK_GRID(grid), newLabel("VORLIX K/8"), 0, 0, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), newLabel("Version " VORLIX_VERSION), 0, 1, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), ok, 1, 0, 1, 1);
    makeDefault(window, ok);
    // Only the main window is disabled while the box is open: it takes no keys or commands,
    // and a box that opens meanwhile (an "ERROR" box) still takes its own.
    box.enablesMainWindow = windowAlive_ && gtk_widget_get_sensitive(window_);
    if (box.enablesMainWindow) {
        gtk_widget_set_sensitive(window_, FALSE);
    }
    runBox(window, ok, &box);
    gtk_widget_destroy(window);
}

void GtkFrontEnd::enableMainWindow() {
    if (windowAlive_) {
        gtk_widget_set_sensitive(window_, TRUE);
    }
}

bool GtkFrontEnd::runServerDialog(char* portText, int portCapacity) {
    return runSettingsDialog("サーバ設定", nullptr, 0, portText, portCapacity);
}

bool GtkFrontEnd::runClientDialog(char* hostText, int hostCapacity, char* portText,
                                  int portCapacity) {
    return runSettingsDialog("クライアント設定", hostText, hostCapacity, portText, portCapacity);
}

void GtkFrontEnd::showMessageBox(const char* text, const char* caption) {
    BoxState box{this};
    char* message = utf8FromShiftJis(text != nullptr ? text : "");
    GtkWidget* window = gtk_message_dialog_new(nullptr, static_cast<GtkDialogFlags>(0),
                                               GTK_MESSAGE_OTHER, GTK_BUTTONS_NONE, "%s", message);
    g_free(message);
    char* title = utf8FromShiftJis(caption != nullptr ? caption : "");
    gtk_window_set_title(GTK_WINDOW(window), title);
    g_free(title);
    GtkWidget* ok = gtk_dialog_add_button(GTK_DIALOG(window), "OK", GTK_RESPONSE_OK);
    g_signal_connect(ok, "clicked", G_CALLBACK(onOkClicked), &box);
    // Its close box and Esc close it too: a box with one OK button has no other answer.
    g_signal_connect(window, "delete-event", G_CALLBACK(onCancellingDelete), &box);
    makeDefault(window, ok);
    runBox(window, ok, &box);
    gtk_widget_destroy(window);
}
