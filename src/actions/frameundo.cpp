/*
 * Applies and reverses the edits of the frame list. A redo or undo first changes the list through
 * editFrames and then reports the touched rows and a mark through framesChanged, so the owner
 * hears of a change only once it is made. Commands hold plain row numbers, so each relies on the
 * list being as its own last redo or undo left it, which the strict order of an undo stack
 * provides.
 */
#include "frameundo.h"

#include <utility>

namespace frameundo {

// Needs at between 0 and the list's size. Several frames in the middle are joined from three
// pieces: x, y put into [a, b, c] at 1 gives [a] + [x, y] + [b, c].
void insertFrames(ActionList &list, int at, const ActionList &frames)
{
    if (at == list.size())
        list += frames; // into an empty list this shares the frames instead of copying them
    else if (frames.size() == 1)
        list.insert(at, frames.first());
    else
        list = list.mid(0, at) + frames + list.mid(at);
}

void removeFrames(ActionList &list, int at, int count)
{
    if (count <= 0)
        return;
    // Relies on at being 0 here. Assigning an empty list lets go of the data without touching
    // other holders of it.
    if (count == list.size()) {
        list = ActionList();
        return;
    }
    // In place only when nothing else holds the data and most of it stays, so that neither
    // a shared list is copied whole nor a long tail's room lingers after it has gone.
    if (list.isDetached() && count < list.size() / 2) {
        // The halving is integer division: of 10 rows up to 4 go in place, while 5 take the
        // rebuild below.
        list.remove(at, count);
        return;
    }
    ActionList rest;
    rest.reserve(list.size() - count);
    // at() only reads, so a shared list is not detached by the copying.
    for (int i = 0; i < at; ++i)
        rest.append(list.at(i));
    for (int i = at + count; i < list.size(); ++i)
        rest.append(list.at(i));
    list = rest;
}

// Pushing a command on a QUndoStack calls redo() at once, so the constructor only stores.
InsertFrames::InsertFrames(FrameListOwner &owner, int at, ActionList frames, Marks marks)
    : FrameCommand(owner, marks), m_at(at), m_frames(std::move(frames))
{
}

void InsertFrames::redo()
{
    m_owner.editFrames([this](ActionList &list) { insertFrames(list, m_at, m_frames); });
    m_owner.framesChanged({FrameChange::Inserted, m_at, m_frames.size()}, m_marks.after);
}

void InsertFrames::undo()
{
    m_owner.editFrames([this](ActionList &list) { removeFrames(list, m_at, m_frames.size()); });
    m_owner.framesChanged({FrameChange::Removed, m_at, m_frames.size()}, m_marks.before);
}

RemoveFrame::RemoveFrame(FrameListOwner &owner, int at, const ActionInfo &frame, Marks marks)
    : FrameCommand(owner, marks), m_at(at), m_frame(frame)
{
}

void RemoveFrame::redo()
{
    m_owner.editFrames([this](ActionList &list) { removeFrames(list, m_at, 1); });
    m_owner.framesChanged({FrameChange::Removed, m_at, 1}, m_marks.after);
}

void RemoveFrame::undo()
{
    // The stored frame is the only source for the row, so it must equal what stood at m_at before
    // the removal.
    m_owner.editFrames([this](ActionList &list) { list.insert(m_at, m_frame); });
    m_owner.framesChanged({FrameChange::Inserted, m_at, 1}, m_marks.before);
}

ReplaceFrame::ReplaceFrame(FrameListOwner &owner, int row, const ActionInfo &before,
                           const ActionInfo &after, Marks marks)
    : FrameCommand(owner, marks), m_row(row), m_before(before), m_after(after)
{
}

void ReplaceFrame::redo()
{
    m_owner.editFrames([this](ActionList &list) { list[m_row] = m_after; });
    m_owner.framesChanged({FrameChange::Rewritten, m_row, 1}, m_marks.after);
}

void ReplaceFrame::undo()
{
    m_owner.editFrames([this](ActionList &list) { list[m_row] = m_before; });
    m_owner.framesChanged({FrameChange::Rewritten, m_row, 1}, m_marks.before);
}

EditDuration::EditDuration(FrameListOwner &owner, int row, qint64 before, qint64 after, Marks marks)
    : FrameCommand(owner, marks), m_row(row), m_before(before), m_after(after)
{
}

// The stack offers only commands with the same id, so the cast holds as long as no other command
// uses kId. The newer edit has already run; only the record changes here.
bool EditDuration::mergeWith(const QUndoCommand *other)
{
    const auto *next = static_cast<const EditDuration *>(other);
    if (next->m_row != m_row)
        return false;
    // m_before stays: 1000 to 1200, then 1200 to 1500, becomes 1000 to 1500.
    m_after = next->m_after;
    m_marks.after = next->m_marks.after;
    setObsolete(m_after == m_before);
    return true;
}

void EditDuration::redo()
{
    set(m_after, m_marks.after);
}

void EditDuration::undo()
{
    set(m_before, m_marks.before);
}

void EditDuration::set(qint64 duration, int mark)
{
    m_owner.editFrames([&](ActionList &list) { list[m_row].duration = duration; });
    m_owner.framesChanged({FrameChange::Rewritten, m_row, 1}, mark);
}

SwapFrames::SwapFrames(FrameListOwner &owner, int first, Marks marks)
    : FrameCommand(owner, marks), m_first(first)
{
}

void SwapFrames::redo()
{
    swap(m_marks.after);
}

void SwapFrames::undo()
{
    swap(m_marks.before);
}

// A swap is its own inverse, so redo and undo share it and differ only in the mark. Row m_first +
// 1 must exist.
void SwapFrames::swap(int mark)
{
    m_owner.editFrames([this](ActionList &list) { std::swap(list[m_first], list[m_first + 1]); });
    m_owner.framesChanged({FrameChange::Rewritten, m_first, 2}, mark);
}

ReplaceList::ReplaceList(FrameListOwner &owner, ActionList before, ActionList after, Marks marks)
    : FrameCommand(owner, marks), m_before(std::move(before)), m_after(std::move(after))
{
}

void ReplaceList::redo()
{
    put(m_after, m_marks.after);
}

void ReplaceList::undo()
{
    put(m_before, m_marks.before);
}

void ReplaceList::put(const ActionList &frames, int mark)
{
    m_owner.editFrames([&](ActionList &list) { list = frames; });
    m_owner.framesChanged({FrameChange::Replaced, 0, frames.size()}, mark);
}

} // namespace frameundo
