#pragma once

#include <QByteArray>

// Cuts the byte stream that the board receives into frames:
//   0x55 0x55, length L (= frame length - 2), command, L - 2 parameter bytes.
// Bytes that cannot start a frame are set aside as garbage one at a time, and a frame
// whose tail has not arrived yet is kept until it does (or until the caller gives up on
// it with dropPartial(), as the board's reception time-out does).
class FrameSplitter
{
public:
    void feed(const QByteArray &bytes);

    // Takes the next complete frame; false when none is complete yet.
    bool next(QByteArray *frame);

    // True while bytes that may begin a frame wait for the rest.
    bool hasPartial() const { return !m_buffer.isEmpty(); }

    // Gives up on the waiting bytes' first byte (it becomes garbage) and resynchronises
    // on whatever follows it.
    void dropPartial();

    // Everything not yet given out, garbage and a frame's beginning alike: the line has
    // gone, and nothing that waits on it will be completed.
    QByteArray takeAll();

    // Garbage set aside since the last call.
    QByteArray takeGarbage();

    // Garbage set aside so far without looking further: after next() has given a frame,
    // the bytes that came before that frame on the line.
    QByteArray takeGarbageBeforeFrame();

private:
    void skipGarbage();

    QByteArray m_buffer;
    QByteArray m_garbage;
};
