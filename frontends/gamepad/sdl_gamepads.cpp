// SDL2's game controllers as PadEvents, and the pumping that follows the pads plugged in.
#include "frontends/gamepad/sdl_gamepads.h"

#include <SDL.h>

#include <algorithm>

namespace {

// SDL's buttons by the place they sit, as the game names them; SDL's others are Other.
constexpr struct {
    SDL_GameControllerButton sdl;
    PadButton pad;
} ButtonPlaces[] = {
    {SDL_CONTROLLER_BUTTON_A, PadButton::South},
    {SDL_CONTROLLER_BUTTON_B, PadButton::East},
    {SDL_CONTROLLER_BUTTON_X, PadButton::West},
    {SDL_CONTROLLER_BUTTON_Y, PadButton::North},
    {SDL_CONTROLLER_BUTTON_BACK, PadButton::Back},
    {SDL_CONTROLLER_BUTTON_GUIDE, PadButton::Guide},
    {SDL_CONTROLLER_BUTTON_START, PadButton::Start},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, PadButton::DpadUp},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PadButton::DpadDown},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PadButton::DpadLeft},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PadButton::DpadRight},
};

PadButton padButtonOf(std::uint8_t button) {
    for (const auto& place : ButtonPlaces) {
        if (place.sdl == button) {
            return place.pad;
        }
    }
    return PadButton::Other;
}

PadAxis padAxisOf(std::uint8_t axis) {
    switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX:
        return PadAxis::LeftX;
    case SDL_CONTROLLER_AXIS_LEFTY:
        return PadAxis::LeftY;
    default:
        return PadAxis::Other;
    }
}

} // namespace

SdlGamepads::SdlGamepads() {
    // SDL is a guest in the game's process: the program's own signals, window and display stay
    // the program's, and the pads are read whichever window has the focus, as SDL has none.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ready_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!ready_) {
        return;
    }
    // The pads plugged in already are in SDL's queue as added devices; the first pump opens them.
    settlingPumps_ = 1;
}

SdlGamepads::~SdlGamepads() {
    if (!ready_) {
        return;
    }
    for (const OpenPad& pad : open_) {
        SDL_GameControllerClose(static_cast<SDL_GameController*>(pad.controller));
    }
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    SDL_Quit();
}

void SdlGamepads::open(int deviceIndex) {
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (controller == nullptr) {
        return;
    }
    std::int32_t instance = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    auto same = [instance](const OpenPad& pad) { return pad.instance == instance; };
    // SDL reports a pad plugged in before the layer started both in its first scan and as added.
    if (std::any_of(open_.begin(), open_.end(), same)) {
        SDL_GameControllerClose(controller);
        return;
    }
    open_.push_back(OpenPad{instance, controller});
}

void SdlGamepads::close(std::int32_t instance) {
    auto same = [instance](const OpenPad& pad) { return pad.instance == instance; };
    auto found = std::find_if(open_.begin(), open_.end(), same);
    if (found != open_.end()) {
        SDL_GameControllerClose(static_cast<SDL_GameController*>(found->controller));
        open_.erase(found);
    }
}

// SDL lets go of an unplugged pad's buttons and centres its axes before it reports the pad gone;
// by then the pad is no longer attached, and those releases do nothing.
bool SdlGamepads::attached(std::int32_t instance) const {
    for (const OpenPad& pad : open_) {
        if (pad.instance == instance) {
            return SDL_GameControllerGetAttached(static_cast<SDL_GameController*>(pad.controller)) ==
                   SDL_TRUE;
        }
    }
    return false;
}

void SdlGamepads::pump(std::vector<Action>& actions) {
    if (!ready_) {
        return;
    }
    if (settlingPumps_ > 0) {
        --settlingPumps_;
    }
    SDL_Event event;
    while (SDL_PollEvent(&event) == 1) {
        PadEvent pad;
        switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED:
            open(event.cdevice.which);
            continue;
        case SDL_CONTROLLERDEVICEREMOVED:
            close(event.cdevice.which);
            pad.kind = PadEvent::Kind::Removed;
            pad.pad = event.cdevice.which;
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            pad.kind = event.type == SDL_CONTROLLERBUTTONDOWN ? PadEvent::Kind::ButtonDown
                                                              : PadEvent::Kind::ButtonUp;
            pad.pad = event.cbutton.which;
            pad.button = padButtonOf(event.cbutton.button);
            break;
        case SDL_CONTROLLERAXISMOTION:
            pad.kind = PadEvent::Kind::AxisMotion;
            pad.pad = event.caxis.which;
            pad.axis = padAxisOf(event.caxis.axis);
            pad.value = event.caxis.value;
            break;
        default:
            continue;
        }
        if (pad.kind != PadEvent::Kind::Removed && !attached(pad.pad)) {
            continue;
        }
        Action action;
        if (actions_.onEvent(pad, &action)) {
            actions.push_back(action);
        }
    }
}

void SdlGamepads::devicesChanged() {
    settlingPumps_ = SettlingPumps;
}

unsigned SdlGamepads::pumpInterval() const {
    if (!ready_) {
        return 0;
    }
    if (!open_.empty()) {
        return PlayingMilliseconds;
    }
    return settlingPumps_ > 0 ? SettlingMilliseconds : 0;
}
