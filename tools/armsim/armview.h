#pragma once

#include "armpose.h"

#include <QWidget>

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
