// The scripted Host: dialogs answered from its queue, boxes recorded, the rest counted.
#include "tests/fakes/scripted_host.h"

#include "seam/shift_jis.h"

#include <cstring>
#include <utility>

namespace {

// Copies what fits of the text, as a dialog's box gives at most capacity - 1 bytes without
// cutting a double-byte character.
void copyBoxText(const std::string& text, char* target, int capacity) {
    // With no capacity there is no room even for the terminator, and capacity - 1 would turn into
    // a huge size_t.
    if (capacity <= 0) {
        return;
    }
    // One byte is kept for the terminator: at capacity 4, two double-byte characters have 3 bytes
    // to fit in, so count is 2 and the second is dropped whole.
    std::size_t count = fittingShiftJisBytes(text.c_str(), static_cast<std::size_t>(capacity - 1));
    std::memcpy(target, text.data(), count);
    target[count] = '\0';
}

// What a box shows of the text it is opened with: up to its terminator, within its capacity.
std::string shownText(const char* text, int capacity) {
    return std::string(text, strnlen(text, capacity > 0 ? static_cast<std::size_t>(capacity) : 0));
}

} // namespace

void ScriptedHost::startTimer(unsigned milliseconds) {
    timerPeriod_ = milliseconds;
    ++timersStarted_;
    timerRunning_ = true;
}

void ScriptedHost::stopTimer() {
    ++timersStopped_;
    timerRunning_ = false;
}

void ScriptedHost::showAboutBox() {
    ++aboutBoxes_;
}

ScriptedHost::DialogAnswer ScriptedHost::takeAnswer() {
    if (answers_.empty()) {
        // A DialogAnswer starts as OK, so a Cancel has to clear ok itself.
        DialogAnswer cancel;
        cancel.ok = false;
        return cancel;
    }
    // The answer leaves the queue before its action runs, so a dialog opened by whileOpen takes
    // the next answer, and the action may queue more.
    DialogAnswer answer = std::move(answers_.front());
    answers_.pop_front();
    if (answer.whileOpen) {
        answer.whileOpen();
    }
    return answer;
}

bool ScriptedHost::runServerDialog(char* portText, int portCapacity) {
    ++serverDialogs_;
    // Clears the host text an earlier client dialog may have left.
    dialogHostShown_.clear();
    dialogPortShown_ = shownText(portText, portCapacity);
    DialogAnswer answer = takeAnswer();
    if (answer.ok) {
        copyBoxText(answer.port, portText, portCapacity);
    }
    return answer.ok;
}

bool ScriptedHost::runClientDialog(char* hostText, int hostCapacity, char* portText,
                                   int portCapacity) {
    ++clientDialogs_;
    // Both texts are taken before the answer overwrites the buffers; a Cancel leaves the buffers
    // as they were.
    dialogHostShown_ = shownText(hostText, hostCapacity);
    dialogPortShown_ = shownText(portText, portCapacity);
    DialogAnswer answer = takeAnswer();
    if (answer.ok) {
        copyBoxText(answer.host, hostText, hostCapacity);
        copyBoxText(answer.port, portText, portCapacity);
    }
    return answer.ok;
}

void ScriptedHost::showMessageBox(const char* text, const char* caption) {
    boxes_.push_back({caption != nullptr ? caption : "", text != nullptr ? text : ""});
    std::function<void()> action;
    // The swap empties whileNextBox_ before the call, so a box opened by the action does not run
    // it again, and the action can set one for the box after.
    action.swap(whileNextBox_);
    if (action) {
        action();
    }
}

bool ScriptedHost::runKeysDialog(KeyBindings& bindings) {
    ++keysDialogs_;
    std::function<bool(KeyBindings&)> answer;
    // Taken out first, so each answer serves one dialog.
    answer.swap(keysAnswer_);
    return answer ? answer(bindings) : false;
}

std::uint32_t ScriptedHost::tickCount() {
    ++tickCountReads_;
    return tickCount_;
}

int ScriptedHost::takeRepaints() {
    // The exchange marks all repaints as taken and yields the earlier mark: with 3 repaints and 2
    // taken, it returns 1.
    return repaints_ - std::exchange(repaintsTaken_, repaints_);
}

int ScriptedHost::takeFramesPresented() {
    return framesPresented_ - std::exchange(framesTaken_, framesPresented_);
}
