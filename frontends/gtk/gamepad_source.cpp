// GLib's sources for the gamepads: the device folder's descriptor, and a timeout that runs only
// while SDL has something to be pumped for.
#include "frontends/gtk/gamepad_source.h"

#include "frontends/gamepad/device_watch.h"
#include "frontends/gamepad/sdl_gamepads.h"

#include <glib-unix.h>
#include <glib.h>

#include <vector>

GtkGamepads::GtkGamepads(std::function<void(Action)> act)
    : act_(std::move(act)), pads_(std::make_unique<SdlGamepads>()),
      watch_(std::make_unique<DeviceWatch>()) {
    if (!pads_->ready()) {
        return;
    }
    if (watch_->descriptor() >= 0) {
        watchSource_ = g_unix_fd_add(watch_->descriptor(), G_IO_IN,
                                     reinterpret_cast<GUnixFDSourceFunc>(onDevicesChanged), this);
    }
    pumpAndSchedule();
}

GtkGamepads::~GtkGamepads() {
    for (unsigned* source : {&watchSource_, &pumpSource_}) {
        if (*source != 0) {
            g_source_remove(*source);
        }
    }
}

// The timeout follows the interval SDL's pads ask for: none, settling or playing.
void GtkGamepads::pumpAndSchedule() {
    std::vector<Action> actions;
    pads_->pump(actions);
    unsigned interval = pads_->pumpInterval();
    if (interval != pumpInterval_) {
        if (pumpSource_ != 0) {
            g_source_remove(pumpSource_);
            pumpSource_ = 0;
        }
        if (interval != 0) {
            pumpSource_ = g_timeout_add(interval, onPumpTimeout, this);
        }
        pumpInterval_ = interval;
    }
    for (Action action : actions) {
        act_(action);
    }
}

int GtkGamepads::onPumpTimeout(void* data) {
    auto& self = *static_cast<GtkGamepads*>(data);
    unsigned before = self.pumpSource_;
    self.pumpAndSchedule();
    // A new interval made a new source; this one is then gone already.
    if (self.pumpSource_ != before) {
        return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
}

int GtkGamepads::onDevicesChanged(int, unsigned, void* data) {
    auto& self = *static_cast<GtkGamepads*>(data);
    if (self.watch_->drain()) {
        self.pads_->devicesChanged();
        self.pumpAndSchedule();
    }
    return G_SOURCE_CONTINUE;
}
