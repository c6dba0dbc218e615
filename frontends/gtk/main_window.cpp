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

// The keys the game knows; the keypad's arrows and Enter are the same keys to the game. Letters
// are their keys without Shift.
struct KeyCode {
    guint keyval;
    Key key;
};
const KeyCode keyCodes[] = {
    {GDK_KEY_Return, Key::Enter},
    {GDK_KEY_KP_Enter, Key::Enter},
    {GDK_KEY_Escape, Key::Escape},
    {GDK_KEY_space, Key::Space},
    {GDK_KEY_Left, Key::Left},
    {GDK_KEY_KP_Left, Key::Left},
    {GDK_KEY_Up, Key::Up},
    {GDK_KEY_KP_Up, Key::Up},
    {GDK_KEY_Right, Key::Right},
    {GDK_KEY_KP_Right, Key::Right},
    {GDK_KEY_Down, Key::Down},
    {GDK_KEY_KP_Down, Key::Down},
    {GDK_KEY_F1, Key::F1},
    {GDK_KEY_F2, Key::F2},
    {GDK_KEY_F3, Key::F3},
    {GDK_KEY_F4, Key::F4},
    {GDK_KEY_F5, Key::F5},
    {GDK_KEY_F6, Key::F6},
    {GDK_KEY_F7, Key::F7},
    {GDK_KEY_F8, Key::F8},
    {GDK_KEY_F9, Key::F9},
    {GDK_KEY_F11, Key::F11},
    {GDK_KEY_F12, Key::F12},
    {GDK_KEY_Tab, Key::Tab},
    {GDK_KEY_ISO_Left_Tab, Key::Tab},
    {GDK_KEY_BackSpace, Key::Backspace},
    {GDK_KEY_Insert, Key::Insert},
    {GDK_KEY_Delete, Key::Delete},
    {GDK_KEY_Home, Key::Home},
    {GDK_KEY_End, Key::End},
    {GDK_KEY_Page_Up, Key::PageUp},
    {GDK_KEY_Page_Down, Key::PageDown},
    {GDK_KEY_Shift_L, Key::Shift},
    {GDK_KEY_Shift_R, Key::Shift},
    {GDK_KEY_Control_L, Key::Control},
    {GDK_KEY_Control_R, Key::Control},
    {GDK_KEY_minus, Key::Minus},
    {GDK_KEY_equal, Key::Equals},
    {GDK_KEY_bracketleft, Key::BracketLeft},
    {GDK_KEY_bracketright, Key::BracketRight},
    {GDK_KEY_backslash, Key::Backslash},
    {GDK_KEY_semicolon, Key::Semicolon},
    {GDK_KEY_apostrophe, Key::Quote},
    {GDK_KEY_grave, Key::Grave},
    {GDK_KEY_comma, Key::Comma},
    {GDK_KEY_period, Key::Period},
    {GDK_KEY_slash, Key::Slash},
};

bool keyOfKeyval(guint keyval, Key* key) {
    if (keyval >= GDK_KEY_a && keyval <= GDK_KEY_z) {
        *key = static_cast<Key>(static_cast<int>(Key::A) + static_cast<int>(keyval - GDK_KEY_a));
        return true;
    }
    if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9) {
        *key =
            static_cast<Key>(static_cast<int>(Key::Digit0) + static_cast<int>(keyval - GDK_KEY_0));
        return true;
    }
    for (const KeyCode& code : keyCodes) {
        if (code.keyval == keyval) {
            *key = code.key;
            return true;
        }
    }
    return false;
}

