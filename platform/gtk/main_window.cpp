// The GTK main window: menu 101, the frame area, the keys the game uses, the icon, and the
// conversion of the game's Shift-JIS texts for GTK.
#include "shell/main_window.h"
#include "platform/frontend.h"
#include "platform/gtk/gtk_internal.h"
#include "platform/types.h"
#include "shell/game_state.h"

#include <cstdint>
#include <cstring>

namespace {

const std::uint32_t iconPixels[32 * 32] = {
#include "resources/game_icon_pixels.inc"
};

// Menu 101; a separator has id 0.
struct MenuEntry {
    const char* text;
    unsigned commandId;
};
const MenuEntry startMenuEntries[] = {
    {"単独", IDM_SINGLE},           {nullptr, 0}, {"接続待ち", IDM_WAIT},
    {"接続終了", IDM_END_WAIT},     {nullptr, 0}, {"他へ接続", IDM_CONNECT},
    {"他から切断", IDM_DISCONNECT}, {nullptr, 0}, {"終了", IDM_EXIT},
};

// The keys the game uses, with their virtual-key codes; the keypad's arrows and Enter are the
// same keys to the game.
struct KeyCode {
    guint keyval;
    unsigned virtualKey;
};
const KeyCode keyCodes[] = {
    {GDK_KEY_Return, VK_RETURN},  {GDK_KEY_KP_Enter, VK_RETURN}, {GDK_KEY_Escape, VK_ESCAPE},
    {GDK_KEY_space, VK_SPACE},    {GDK_KEY_Left, VK_LEFT},       {GDK_KEY_KP_Left, VK_LEFT},
    {GDK_KEY_Up, VK_UP},          {GDK_KEY_KP_Up, VK_UP},        {GDK_KEY_Right, VK_RIGHT},
    {GDK_KEY_KP_Right, VK_RIGHT}, {GDK_KEY_Down, VK_DOWN},       {GDK_KEY_KP_Down, VK_DOWN},
    {GDK_KEY_F1, VK_F1},          {GDK_KEY_F2, VK_F2},           {GDK_KEY_F3, VK_F3},
};

unsigned virtualKeyOf(const GdkEventKey* event) {
    // Keys pressed with Alt held belong to the system (its menu, closing the window), never to
    // the game; F10, the system's menu key, is not among the game's keys.
    if ((event->state & GDK_MOD1_MASK) != 0) {
        return 0;
    }
    for (const KeyCode& code : keyCodes) {
        if (code.keyval == event->keyval) {
            return code.virtualKey;
        }
    }
    return 0;
}

gboolean onKeyEvent(GtkWidget*, GdkEventKey* event, gpointer) {
    unsigned virtualKey = virtualKeyOf(event);
    if (virtualKey == 0 || !frontEnd.windowAlive) {
        return FALSE;
    }
    // GDK reports a held key as repeated presses and one release, so the game acts once.
    if (event->type == GDK_KEY_PRESS) {
        onKeyDown(frontEnd.window, virtualKey);
    } else {
        onKeyRelease(frontEnd.window, virtualKey);
    }
    return TRUE;
}

// The close box ends the program as the menu's exit does.
gboolean onDeleteEvent(GtkWidget*, GdkEvent*, gpointer) {
    destroyWindow(frontEnd.window);
    return TRUE;
}

gboolean deliverCommand(gpointer data) {
    unsigned commandId = GPOINTER_TO_UINT(data);
    if (frontEnd.windowAlive) {
        onCommand(frontEnd.window, commandId);
    }
    return G_SOURCE_REMOVE;
}

void onMenuItemActivate(GtkMenuItem* item, gpointer) {
    postCommand(GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(item), "command")));
}

// A menu bar item without a popup acts on an ordinary click, as it does on the system's own
// menus; GTK would only select it on a quick click, so the click is taken here.
gboolean onBarItemPress(GtkWidget*, GdkEventButton* event, gpointer) {
    return event->button == 1 ? TRUE : FALSE;
}

gboolean onBarItemRelease(GtkWidget* item, GdkEventButton* event, gpointer) {
    if (event->button != 1) {
        return FALSE;
    }
    GtkAllocation area;
    gtk_widget_get_allocation(item, &area);
    // Released over the item itself: its event window covers exactly its allocation.
    if (event->x >= 0 && event->y >= 0 && event->x < area.width && event->y < area.height) {
        gtk_menu_shell_deactivate(GTK_MENU_SHELL(frontEnd.menuBar));
        onMenuItemActivate(GTK_MENU_ITEM(item), nullptr);
    }
    return TRUE;
}

