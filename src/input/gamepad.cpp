#include "gamepad.h"

#include "diag.h"

#include <SDL.h>

#include <algorithm>
#include <optional>

namespace {

SDL_GameControllerAxis sdlAxis(PadAxis axis)
{
    switch (axis) {
    case PadAxis::LeftX: return SDL_CONTROLLER_AXIS_LEFTX;
    case PadAxis::LeftY: return SDL_CONTROLLER_AXIS_LEFTY;
    case PadAxis::RightX: return SDL_CONTROLLER_AXIS_RIGHTX;
    case PadAxis::RightY: return SDL_CONTROLLER_AXIS_RIGHTY;
    case PadAxis::LeftTrigger: return SDL_CONTROLLER_AXIS_TRIGGERLEFT;
    case PadAxis::RightTrigger: return SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    }
    return SDL_CONTROLLER_AXIS_INVALID;
}

std::optional<PadAxis> padAxis(int sdl)
{
    for (PadAxis axis : kPadAxes)
        if (sdlAxis(axis) == sdl)
            return axis;
    return std::nullopt;
}

std::optional<PadButton> padButton(int sdl)
{
    switch (sdl) {
    case SDL_CONTROLLER_BUTTON_A: return PadButton::A;
    case SDL_CONTROLLER_BUTTON_B: return PadButton::B;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return PadButton::LeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return PadButton::RightShoulder;
    case SDL_CONTROLLER_BUTTON_START: return PadButton::Start;
    default: return std::nullopt;
    }
}

// SDL counts a stick's axes from -32768 to 32767 with down positive, a trigger from 0.
double deflection(PadAxis axis, Sint16 raw)
{
    const double value = std::clamp(raw / 32767.0, -1.0, 1.0);
    const bool vertical = axis == PadAxis::LeftY || axis == PadAxis::RightY;
    return vertical ? -value : value;
}

} // namespace

Gamepad::Gamepad(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<PadAxis>("PadAxis");
    qRegisterMetaType<PadButton>("PadButton");
    qRegisterMetaType<PadDeflections>("PadDeflections");

    // The program's own handling of Ctrl+C and termination stays as it is. The window,
    // not SDL, decides whether a pad may jog (SDL has no window to know the focus by).
    // Device notices are watched on a thread of SDL's own where the system has them, so
    // the window's event loop is not asked to carry them.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_SetHint(SDL_HINT_JOYSTICK_THREAD, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        diag::line(QStringLiteral("gamepad: no game pads: %1").arg(QString::fromUtf8(SDL_GetError())));
        return;
    }
    m_available = true;
    connect(&m_poll, &QTimer::timeout, this, &Gamepad::poll);
    m_poll.start(kPollMs);
}

Gamepad::~Gamepad()
{
    if (!m_available)
        return;
    m_poll.stop();
    for (SDL_GameController *controller : qAsConst(m_pads))
        SDL_GameControllerClose(controller);
    m_pads.clear();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0)
        SDL_Quit();
}

void Gamepad::poll()
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED:
            open(event.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            close(event.cdevice.which);
            break;
        // Until a pad is announced its state is read whole at the announcement.
        case SDL_CONTROLLERAXISMOTION:
            if (announced(event.caxis.which))
                if (const std::optional<PadAxis> axis = padAxis(event.caxis.axis))
                    emit deflectionChanged(event.caxis.which, *axis,
                                           deflection(*axis, event.caxis.value));
            break;
        case SDL_CONTROLLERBUTTONDOWN:
            if (announced(event.cbutton.which))
                if (const std::optional<PadButton> button = padButton(event.cbutton.button))
                    emit buttonPressed(event.cbutton.which, *button);
            break;
        default:
            break;
        }
    }
    announceSettled();
}

QList<int> Gamepad::pads() const
{
    QList<int> announcedPads;
    for (auto it = m_pads.cbegin(); it != m_pads.cend(); ++it)
        if (announced(it.key()))
            announcedPads << it.key();
    return announcedPads;
}

void Gamepad::open(int deviceIndex)
{
    SDL_GameController *controller = SDL_GameControllerOpen(deviceIndex);
    if (!controller) {
        diag::line(QStringLiteral("gamepad: cannot open pad %1: %2")
                       .arg(deviceIndex)
                       .arg(QString::fromUtf8(SDL_GetError())));
        return;
    }
    const int pad = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    if (m_pads.contains(pad)) {
        // Added twice (at start SDL may): the pad is open already.
        SDL_GameControllerClose(controller);
        return;
    }
    const char *name = SDL_GameControllerName(controller);
    m_pads.insert(pad, controller);
    m_names.insert(pad, QString::fromUtf8(name ? name : ""));
    m_settling[pad].start();
}

void Gamepad::announceSettled()
{
    QList<int> settled;
    for (auto it = m_settling.cbegin(); it != m_settling.cend(); ++it)
        if (it->hasExpired(m_settleMs))
            settled << it.key();
    for (int pad : qAsConst(settled)) {
        m_settling.remove(pad);
        // Where each stick stands now, all of them with the arrival: a stick at rest may
        // send nothing until it is pushed, and one pushed as the pad arrives must be seen
        // as pushed.
        SDL_GameController *controller = m_pads.value(pad);
        PadDeflections at{};
        for (PadAxis axis : kPadAxes)
            at[static_cast<int>(axis)] =
                deflection(axis, SDL_GameControllerGetAxis(controller, sdlAxis(axis)));
        emit padArrived(pad, m_names.value(pad), at);
    }
}

void Gamepad::close(int pad)
{
    SDL_GameController *controller = m_pads.take(pad);
    if (!controller)
        return;
    SDL_GameControllerClose(controller);
    const QString name = m_names.take(pad);
    // A pad pulled out before it was announced comes and goes unnoticed.
    if (m_settling.remove(pad) == 0)
        emit padLeft(pad, name);
}
