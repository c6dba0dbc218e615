// The gamepads in the GTK program's loop: the device folder watched while no pad is plugged in,
// SDL pumped by a GLib timeout only while a pad is plugged in or a device change settles, and the
// playing pad's actions handed to the front end.
#pragma once

#include "seam/input.h"

#include <functional>
#include <memory>

class SdlGamepads;
class DeviceWatch;

class GtkGamepads {
  public:
    // act receives each action of the playing pad, in order.
    explicit GtkGamepads(std::function<void(Action)> act);
    ~GtkGamepads();
    GtkGamepads(const GtkGamepads&) = delete;
    GtkGamepads& operator=(const GtkGamepads&) = delete;

    // Whether a GLib timeout pumps SDL now.
    bool pumping() const { return pumpSource_ != 0; }

  private:
    void pumpAndSchedule();
    static int onPumpTimeout(void* data);
    static int onDevicesChanged(int descriptor, unsigned condition, void* data);

    std::function<void(Action)> act_;
    std::unique_ptr<SdlGamepads> pads_;
    std::unique_ptr<DeviceWatch> watch_;
    unsigned watchSource_ = 0;
    unsigned pumpSource_ = 0;
    unsigned pumpInterval_ = 0;
};
