// The ids of the Windows resources (resources/vorlix.rc gives the same numbers): the menu and its
// commands, the About box, the settings dialogs with their boxes, and the icon.
#pragma once

enum : unsigned {
    IDM_SINGLE = 40001,
    IDM_WAIT = 40002,
    IDM_END_WAIT = 40003,
    IDM_CONNECT = 40004,
    IDM_DISCONNECT = 40005,
    IDM_ABOUT = 40006,
    IDM_EXIT = 40007,
    IDM_REPLAY_NEWEST = 40008,
    IDM_REPLAY_CHOOSE = 40009,
    // The settings menu beside the game's own.
    IDM_KEYS = 40101,
    IDM_BLOCK_MARKS = 40102,
    // The practice menu's strengths 1 to PracticeMenuItems: IDM_PRACTICE + the strength.
    IDM_PRACTICE = 40200,
    PracticeMenuItems = 5,
};

enum : int {
    IDR_MAIN_MENU = 101,
    IDD_ABOUT = 103,
    IDD_CLIENT_SETTINGS = 104,
    IDD_SERVER_SETTINGS = 105,
    IDI_GAME_ICON = 106,
    IDC_HOST_EDIT = 1000,
    IDC_PORT_EDIT = 1001,
    // The keys dialog: a button per action (IDC_FIRST_KEY + the action), its status line and its
    // defaults button.
    IDD_KEYS = 107,
    IDC_FIRST_KEY = 1100,
    IDC_KEYS_STATUS = 1120,
    IDC_KEYS_DEFAULTS = 1121,
};
