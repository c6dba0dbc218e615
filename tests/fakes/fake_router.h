// A Router for tests and fuzzers: it asks no router. It records what the game asked for, and
// answers only when the test tells it to, as the front end's loop would, never from inside a call.
#pragma once

#include "seam/router.h"

#include <cstdint>
#include <vector>

class FakeRouter final : public Router {
  public:
    struct Call {
        enum class Kind : std::uint8_t { Request, Remove } kind;
        std::uint16_t port; // a request's port; 0 for a removal

        bool operator==(const Call&) const = default;
    };

    std::uint32_t requestMapping(std::uint16_t port, RouterWatcher* watcher) override;
    void removeMapping() override;

    // Every call so far, oldest first; whether a request is under way or held.
    const std::vector<Call>& calls() const { return calls_; }
    bool holding() const { return watcher_ != nullptr; }
    std::uint32_t lastRequest() const { return request_; }
    // Answers the request under way with the answer (its request and port filled in); false when
    // none is under way (never asked, or removed since), and then nothing is delivered.
    bool answer(RouterAnswer answer);

  private:
    std::vector<Call> calls_;
    RouterWatcher* watcher_ = nullptr;
    std::uint32_t request_ = 0;
    std::uint16_t port_ = 0;
};
