// The shell side of the main window.