GtkWidget* newMenuItem(const char* shiftJisText, unsigned commandId) {
    char* label = utf8FromShiftJis(shiftJisText);
    GtkWidget* item = gtk_menu_item_new_with_label(label);
    g_free(label);
    g_object_set_data(G_OBJECT(item), "command", GUINT_TO_POINTER(commandId));
    if (commandId != 0) {
        g_signal_connect(item, "activate", G_CALLBACK(onMenuItemActivate), nullptr);
    }
    return item;
}

GtkWidget* createMenuBar() {
    GtkWidget* bar = gtk_menu_bar_new();
    GtkWidget* startItem = newMenuItem("開始", 0);
    GtkWidget* startMenu = gtk_menu_new();
    for (const MenuEntry& entry : startMenuEntries) {
        GtkWidget* item = entry.text != nullptr ? newMenuItem(entry.text, entry.commandId)
                                                : gtk_separator_menu_item_new();
        gtk_menu_shell_append(GTK_MENU_SHELL(startMenu), item);
    }
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(startItem), startMenu);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), startItem);

    GtkWidget* aboutItem = newMenuItem("about", IDM_ABOUT);
    g_signal_connect(aboutItem, "button-press-event", G_CALLBACK(onBarItemPress), nullptr);
    g_signal_connect(aboutItem, "button-release-event", G_CALLBACK(onBarItemRelease), nullptr);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), aboutItem);
    return bar;
}

void freeIconPixels(guchar* pixels, gpointer) {
    g_free(pixels);
}

// Icon 106: the 0xAARRGGBB words as the RGBA bytes a pixbuf holds.
GdkPixbuf* createIcon() {
    guchar* bytes = static_cast<guchar*>(g_malloc(sizeof iconPixels));
    for (int i = 0; i < 32 * 32; ++i) {
        std::uint32_t word = iconPixels[i];
        bytes[i * 4 + 0] = static_cast<guchar>(word >> 16);
        bytes[i * 4 + 1] = static_cast<guchar>(word >> 8);
        bytes[i * 4 + 2] = static_cast<guchar>(word);
        bytes[i * 4 + 3] = static_cast<guchar>(word >> 24);
    }
    return gdk_pixbuf_new_from_data(bytes, GDK_COLORSPACE_RGB, TRUE, 8, 32, 32, 32 * 4,
                                    freeIconPixels, nullptr);
}

} // namespace

void postCommand(unsigned commandId) {
    g_idle_add_full(G_PRIORITY_DEFAULT, deliverCommand, GUINT_TO_POINTER(commandId), nullptr);
}

GtkWidget* createMainWindow() {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "VORLIX K/8");
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    GdkPixbuf* icon = createIcon();
    gtk_window_set_icon(GTK_WINDOW(window), icon);
    g_object_unref(icon);

    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    frontEnd.menuBar = createMenuBar();
    gtk_box_pack_start(GTK_BOX(column), frontEnd.menuBar, FALSE, FALSE, 0);
    frontEnd.frameArea = gtk_drawing_area_new();
    gtk_widget_set_size_request(frontEnd.frameArea, FrameWidth, FrameHeight);
    gtk_widget_set_halign(frontEnd.frameArea, GTK_ALIGN_FILL);
    gtk_widget_set_valign(frontEnd.frameArea, GTK_ALIGN_FILL);
    gtk_box_pack_start(GTK_BOX(column), frontEnd.frameArea, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window), column);

    frontEnd.frameImage = cairo_image_surface_create(CAIRO_FORMAT_RGB24, FrameWidth, FrameHeight);
    g_signal_connect(frontEnd.frameArea, "draw", G_CALLBACK(drawFrameArea), nullptr);
    g_signal_connect(window, "key-press-event", G_CALLBACK(onKeyEvent), nullptr);
    g_signal_connect(window, "key-release-event", G_CALLBACK(onKeyEvent), nullptr);
    g_signal_connect(window, "delete-event", G_CALLBACK(onDeleteEvent), nullptr);
    frontEnd.window = window;
    frontEnd.windowAlive = true;
    return window;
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
    int length = 0;
    if (bytes != nullptr) {
        // Walks whole characters: a lead byte of a double-byte character takes two.
        while (bytes[length] != '\0') {
            unsigned char lead = static_cast<unsigned char>(bytes[length]);
            int size = ((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)) &&
                               bytes[length + 1] != '\0'
                           ? 2
                           : 1;
            if (length + size > capacity - 1) {
                break;
            }
            length += size;
        }
        std::memcpy(target, bytes, static_cast<std::size_t>(length));
        g_free(bytes);
    }
    target[length] = '\0';
}
