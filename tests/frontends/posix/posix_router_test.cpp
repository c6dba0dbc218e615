// The Router on POSIX with a scripted work in place of the libraries: the commands reach the
// thread in order, answers come back through the descriptor and reach the watcher from
// deliverNext alone, an answer to a request given up is never delivered, and the router stops its
// thread only after what was asked before.
#include "frontends/posix/posix_router.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <mutex>
#include <vector>

namespace {

using Kind = RouterCommand::Kind;

struct Seen {
    Kind kind;
    std::uint32_t request;
    std::uint16_t port;

    bool operator==(const Seen&) const = default;
};

std::mutex seenLock;
std::vector<Seen> seen;

std::vector<Seen> seenSoFar() {
    std::lock_guard<std::mutex> hold(seenLock);
    return seen;
}

// Records each command and answers a Map at once, mapped on the port plus one.
void scriptedWork(RouterChannel& channel, const RouterTimes&) {
    for (;;) {
        RouterCommand command = channel.waitForCommand(10000);
        {
            std::lock_guard<std::mutex> hold(seenLock);
            seen.push_back(Seen{command.kind, command.request, command.port});
        }
        if (command.kind == Kind::Map) {
            RouterAnswer answer;
            answer.request = command.request;
            answer.outcome = RouterOutcome::Mapped;
            answer.way = RouterWay::NatPmp;
            answer.port = command.port;
            answer.externalPort = static_cast<std::uint16_t>(command.port + 1);
            channel.answer(answer);
        } else if (command.kind == Kind::Stop) {
            return;
        }
    }
}

struct Watcher final : RouterWatcher {
    void onRouterAnswer(const RouterAnswer& answer) override { answers.push_back(answer); }
    std::vector<RouterAnswer> answers;
};

bool readable(int descriptor, int timeoutMs) {
    pollfd watch{descriptor, POLLIN, 0};
    return poll(&watch, 1, timeoutMs) == 1;
}

// Waits until the thread has seen count commands (bounded).
bool waitForCommands(std::size_t count) {
    for (int i = 0; i < 1000 && seenSoFar().size() < count; ++i) {
        poll(nullptr, 0, 5);
    }
    return seenSoFar().size() >= count;
}

class PosixRouterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::lock_guard<std::mutex> hold(seenLock);
        seen.clear();
    }
    Watcher watcher;
};

TEST_F(PosixRouterTest, AnAnswerReachesTheWatcherFromTheLoopAlone) {
    PosixRouter router(scriptedWork);
    ASSERT_GE(router.descriptor(), 0);
    const std::uint32_t request = router.requestMapping(50000, &watcher);
    EXPECT_NE(request, 0u);
    ASSERT_TRUE(readable(router.descriptor(), 10000));
    EXPECT_TRUE(watcher.answers.empty()) << "nothing is delivered from the thread";
    ASSERT_TRUE(router.deliverNext());
    ASSERT_EQ(watcher.answers.size(), 1u);
    EXPECT_EQ(watcher.answers[0].request, request);
    EXPECT_EQ(watcher.answers[0].externalPort, 50001);
    EXPECT_FALSE(router.deliverNext());
    EXPECT_FALSE(readable(router.descriptor(), 0)) << "the descriptor was drained";
}

TEST_F(PosixRouterTest, AnswersToRequestsGivenUpAreNeverDelivered) {
    const struct {
        const char* name;
        bool secondRequest; // else the mapping is removed
    } cases[] = {{"removed", false}, {"asked again", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        watcher.answers.clear();
        PosixRouter router(scriptedWork);
        const std::uint32_t first = router.requestMapping(50000, &watcher);
        std::uint32_t second = 0;
        if (c.secondRequest) {
            second = router.requestMapping(50010, &watcher);
        } else {
            router.removeMapping();
        }
        ASSERT_TRUE(waitForCommands(2));
        std::vector<Seen> expected{{Kind::Map, first, 50000}};
        expected.push_back(c.secondRequest ? Seen{Kind::Map, second, 50010}
                                           : Seen{Kind::Unmap, 0, 0});
        EXPECT_EQ(seenSoFar(), expected);
        for (int i = 0; i < 100 && readable(router.descriptor(), 100); ++i) {
            router.deliverNext();
            if (!c.secondRequest || !watcher.answers.empty()) {
                break;
            }
        }
        EXPECT_FALSE(router.deliverNext());
        if (c.secondRequest) {
            ASSERT_EQ(watcher.answers.size(), 1u);
            EXPECT_EQ(watcher.answers[0].request, second);
        } else {
            EXPECT_TRUE(watcher.answers.empty());
        }
    }
}

TEST_F(PosixRouterTest, TheThreadStopsAfterWhatWasAskedBefore) {
    std::uint32_t request = 0;
    {
        PosixRouter router(scriptedWork);
        request = router.requestMapping(50000, &watcher);
        router.removeMapping();
        router.removeMapping(); // nothing held: nothing sent
    }
    EXPECT_EQ(
        seenSoFar(),
        (std::vector<Seen>{{Kind::Map, request, 50000}, {Kind::Unmap, 0, 0}, {Kind::Stop, 0, 0}}));
    // A router never asked starts no thread.
    { PosixRouter idle(scriptedWork); }
    EXPECT_EQ(seenSoFar().size(), 3u);
}

} // namespace