// The key's symbol with no modifier held: '1' for the key that gives '!' with Shift.
guint unmodifiedKeyval(const GdkEventKey* event) {
    GdkDisplay* display = event->window != nullptr ? gdk_window_get_display(event->window)
                                                   : gdk_display_get_default();
    GdkKeymap* keymap = display != nullptr ? gdk_keymap_get_for_display(display) : nullptr;
    guint keyval = 0;
    if (keymap != nullptr && gdk_keymap_translate_keyboard_state(
                                 keymap, event->hardware_keycode, static_cast<GdkModifierType>(0),
                                 event->group, &keyval, nullptr, nullptr, nullptr)) {
        return keyval;
    }
    return gdk_keyval_to_lower(event->keyval);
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

bool gameKeyOf(const GdkEventKey* event, Key* key) {
    // Keys pressed with Alt held belong to the system (its menu, closing the window), never to
    // the game; F10, the system's menu key, is not among the game's keys.
    if ((event->state & GDK_MOD1_MASK) != 0) {
        return false;
    }
    return keyOfKeyval(event->keyval, key) || keyOfKeyval(unmodifiedKeyval(event), key);
}

gboolean GtkFrontEnd::onKeyEvent(GtkWidget*, GdkEventKey* event, gpointer data) {
    GtkFrontEnd& self = *static_cast<GtkFrontEnd*>(data);
    Key key;
    if (!gameKeyOf(event, &key) || !self.windowAlive_) {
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
    // The settings are the program's, whatever the window shows; while a replay is watched the
    // game's start menu waits, and once it is taken over the menu is the new game's.
    const Command command = target.command;
    const bool setting = command == Command::Keys || command == Command::BlockMarks;
    if (self.watch_ == nullptr || setting) {
        self.session_.onCommand(command);
        if (self.watch_ != nullptr) {
            self.watch_->session().useSettings(self.session_.settings());
            self.requestRepaint();
        }
    } else if (self.watch_->controlled() || command == Command::About || command == Command::Exit) {
        self.watch_->session().onCommand(command);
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

    // Beside the game's own items: the keys dialog and the block marks switch.
    GtkWidget* settingsItem = gtk_menu_item_new_with_label("settings");
    GtkWidget* settingsMenu = gtk_menu_new();
    const Command keys = Command::Keys;
    gtk_menu_shell_append(GTK_MENU_SHELL(settingsMenu), newMenuItem("keys", &keys));
    blockMarksItem_ = gtk_check_menu_item_new_with_label("block marks");
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(blockMarksItem_),
                                   session_.settings().blockMarks);
    g_signal_connect(blockMarksItem_, "toggled", G_CALLBACK(onMenuItemActivate),
                     &commandTargets_[static_cast<int>(Command::BlockMarks)]);
    gtk_menu_shell_append(GTK_MENU_SHELL(settingsMenu), blockMarksItem_);
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(settingsItem), settingsMenu);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), settingsItem);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), createReplaysMenu());
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), createPracticeMenuItem());
    return bar;
}

// Practice against the computer, beside the game's own menus: one item for each strength.
GtkWidget* GtkFrontEnd::createPracticeMenuItem() {
    GtkWidget* practiceItem = newMenuItem("コンピュータと対戦", nullptr);
    GtkWidget* strengths = gtk_menu_new();
    for (int s = 1; s <= PracticeStrengths; ++s) {
        char text[32];
        g_snprintf(text, sizeof text, "強さ %d", s);
        GtkWidget* item = newMenuItem(text, nullptr);
        practiceTargets_[s - 1] = {this, s};
        g_signal_connect(item, "activate", G_CALLBACK(onPracticeItemActivate),
                         &practiceTargets_[s - 1]);
        gtk_menu_shell_append(GTK_MENU_SHELL(strengths), item);
    }
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(practiceItem), strengths);
    return practiceItem;
}

// Like a command, the practice item acts once the menu has closed.
void GtkFrontEnd::onPracticeItemActivate(GtkMenuItem*, gpointer data) {
    g_idle_add_full(G_PRIORITY_DEFAULT, deliverPractice, data, nullptr);
}

gboolean GtkFrontEnd::deliverPractice(gpointer data) {
    const PracticeTarget& target = *static_cast<const PracticeTarget*>(data);
    target.frontEnd->practiceFromMenu(target.strength);
    return G_SOURCE_REMOVE;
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
