// The scripted Host answers and records as the Session's tests rely on: dialog answers in order
// and Cancel after them, box texts cut as a dialog's boxes cut them, the actions run inside the
// next dialog or box, and the counts.
#include "tests/fakes/scripted_host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(ScriptedHostTest, DialogsTakeTheAnswersInOrderAndAreCancelledAfterThem) {
    ScriptedHost host;
    host.answerDialog({true, "example.invalid", "4000", nullptr});
    host.answerDialog({true, "ignored", "5000", nullptr});
    host.answerDialog({false, "not", "copied", nullptr});
    char hostText[64] = "before";
    char portText[64] = "before";
    EXPECT_TRUE(host.runClientDialog(hostText, sizeof hostText, portText, sizeof portText));
    EXPECT_STREQ(hostText, "example.invalid");
    EXPECT_STREQ(portText, "4000");
    // The server dialog takes the port alone.
    char serverPort[64] = "before";
    EXPECT_TRUE(host.runServerDialog(serverPort, sizeof serverPort));
    EXPECT_STREQ(serverPort, "5000");
    for (int cancelled = 0; cancelled < 2; ++cancelled) {
        SCOPED_TRACE(cancelled);
        char kept[64] = "kept";
        EXPECT_FALSE(host.runServerDialog(kept, sizeof kept));
        EXPECT_STREQ(kept, "kept");
    }
    EXPECT_EQ(host.clientDialogs(), 1);
    EXPECT_EQ(host.serverDialogs(), 3);
    EXPECT_EQ(host.dialogAnswersLeft(), 0u);
}

TEST(ScriptedHostTest, ATextLongerThanItsBoxIsCutWithoutSplittingACharacter) {
    const struct {
        const char* name;
        std::string text;
        int capacity;
        std::string kept;
    } cases[] = {
        {"fits", "50000", 6, "50000"},
        {"one byte too long", "500001", 6, "50000"},
        // Two double-byte characters (Shift-JIS): the second does not fit whole.
        {"double-byte", "\x82\xa0\x82\xa2", 4, "\x82\xa0"},
        {"room for the terminator alone", "abc", 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHost host;
        host.answerDialog({true, c.text, c.text, nullptr});
        std::vector<char> hostText(static_cast<std::size_t>(c.capacity) + 1, '#');
        std::vector<char> portText(static_cast<std::size_t>(c.capacity) + 1, '#');
        ASSERT_TRUE(host.runClientDialog(hostText.data(), c.capacity, portText.data(), c.capacity));
        EXPECT_EQ(std::string(hostText.data()), c.kept);
        EXPECT_EQ(std::string(portText.data()), c.kept);
        // Nothing is written past the capacity.
        EXPECT_EQ(hostText.back(), '#');
    }
}

TEST(ScriptedHostTest, ActionsRunInsideTheDialogOrBoxTheyWereGivenFor) {
    ScriptedHost host;
    std::vector<std::string> order;
    host.answerDialog({true, "localhost", "50000", [&] {
                           order.push_back("inside the dialog");
                           // A box opened from inside the dialog's loop runs its own action.
                           host.showMessageBox("text", "ERROR");
                       }});
    host.whileNextBoxOpen([&] {
        order.push_back("inside the box, after " + std::to_string(host.boxes().size()) + " box");
    });
    char hostText[16];
    char portText[16];
    host.runClientDialog(hostText, sizeof hostText, portText, sizeof portText);
    order.push_back("after the dialog");
    // The box's action ran once: a later box runs nothing.
    host.showMessageBox("second", "ERROR");
    EXPECT_EQ(order, (std::vector<std::string>{"inside the dialog", "inside the box, after 1 box",
                                               "after the dialog"}));
    EXPECT_EQ(host.boxes(),
              (std::vector<ScriptedHost::Box>{{"ERROR", "text"}, {"ERROR", "second"}}));
}

TEST(ScriptedHostTest, TheRestIsCountedAndRecorded) {
    ScriptedHost host;
    EXPECT_EQ(host.timerPeriod(), 0u);
    EXPECT_FALSE(host.timerRunning());
    host.startTimer(50);
    EXPECT_TRUE(host.timerRunning());
    host.stopTimer();
    EXPECT_FALSE(host.timerRunning());
    host.startTimer(50);
    EXPECT_TRUE(host.timerRunning());
    host.requestRepaint();
    host.requestRepaint();
    host.presentFrame();
    host.showAboutBox();
    host.setTickCount(1234);
    EXPECT_EQ(host.tickCount(), 1234u);
    EXPECT_FALSE(host.quitRequested());
    host.quit();
    EXPECT_EQ(host.timerPeriod(), 50u);
    EXPECT_EQ(host.timersStarted(), 2);
    EXPECT_EQ(host.timersStopped(), 1);
    EXPECT_EQ(host.takeRepaints(), 2);
    EXPECT_EQ(host.takeRepaints(), 0);
    host.requestRepaint();
    EXPECT_EQ(host.takeRepaints(), 1);
    EXPECT_EQ(host.repaints(), 3);
    EXPECT_EQ(host.takeFramesPresented(), 1);
    EXPECT_EQ(host.framesPresented(), 1);
    EXPECT_EQ(host.aboutBoxes(), 1);
    EXPECT_EQ(host.tickCountReads(), 1);
    EXPECT_TRUE(host.quitRequested());
    EXPECT_TRUE(host.boxes().empty());
}

} // namespace
