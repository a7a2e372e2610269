#pragma once

// A game pad of SDL's own making, plugged in inside the test's own process: no device
// behind it, so it works offscreen, on a virtual display and under Wine alike. SDL's
// joystick layer must be running (a Gamepad, or the window that owns one, started it).
#include <QtGlobal>

// The test has a main of its own; SDL's would take its place on Windows.
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <algorithm>
#include <cmath>

class VirtualPad
{
public:
    // With the layout of a common game controller.
    explicit VirtualPad(const char *name)
    {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = name;
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        if (index < 0)
            qFatal("no virtual pad: %s", SDL_GetError());
        id = SDL_JoystickGetDeviceInstanceID(index);
        m_joystick = SDL_JoystickOpen(index);
        if (!m_joystick)
            qFatal("virtual pad not opened: %s", SDL_GetError());
    }
    ~VirtualPad()
    {
        unplug();
    }
    VirtualPad(const VirtualPad &) = delete;
    VirtualPad &operator=(const VirtualPad &) = delete;

    // Each change becomes SDL's event at once, as a real pad's report would: a press and a
    // release made between two reads of the pad unit are two events, not no change at all.
    void axis(SDL_GameControllerAxis axis, Sint16 value)
    {
        SDL_JoystickSetVirtualAxis(m_joystick, axis, value);
        SDL_JoystickUpdate();
    }
    // A stick's axis from -1 to 1 with right and up positive, or a trigger from 0 to 1, as
    // the jog reads them. SDL counts a stick's down as positive, and a virtual pad's
    // trigger over the whole range of the axis, at rest at its lowest.
    void deflect(SDL_GameControllerAxis which, double deflection)
    {
        double raw = deflection * 32767.0;
        if (which == SDL_CONTROLLER_AXIS_LEFTY || which == SDL_CONTROLLER_AXIS_RIGHTY)
            raw = -raw;
        else if (which == SDL_CONTROLLER_AXIS_TRIGGERLEFT || which == SDL_CONTROLLER_AXIS_TRIGGERRIGHT)
            raw = deflection * 65535.0 - 32768.0;
        axis(which, Sint16(std::lround(std::clamp(raw, -32768.0, 32767.0))));
    }
    void button(SDL_GameControllerButton button, bool down)
    {
        SDL_JoystickSetVirtualButton(m_joystick, button, down ? SDL_PRESSED : SDL_RELEASED);
        SDL_JoystickUpdate();
    }
    // A press and its release.
    void click(SDL_GameControllerButton which)
    {
        button(which, true);
        button(which, false);
    }
    void unplug()
    {
        if (!m_joystick)
            return;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id)
                SDL_JoystickDetachVirtual(i);
        SDL_JoystickClose(m_joystick);
        m_joystick = nullptr;
    }

    int id = -1;

private:
    SDL_Joystick *m_joystick = nullptr;
};
