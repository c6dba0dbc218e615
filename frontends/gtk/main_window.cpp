// The GTK main window: menu 101, the frame area, the keys the game uses, the icon, and the
// conversion of the game's Shift-JIS texts for GTK.
#include "frontends/gtk/gtk_front_end.h"
#include "seam/shift_jis.h"
#include "seam/types.h"

#include <cstddef>
#include <cstring>

namespace {

// One size of the window's icon, as its PNG file's bytes.
struct IconFile {
    const unsigned char* bytes;
    std::size_t size;
};
#include "window_icons.inc"

// Menu 101; a separator has no text.
struct MenuEntry {
    const char* text;
    Command command;
};
const MenuEntry startMenuEntries[] = {
    {"単独", Command::Single},           {nullptr, Command::Single}, {"接続待ち", Command::Wait},
    {"接続終了", Command::EndWait},      {nullptr, Command::Single}, {"他へ接続", Command::Connect},
    {"他から切断", Command::Disconnect}, {nullptr, Command::Single}, {"終了", Command::Exit},
};

// The keys the game uses; the keypad's arrows and Enter are the same keys to the game.
struct KeyCode {
    guint keyval;
    Key key;
};
const KeyCode keyCodes[] = {
    {GDK_KEY_Return, Key::Enter},   {GDK_KEY_KP_Enter, Key::Enter}, {GDK_KEY_Escape, Key::Escape},
    {GDK_KEY_space, Key::Space},    {GDK_KEY_Left, Key::Left},      {GDK_KEY_KP_Left, Key::Left},
    {GDK_KEY_Up, Key::Up},          {GDK_KEY_KP_Up, Key::Up},       {GDK_KEY_Right, Key::Right},
    {GDK_KEY_KP_Right, Key::Right}, {GDK_KEY_Down, Key::Down},      {GDK_KEY_KP_Down, Key::Down},
    {GDK_KEY_F1, Key::F1},          {GDK_KEY_F2, Key::F2},          {GDK_KEY_F3, Key::F3},
};

bool keyOf(const GdkEventKey* event, Key* key) {
    // Keys pressed with Alt held belong to the system (its menu, closing the window), never to
    // the game; F10, the system's menu key, is not among the game's keys.
    if ((event->state & GDK_MOD1_MASK) != 0) {
        return false;
    }
    for (const KeyCode& code : keyCodes) {
        if (code.keyval == event->keyval) {
            *key = code.key;
            return true;
        }
    }
    return false;
}

// Icon 106 at every size, the 32-pixel one first, as the window manager reads them; an image that
// does not decode is left out.
GList* createIcons() {
    GList* icons = nullptr;
    for (const IconFile& file : windowIconFiles) {
        GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
        if (loader == nullptr) {
            break;
        }
        // A write that fails closes the loader itself.
        if (gdk_pixbuf_loader_write(loader, file.bytes, file.size, nullptr) &&
            gdk_pixbuf_loader_close(loader, nullptr)) {
            if (GdkPixbuf* icon = gdk_pixbuf_loader_get_pixbuf(loader)) {
                icons = g_list_append(icons, g_object_ref(icon));
            }
        }
        g_object_unref(loader);
    }
    return icons;
}

} // namespace

gboolean GtkFrontEnd::onKeyEvent(GtkWidget*, GdkEventKey* event, gpointer data) {
    GtkFrontEnd& self = *static_cast<GtkFrontEnd*>(data);
    Key key;
    if (!keyOf(event, &key) || !self.windowAlive_) {
        return FALSE;
    }
    // GDK reports a held key as repeated presses and one release, so the game acts once, on the
    // release; a press is taken and does nothing.
    if (event->type == GDK_KEY_RELEASE) {
        if (self.watch_ != nullptr) {
            self.watch_->onKeyRelease(key);
            self.afterWatchInput();
        } else {
            self.session_.onKeyRelease(key);
        }
        self.repaintIfRequested();
    }
    return TRUE;
}

// The close box ends the program as the menu's exit does.
gboolean GtkFrontEnd::onDeleteEvent(GtkWidget*, GdkEvent*, gpointer data) {
    static_cast<GtkFrontEnd*>(data)->quit();
    return TRUE;
}

gboolean GtkFrontEnd::deliverCommand(gpointer data) {
    const CommandTarget& target = *static_cast<const CommandTarget*>(data);
    GtkFrontEnd& self = *target.frontEnd;
    if (!self.windowAlive_) {
        return G_SOURCE_REMOVE;
    }
    // While a replay is watched the game's start menu waits; once it is taken over, the menu is
    // the new game's.
    if (self.watch_ == nullptr) {
        self.session_.onCommand(target.command);
    } else if (self.watch_->controlled() || target.command == Command::About ||
               target.command == Command::Exit) {
        self.watch_->session().onCommand(target.command);
    }
    return G_SOURCE_REMOVE;
}

// A menu command reaches the Session once the menu has closed, as a posted command would.
void GtkFrontEnd::postCommand(Command command) {
    g_idle_add_full(G_PRIORITY_DEFAULT, deliverCommand, &commandTargets_[static_cast<int>(command)],
                    nullptr);
}

