// The device folder's inotify watch.
#include "frontends/gamepad/device_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

DeviceWatch::DeviceWatch(const char* folder) {
    descriptor_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (descriptor_ < 0) {
        return;
    }
    // A node made, removed or given its rights (the last step before a pad can be opened).
    if (inotify_add_watch(descriptor_, folder, IN_CREATE | IN_DELETE | IN_ATTRIB) < 0) {
        ::close(descriptor_);
        descriptor_ = -1;
    }
}

DeviceWatch::~DeviceWatch() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

bool DeviceWatch::drain() {
    if (descriptor_ < 0) {
        return false;
    }
    bool changed = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        ssize_t got = ::read(descriptor_, buffer, sizeof buffer);
        if (got > 0) {
            changed = true;
            continue;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        return changed;
    }
}
