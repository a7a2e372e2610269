#pragma once

#include "armpose.h"

#include <QWidget>

#include <QPointF>
#include <QRectF>

// Where the drawing puts things, in the arm's millimetres, apart from the painting.
namespace armsketch {

// The side view's extent (x away from the base axis, y up from the table): the arm's full
// reach to either side and above, with room for the links' width.
QRectF sideViewWorld();

// The jaws seen from above: the point between their ends, and the way from the palm to
// that point, foreshortened by how steeply the hand points (nothing left of it when the
// hand stands upright or hangs straight down).
struct JawsFromAbove {
    QPointF tip;
    QPointF along; // length 1 with the hand level, 0 with it upright
};
JawsFromAbove jawsFromAbove(const armpose::Pose &pose);

} // namespace armsketch

// A drawing of the simulated arm in one pose: the side view (shoulder, elbow, wrist pitch
// and the gripper) and the view from above (the base turn), with the joint angles and the
// gripper point written underneath.
class ArmView : public QWidget
{
    Q_OBJECT
public:
    explicit ArmView(QWidget *parent = nullptr);

    void setPose(const armpose::Pose &pose);
    const armpose::Pose &pose() const { return m_pose; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    armpose::Pose m_pose;
};
