// The POSIX socket layer driven by GLib's main loop: one GLib source watches every descriptor the
// layer lists, each for what the layer wants now, and hands the events the layer posts to their
// watchers from the source's own callback, so that data that arrives is read in the turn that
// saw it.
#pragma once

#include "frontends/posix/posix_sockets.h"

#include <glib.h>

#include <vector>

class GlibSocketLoop final : private PosixSocketsListener {
  public:
    // Watches the layer's descriptors in the default main context from now on.
    explicit GlibSocketLoop(PosixSockets& sockets);
    ~GlibSocketLoop();
    GlibSocketLoop(const GlibSocketLoop&) = delete;
    GlibSocketLoop& operator=(const GlibSocketLoop&) = delete;

    // Watches nothing and hands nothing over any more (the window has gone).
    void stop();

  private:
    struct Watched {
        int descriptor;
        short events;
        gpointer tag;
    };
    struct Source;

    void watchesChanged() override;
    void eventPosted() override;
    // Makes the watched descriptors and their events what the layer lists; true when a descriptor
    // was added or left.
    bool followWatches();
    void dispatchReady();
    void queueDelivery();
    static gboolean prepare(GSource* source, gint* timeout);
    static gboolean dispatch(GSource* source, GSourceFunc, gpointer);
    static gboolean deliverOne(gpointer data);

    PosixSockets& sockets_;
    GSource* source_ = nullptr;
    guint deliverySource_ = 0;
    std::vector<Watched> watched_;
    // The layer's watches changed since they were last followed: they are followed before the
    // loop next waits, so that a read taken within a turn changes no watch.
    bool watchesStale_ = true;
    // Inside the source's callback, which hands the first posted event over itself.
    int dispatching_ = 0;
    bool stopped_ = false;
};
