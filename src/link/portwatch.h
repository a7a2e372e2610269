#pragma once

#include "portlist.h"

#include <QString>

#include <chrono>
#include <optional>

// Waits for a port that was lost to come back. A USB serial board that resets (its servos
// drew too much current) leaves the system's list of ports and returns a moment later,
// sometimes under another name (ttyUSB0 comes back as ttyUSB1): where the system gives
// the board's serial number, the board is known by it, else by the port's name.
//
// The lost port counts as back once a listing has gone without it and it is listed again.
// A device that failed while its name stayed listed (or went and came back between two
// listings) is taken back once it has been listed for a second after the loss, so that
// a failing device is not reopened at once. Once back, a port the system has not yet
// opened up to its users (its permissions come a moment after it appears) is tried again
// at each listing for about three seconds. A port that stays away is given up after ten
// minutes: a board plugged in hours later, with nobody at the desk, must not be reset.
//
// Pure logic: the caller lists the ports, opens them and keeps the time.
class PortWatch
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kOpenRetry{3000};
    static constexpr std::chrono::milliseconds kStillListed{1000};
    static constexpr std::chrono::milliseconds kGiveUpAfter{10 * 60 * 1000};

    // `giveUpAfter`: how long a lost port is waited for (tests shorten it).
    explicit PortWatch(std::chrono::milliseconds giveUpAfter = kGiveUpAfter)
        : m_giveUpAfter(giveUpAfter)
    {
    }
    void setGiveUpAfter(std::chrono::milliseconds giveUpAfter) { m_giveUpAfter = giveUpAfter; }

    // Watches for `lost`, lost at `now`; a watch already under way is replaced.
    // `seenGone`: a listing without the port has already been seen (the loss was noticed
    // that way).
    void watch(const PortEntry &lost, Clock::time_point now, bool seenGone = false);
    void stop();
    bool watching() const { return m_lost.has_value(); }
    // The port waited for (empty when none is).
    PortEntry lostPort() const { return m_lost.value_or(PortEntry{}); }

    // Whether the port has been waited for as long as it is worth at `now`.
    bool givenUp(Clock::time_point now) const;

    // The ports listed at `now`: the one to open, when the lost port is back.
    std::optional<PortEntry> seen(const PortEntries &present, Clock::time_point now);

    // Opening the port that came back failed at `now`: true while it is worth trying at
    // the next listing, false once the watch has given up (it is then stopped).
    bool openFailed(Clock::time_point now);

private:
    std::optional<PortEntry> find(const PortEntries &present) const;

    std::chrono::milliseconds m_giveUpAfter;
    std::optional<PortEntry> m_lost;
    bool m_goneSeen = false;
    Clock::time_point m_lostAt;
    std::optional<Clock::time_point> m_firstFailure;
};
