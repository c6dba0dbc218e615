// Screens, modes and keys.