void GtkFrontEnd::onMenuItemActivate(GtkMenuItem*, gpointer data) {
    const CommandTarget& target = *static_cast<const CommandTarget*>(data);
    target.frontEnd->postCommand(target.command);
}

// A menu bar item without a popup acts on an ordinary click, as it does on the system's own
// menus; GTK would only select it on a quick click, so the click is taken here.
gboolean GtkFrontEnd::onBarItemPress(GtkWidget*, GdkEventButton* event, gpointer) {
    return event->button == 1 ? TRUE : FALSE;
}

gboolean GtkFrontEnd::onBarItemRelease(GtkWidget* item, GdkEventButton* event, gpointer data) {
    if (event->button != 1) {
        return FALSE;
    }
    GtkAllocation area;
    gtk_widget_get_allocation(item, &area);
    // Released over the item itself: its event window covers exactly its allocation.
    if (event->x >= 0 && event->y >= 0 && event->x < area.width && event->y < area.height) {
        const CommandTarget& target = *static_cast<const CommandTarget*>(data);
        gtk_menu_shell_deactivate(GTK_MENU_SHELL(target.frontEnd->menuBar_));
        onMenuItemActivate(GTK_MENU_ITEM(item), data);
    }
    return TRUE;
}

// An item with no command opens its popup only.
GtkWidget* GtkFrontEnd::newMenuItem(const char* shiftJisText, const Command* command) {
    char* label = utf8FromShiftJis(shiftJisText);
    GtkWidget* item = gtk_menu_item_new_with_label(label);
    g_free(label);
    if (command != nullptr) {
        g_signal_connect(item, "activate", G_CALLBACK(onMenuItemActivate),
                         &commandTargets_[static_cast<int>(*command)]);
    }
    return item;
}

GtkWidget* GtkFrontEnd::createMenuBar() {
    GtkWidget* bar = gtk_menu_bar_new();
    GtkWidget* startItem = newMenuItem("開始", nullptr);
    GtkWidget* startMenu = gtk_menu_new();
    for (const MenuEntry& entry : startMenuEntries) {
        GtkWidget* item = entry.text != nullptr ? newMenuItem(entry.text, &entry.command)
                                                : gtk_separator_menu_item_new();
        gtk_menu_shell_append(GTK_MENU_SHELL(startMenu), item);
    }
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(startItem), startMenu);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), startItem);

    const Command about = Command::About;
    GtkWidget* aboutItem = newMenuItem("about", &about);
    CommandTarget* aboutTarget = &commandTargets_[static_cast<int>(about)];
    g_signal_connect(aboutItem, "button-press-event", G_CALLBACK(onBarItemPress), aboutTarget);
    g_signal_connect(aboutItem, "button-release-event", G_CALLBACK(onBarItemRelease), aboutTarget);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), aboutItem);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), createReplaysMenu());
    return bar;
}

void GtkFrontEnd::createMainWindow() {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), "VORLIX K/8");
    gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
    GList* icons = createIcons();
    gtk_window_set_icon_list(GTK_WINDOW(window_), icons);
    g_list_free_full(icons, g_object_unref);

    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    menuBar_ = createMenuBar();
    gtk_box_pack_start(GTK_BOX(column), menuBar_, FALSE, FALSE, 0);
    frameArea_ = gtk_drawing_area_new();
    gtk_widget_set_size_request(frameArea_, FrameWidth, FrameHeight);
    gtk_widget_set_halign(frameArea_, GTK_ALIGN_FILL);
    gtk_widget_set_valign(frameArea_, GTK_ALIGN_FILL);
    gtk_box_pack_start(GTK_BOX(column), frameArea_, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window_), column);

    frameImage_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, FrameWidth, FrameHeight);
    g_signal_connect(frameArea_, "draw", G_CALLBACK(drawFrameArea), this);
    g_signal_connect(window_, "key-press-event", G_CALLBACK(onKeyEvent), this);
    g_signal_connect(window_, "key-release-event", G_CALLBACK(onKeyEvent), this);
    g_signal_connect(window_, "delete-event", G_CALLBACK(onDeleteEvent), this);
    windowAlive_ = true;
}

char* utf8FromShiftJis(const char* bytes) {
    gsize written = 0;
    char* text =
        g_convert_with_fallback(bytes, -1, "UTF-8", "CP932", "?", nullptr, &written, nullptr);
    return text != nullptr ? text : g_strdup("?");
}

void shiftJisFromUtf8(const char* utf8, char* target, int capacity) {
    if (capacity <= 0) {
        return;
    }
    gsize written = 0;
    char* bytes =
        g_convert_with_fallback(utf8, -1, "CP932", "UTF-8", "?", nullptr, &written, nullptr);
    std::size_t length = 0;
    if (bytes != nullptr) {
        length = fittingShiftJisBytes(bytes, static_cast<std::size_t>(capacity - 1));
        std::memcpy(target, bytes, length);
        g_free(bytes);
    }
    target[length] = '\0';
}
