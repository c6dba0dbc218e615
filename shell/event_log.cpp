// The event log: its lines in one fixed buffer, trimmed to the newest 14.
