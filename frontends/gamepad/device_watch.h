// A descriptor that becomes readable when a device comes or goes on Linux: an inotify watch of
// /dev/input, where the kernel makes a pad's nodes and the system then gives them their rights.
// The loop watches it while no pad is plugged in, so that the game wakes for a new pad and
// otherwise sleeps.
#pragma once

class DeviceWatch {
  public:
    // Watches the folder; descriptor() is -1 when it cannot (no such folder, no inotify).
    explicit DeviceWatch(const char* folder = "/dev/input");
    ~DeviceWatch();
    DeviceWatch(const DeviceWatch&) = delete;
    DeviceWatch& operator=(const DeviceWatch&) = delete;

    int descriptor() const { return descriptor_; }
    // Reads what the descriptor holds; true when a device came, went or changed.
    bool drain();

  private:
    int descriptor_ = -1;
};
