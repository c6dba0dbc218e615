// The GLib side of the POSIX sockets: one custom source holds a poll record per watched
// descriptor, changed in place, and the posted events go to their watchers from its callback; an
// idle takes over whatever a handler leaves posted, so a box's nested loop still hands it over.
#include "frontends/gtk/glib_socket_loop.h"

#include <algorithm>

struct GlibSocketLoop::Source {
    GSource base;
    GlibSocketLoop* loop;
};

GlibSocketLoop::GlibSocketLoop(PosixSockets& sockets) : sockets_(sockets) {
    static GSourceFuncs functions = {prepare, nullptr, dispatch, nullptr, nullptr, nullptr};
    source_ = g_source_new(&functions, sizeof(Source));
    reinterpret_cast<Source*>(source_)->loop = this;
    // A handler that opens a box runs a nested loop inside this source's callback, in which the
    // sockets go on.
    g_source_set_can_recurse(source_, TRUE);
    g_source_attach(source_, nullptr);
    sockets_.setListener(this);
}

GlibSocketLoop::~GlibSocketLoop() {
    stop();
}

void GlibSocketLoop::stop() {
    if (stopped_) {
        return;
    }
    stopped_ = true;
    sockets_.setListener(nullptr);
    if (deliverySource_ != 0) {
        g_source_remove(deliverySource_);
        deliverySource_ = 0;
    }
    g_source_destroy(source_);
    g_source_unref(source_);
    source_ = nullptr;
    watched_.clear();
}

void GlibSocketLoop::watchesChanged() {
    watchesStale_ = true;
}

void GlibSocketLoop::eventPosted() {
    // The source's callback hands over what its own turn posted.
    if (dispatching_ == 0) {
        queueDelivery();
    }
}

void GlibSocketLoop::queueDelivery() {
    if (!stopped_ && deliverySource_ == 0) {
        deliverySource_ = g_idle_add_full(G_PRIORITY_DEFAULT, deliverOne, this, nullptr);
    }
}

bool GlibSocketLoop::followWatches() {
    watchesStale_ = false;
    PosixSockets::Watch wanted[PosixSockets::MaxWatches];
    const int count = sockets_.currentWatches(wanted, PosixSockets::MaxWatches);
    bool descriptorsChanged = false;
    // A descriptor no longer listed leaves; one listed for other events has them changed in place.
    std::erase_if(watched_, [&](const Watched& watched) {
        const PosixSockets::Watch* found =
            std::find_if(wanted, wanted + count, [&](const PosixSockets::Watch& watch) {
                return watch.descriptor == watched.descriptor;
            });
        if (found == wanted + count) {
            g_source_remove_unix_fd(source_, watched.tag);
            descriptorsChanged = true;
            return true;
        }
        return false;
    });
    for (int i = 0; i < count; ++i) {
        auto known = std::find_if(watched_.begin(), watched_.end(), [&](const Watched& watched) {
            return watched.descriptor == wanted[i].descriptor;
        });
        // GLib's conditions carry poll()'s values.
        const auto condition = static_cast<GIOCondition>(wanted[i].pollEvents);
        if (known == watched_.end()) {
            gpointer tag = g_source_add_unix_fd(source_, wanted[i].descriptor, condition);
            watched_.push_back(Watched{wanted[i].descriptor, wanted[i].pollEvents, tag});
            descriptorsChanged = true;
        } else if (known->events != wanted[i].pollEvents) {
            g_source_modify_unix_fd(source_, known->tag, condition);
            known->events = wanted[i].pollEvents;
        }
    }
    return descriptorsChanged;
}

gboolean GlibSocketLoop::prepare(GSource* source, gint* timeout) {
    GlibSocketLoop& self = *reinterpret_cast<Source*>(source)->loop;
    if (self.watchesStale_ && !self.stopped_) {
        self.followWatches();
    }
    *timeout = -1;
    return FALSE;
}

void GlibSocketLoop::dispatchReady() {
    // What poll() saw, taken before any handler runs: a handler may close or open sockets.
    struct Ready {
        int descriptor;
        short revents;
    };
    Ready ready[PosixSockets::MaxWatches];
    int count = 0;
    for (const Watched& watched : watched_) {
        auto revents = static_cast<short>(g_source_query_unix_fd(source_, watched.tag));
        if (revents != 0 && count < PosixSockets::MaxWatches) {
            ready[count++] = Ready{watched.descriptor, revents};
        }
    }
    for (int i = 0; i < count && !stopped_; ++i) {
        ++dispatching_;
        sockets_.socketReady(ready[i].descriptor, ready[i].revents);
        --dispatching_;
        if (sockets_.hasPosted()) {
            // The oldest event is handed over here; an idle queued before it takes any others,
            // one by one, in this loop or in the nested loop of a box its handler opens.
            if (sockets_.postedCount() > 1) {
                queueDelivery();
            }
            sockets_.deliverNext();
        }
        // A descriptor that came or went may carry another socket's number now: what poll() saw
        // of the rest is left, and the next wait reports it again.
        if (stopped_ || (watchesStale_ && followWatches())) {
            break;
        }
    }
}

gboolean GlibSocketLoop::dispatch(GSource* source, GSourceFunc, gpointer) {
    GlibSocketLoop& self = *reinterpret_cast<Source*>(source)->loop;
    if (!self.stopped_) {
        self.dispatchReady();
    }
    return G_SOURCE_CONTINUE;
}

gboolean GlibSocketLoop::deliverOne(gpointer data) {
    GlibSocketLoop& self = *static_cast<GlibSocketLoop*>(data);
    self.deliverySource_ = 0;
    if (self.stopped_ || !self.sockets_.hasPosted()) {
        return G_SOURCE_REMOVE;
    }
    // The idle for the next event is queued before this one is handed over.
    self.queueDelivery();
    self.sockets_.deliverNext();
    return G_SOURCE_REMOVE;
}
