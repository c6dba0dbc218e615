// The router fake: requests and removals recorded, answers given when the test says.
#include "fake_router.h"

std::uint32_t FakeRouter::requestMapping(std::uint16_t port, RouterWatcher* watcher) {
    calls_.push_back(Call{Call::Kind::Request, port});
    watcher_ = watcher;
    port_ = port;
    return ++request_;
}

void FakeRouter::removeMapping() {
    calls_.push_back(Call{Call::Kind::Remove, 0});
    watcher_ = nullptr;
}

bool FakeRouter::answer(RouterAnswer answer) {
    if (watcher_ == nullptr) {
        return false;
    }
    answer.request = request_;
    answer.port = port_;
    watcher_->onRouterAnswer(answer);
    return true;
}
