// The on-screen event log: the newest 14 lines of what the program is doing.
#pragma once

struct Session;

void logEvent(Session& session, const char* text);
void clearLog(Session& session);
