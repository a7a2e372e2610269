#pragma once

#include "actioninfo.h"

#include <QUndoCommand>

#include <functional>

// Undo and redo of the frame list: one command per edit the user makes. A command keeps
// only what it needs to go both ways (the frames it put in or took out, the one value it
// changed); a list that replaced another is kept as the same shared data the window
// holds, so opening a long file and undoing it costs no copy of either list.

// Which rows of the frame list an edit touched, so the table can follow without being
// rebuilt.
struct FrameChange {
    enum Kind {
        Rewritten, // rows first .. first + count - 1 hold other values
        Inserted,  // count rows were put in at first
        Removed,   // count rows were taken out at first
        Replaced,  // the whole list is another one
    };
    Kind kind = Replaced;
    int first = 0;
    int count = 0;

    bool operator==(const FrameChange &o) const
    {
        return kind == o.kind && first == o.first && count == o.count;
    }
};

// The owner of the frame list and of the table that shows it.
class FrameListOwner
{
public:
    // A mark that leaves the marker and the selection where they are.
    static constexpr int kKeepMark = -2;

    virtual ~FrameListOwner() = default;
    // Changes the frame list, under whatever guard the owner keeps for it.
    virtual void editFrames(const std::function<void(ActionList &)> &edit) = 0;
    // The list has changed as `change` says: the table, the numbers and the total follow,
    // and the marker goes to `mark` (-1: no row; kKeepMark: where it is).
    virtual void framesChanged(const FrameChange &change, int mark) = 0;
};

namespace frameundo {

// The rows the marker shows before the edit (after an undo) and after it (on redo).
struct Marks {
    int before = -1;
    int after = FrameListOwner::kKeepMark;
};

class FrameCommand : public QUndoCommand
{
protected:
    FrameCommand(FrameListOwner &owner, Marks marks) : m_owner(owner), m_marks(marks) {}

    FrameListOwner &m_owner;
    Marks m_marks;
};

// Frames put in at one place: a frame added, inserted or read back, or a file appended.
class InsertFrames final : public FrameCommand
{
public:
    InsertFrames(FrameListOwner &owner, int at, ActionList frames, Marks marks);
    void redo() override;
    void undo() override;

private:
    int m_at;
    ActionList m_frames;
};

// One frame taken out.
class RemoveFrame final : public FrameCommand
{
public:
    RemoveFrame(FrameListOwner &owner, int at, const ActionInfo &frame, Marks marks);
    void redo() override;
    void undo() override;

private:
    int m_at;
    ActionInfo m_frame;
};

// One frame given new values: an update from the time entry and the sliders.
class ReplaceFrame final : public FrameCommand
{
public:
    ReplaceFrame(FrameListOwner &owner, int row, const ActionInfo &before, const ActionInfo &after,
                 Marks marks);
    void redo() override;
    void undo() override;

private:
    int m_row;
    ActionInfo m_before;
    ActionInfo m_after;
};

// A duration typed into the table. Edits of the same cell in a row fold into one step,
// and one that brings the cell back to where it started leaves no step at all.
class EditDuration final : public FrameCommand
{
public:
    EditDuration(FrameListOwner &owner, int row, qint64 before, qint64 after, Marks marks);
    int id() const override { return kId; }
    bool mergeWith(const QUndoCommand *other) override;
    void redo() override;
    void undo() override;

private:
    static constexpr int kId = 1;
    void set(qint64 duration, int mark);

    int m_row;
    qint64 m_before;
    qint64 m_after;
};

// Two neighbouring frames trade places: a frame moved up or down.
class SwapFrames final : public FrameCommand
{
public:
    // Swaps frames `first` and `first + 1`.
    SwapFrames(FrameListOwner &owner, int first, Marks marks);
    void redo() override;
    void undo() override;

private:
    void swap(int mark);

    int m_first;
};

// The whole list replaced by another: a file opened, or every frame deleted.
class ReplaceList final : public FrameCommand
{
public:
    ReplaceList(FrameListOwner &owner, ActionList before, ActionList after, Marks marks);
    void redo() override;
    void undo() override;

private:
    void put(const ActionList &frames, int mark);

    ActionList m_before;
    ActionList m_after;
};

// The list edits the commands make, apart so they can be checked on a bare list. Taking
// rows out of a list whose data a command still shares builds the rest anew rather than
// copying the whole list first.
void insertFrames(ActionList &list, int at, const ActionList &frames);
void removeFrames(ActionList &list, int at, int count);

} // namespace frameundo
