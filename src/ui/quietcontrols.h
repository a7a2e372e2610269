#pragma once

// Holds back one-servo moves while the system itself moves the controls. It puts the
// flag back as it found it, so a change made inside another one does not end the outer
// one's quiet early.
class QuietControls
{
public:
    explicit QuietControls(bool &flag)
        : m_flag(flag)
        , m_before(flag)
    {
        m_flag = true;
    }
    ~QuietControls() { m_flag = m_before; }
    QuietControls(const QuietControls &) = delete;
    QuietControls &operator=(const QuietControls &) = delete;

private:
    bool &m_flag;
    bool m_before;
};
