// A Host for tests and fuzzers: it draws nothing and shows nothing, counts the repaints and frames
// asked for, records the timer (its period and whether it runs), the boxes and the quit, answers
// the settings dialogs from a script (cancelled when none is left) and runs a test's action inside
// a dialog or box, as the events of its nested loop.
#pragma once

#include "seam/host.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class ScriptedHost final : public Host {
  public:
    // One answer of a settings dialog: OK with the texts of its boxes, or Cancel. The server
    // dialog takes port alone. whileOpen runs inside the dialog before it closes.
    struct DialogAnswer {
        bool ok = true;
        std::string host = "localhost";
        std::string port = "50000";
        std::function<void()> whileOpen;
    };
    struct Box {
        std::string caption;
        std::string text;

        bool operator==(const Box&) const = default;
    };

    void startTimer(unsigned milliseconds) override;
    void stopTimer() override;
    void requestRepaint() override { ++repaints_; }
    void presentFrame() override { ++framesPresented_; }
    void showAboutBox() override;
    bool runServerDialog(char* portText, int portCapacity) override;
    bool runClientDialog(char* hostText, int hostCapacity, char* portText,
                         int portCapacity) override;
    void showMessageBox(const char* text, const char* caption) override;
    bool runKeysDialog(KeyBindings& bindings) override;
    void storeSettings(const Settings& settings) override { storedSettings_.push_back(settings); }
    void quit() override { quitRequested_ = true; }
    std::uint32_t tickCount() override;

    // The script: answers of the next dialogs, oldest first; an action run inside the next
    // message box once it is shown (the box is recorded before it runs).
    void answerDialog(DialogAnswer answer) { answers_.push_back(std::move(answer)); }
    void clearDialogAnswers() { answers_.clear(); }
    std::size_t dialogAnswersLeft() const { return answers_.size(); }
    void whileNextBoxOpen(std::function<void()> action) { whileNextBox_ = std::move(action); }
    void setTickCount(std::uint32_t ticks) { tickCount_ = ticks; }
    // What the next keys dialog does with the bindings it is opened with, and whether it closes
    // with them; with none it closes with nothing changed.
    void answerKeysDialog(std::function<bool(KeyBindings&)> answer) {
        keysAnswer_ = std::move(answer);
    }

    // What the game asked for: repaints and frames in all, and since the last take.
    int repaints() const { return repaints_; }
    int framesPresented() const { return framesPresented_; }
    int takeRepaints();
    int takeFramesPresented();
    unsigned timerPeriod() const { return timerPeriod_; }
    int timersStarted() const { return timersStarted_; }
    int timersStopped() const { return timersStopped_; }
    bool timerRunning() const { return timerRunning_; }
    const std::vector<Box>& boxes() const { return boxes_; }
    void clearBoxes() { boxes_.clear(); }
    int aboutBoxes() const { return aboutBoxes_; }
    int serverDialogs() const { return serverDialogs_; }
    int clientDialogs() const { return clientDialogs_; }
    // The texts the last settings dialog was opened with: the port alone for the server's.
    const std::string& dialogHostShown() const { return dialogHostShown_; }
    const std::string& dialogPortShown() const { return dialogPortShown_; }
    int keysDialogs() const { return keysDialogs_; }
    // Every settings value handed over to be kept, oldest first.
    const std::vector<Settings>& storedSettings() const { return storedSettings_; }
    int tickCountReads() const { return tickCountReads_; }
    bool quitRequested() const { return quitRequested_; }

  private:
    // The next answer, run inside the dialog; a Cancel when none is left.
    DialogAnswer takeAnswer();

    std::deque<DialogAnswer> answers_;
    std::function<void()> whileNextBox_;
    std::vector<Box> boxes_;
    std::function<bool(KeyBindings&)> keysAnswer_;
    std::vector<Settings> storedSettings_;
    std::string dialogHostShown_;
    std::string dialogPortShown_;
    int keysDialogs_ = 0;
    std::uint32_t tickCount_ = 1;
    unsigned timerPeriod_ = 0;
    int timersStarted_ = 0;
    int timersStopped_ = 0;
    bool timerRunning_ = false;
    int repaints_ = 0;
    int repaintsTaken_ = 0;
    int framesPresented_ = 0;
    int framesTaken_ = 0;
    int aboutBoxes_ = 0;
    int serverDialogs_ = 0;
    int clientDialogs_ = 0;
    int tickCountReads_ = 0;
    bool quitRequested_ = false;
};
