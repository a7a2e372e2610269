#include "armview.h"

#include <QPainter>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace {

using namespace armpose;

constexpr double kPi = 3.14159265358979323846;
constexpr double kReach = kUpperArm + kForearm + kHand;
constexpr double kLinkWidth = 16;  // mm, as drawn
constexpr double kJointRadius = 9; // mm
constexpr double kJawLength = 38;  // mm, from the palm to the jaws' ends
constexpr double kJawWidth = 5;    // mm
constexpr double kBaseRadius = 45; // mm, the base's turntable seen from above

const QColor kPanel(250, 250, 250);
const QColor kFrame(200, 200, 200);
const QColor kTable(150, 150, 150);
const QColor kBody(90, 90, 90);
const QColor kUpperLink(255, 165, 0);
const QColor kLowerLink(244, 140, 20);
const QColor kHandColour(120, 120, 120);
const QColor kJoint(60, 60, 60);

double radians(double degrees)
{
    return degrees * kPi / 180;
}

// A unit vector `angle` degrees from upright (side view) or from forward (top view),
// positive toward +x.
QPointF direction(double angle)
{
    return {std::sin(radians(angle)), std::cos(radians(angle))};
}

QPointF normalOf(const QPointF &d)
{
    return {d.y(), -d.x()};
}

// Millimetres in `world` (y up) onto `panel`, the same scale both ways, centred.
QTransform fit(const QRectF &world, const QRectF &panel)
{
    const double scale = std::min(panel.width() / world.width(), panel.height() / world.height());
    const QPointF centre = panel.center();
    QTransform t;
    t.translate(centre.x(), centre.y());
    t.scale(scale, -scale);
    t.translate(-world.center().x(), -world.center().y());
    return t;
}

void drawLink(QPainter &p, const QPointF &from, const QPointF &to, const QColor &colour)
{
    p.setPen(QPen(colour, kLinkWidth, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(from, to);
}

void drawJoint(QPainter &p, const QPointF &at)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kJoint);
    p.drawEllipse(at, kJointRadius, kJointRadius);
    p.setBrush(Qt::white);
    p.drawEllipse(at, kJointRadius / 3, kJointRadius / 3);
}

// Two jaws either side of the hand's axis, `gap` apart, their ends at the gripper point;
// `along` is the hand's direction, shortened by as much as the view foreshortens it, and
// `across` the unit vector across it. Jaws seen end-on are not drawn.
void drawJaws(QPainter &p, const QPointF &tip, const QPointF &along, const QPointF &across, double gap)
{
    if (std::hypot(along.x(), along.y()) * kJawLength < kJawWidth)
        return;
    const QPointF palm = tip - along * kJawLength;
    const double half = std::max(gap, kJawWidth) / 2;
    p.setPen(QPen(kHandColour, kJawWidth, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(palm - across * (half + kJawWidth), palm + across * (half + kJawWidth));
    for (const double side : {-1.0, 1.0}) {
        const QPointF base = palm + across * (side * half);
        p.drawLine(base, base + along * kJawLength);
    }
}

void drawPanel(QPainter &p, const QRectF &panel, const QString &title)
{
    p.setPen(kFrame);
    p.setBrush(kPanel);
    p.drawRoundedRect(panel, 6, 6);
    p.setPen(kBody);
    p.drawText(panel.adjusted(8, 4, -8, -4), Qt::AlignLeft | Qt::AlignTop, title);
}

void drawSideView(QPainter &p, const QRectF &panel, const Pose &pose)
{
    drawPanel(p, panel, ArmView::tr("Side"));
    const QRectF world = armsketch::sideViewWorld();
    p.save();
    // A pose below the table is cut at the panel's edge rather than drawn over its neighbour.
    p.setClipRect(panel.adjusted(1, 1, -1, -1));
    p.setTransform(fit(world, panel.adjusted(10, 22, -10, -10)), true);

    p.setPen(QPen(kTable, 3));
    p.drawLine(QPointF(world.left(), 0), QPointF(world.right(), 0));
    p.setPen(Qt::NoPen);
    p.setBrush(kBody);
    p.drawRoundedRect(QRectF(-40, 0, 80, kShoulderHeight - 8), 6, 6);

    drawLink(p, pose.shoulderAt, pose.elbowAt, kUpperLink);
    drawLink(p, pose.elbowAt, pose.wristAt, kLowerLink);
    const QPointF along = direction(pose.handPitch);
    drawLink(p, pose.wristAt, pose.tipAt - along * kJawLength, kHandColour);
    // Jaws that open across the arm's plane show edge-on from the side.
    drawJaws(p, pose.tipAt, along, normalOf(along),
             pose.opening * kJawGap * std::abs(std::cos(radians(pose.rotation))));
    for (const QPointF &joint : {pose.shoulderAt, pose.elbowAt, pose.wristAt})
        drawJoint(p, joint);
    p.restore();
}

void drawTopView(QPainter &p, const QRectF &panel, const Pose &pose)
{
    drawPanel(p, panel, ArmView::tr("From above"));
    const QRectF world(-kReach - 40, -kReach - 10, 2 * kReach + 80, 2 * kReach + 40);
    p.save();
    p.setClipRect(panel.adjusted(1, 1, -1, -1));
    p.setTransform(fit(world, panel.adjusted(10, 22, -10, -10)), true);

    p.setPen(QPen(kFrame, 2, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(), kReach, kReach);
    p.setPen(Qt::NoPen);
    p.setBrush(kBody);
    p.drawEllipse(QPointF(), kBaseRadius, kBaseRadius);

    // The base turns left for +: seen from above with forward up, that is toward -x. A
    // mark on the base's rim shows its turn even while the arm stands upright.
    const QPointF heading = direction(-pose.base);
    const QPointF across = normalOf(heading);
    p.setBrush(kUpperLink);
    const QPointF mark[] = {heading * (kBaseRadius + 16), heading * (kBaseRadius - 4) + across * 10,
                            heading * (kBaseRadius - 4) - across * 10};
    p.drawPolygon(mark, 3);
    // Where the axes of the jog frames point.
    const QPointF yLabel = p.transform().map(QPointF(0, kReach + 8));
    const QPointF xLabel = p.transform().map(QPointF(kReach + 8, 0));
    const auto above = [&](const QPointF &sidePoint) { return heading * sidePoint.x(); };
    drawLink(p, above(pose.shoulderAt), above(pose.elbowAt), kUpperLink);
    drawLink(p, above(pose.elbowAt), above(pose.wristAt), kLowerLink);
    drawLink(p, above(pose.wristAt), above(pose.tipAt), kHandColour);
    const armsketch::JawsFromAbove jaws = armsketch::jawsFromAbove(pose);
    drawJaws(p, jaws.tip, jaws.along, across,
             pose.opening * kJawGap * std::abs(std::sin(radians(pose.rotation))));
    drawJoint(p, QPointF());
    p.restore();

    p.setPen(kTable);
    const QFontMetricsF metrics(p.font());
    p.drawText(yLabel - QPointF(metrics.horizontalAdvance(QStringLiteral("Y+")) / 2, metrics.descent()),
               QStringLiteral("Y+"));
    p.drawText(xLabel + QPointF(0, metrics.ascent() / 2 - metrics.descent()), QStringLiteral("X+"));
}

} // namespace

QRectF armsketch::sideViewWorld()
{
    const double margin = kLinkWidth + 10;
    return QRectF(-kReach - margin, -30, 2 * (kReach + margin), kShoulderHeight + kReach + margin + 30);
}

armsketch::JawsFromAbove armsketch::jawsFromAbove(const Pose &pose)
{
    const QPointF heading = direction(-pose.base);
    // The hand's level part points along the heading when it leans forward and against it
    // when it reaches back over the top.
    return {heading * pose.tipAt.x(), heading * std::sin(radians(pose.handPitch))};
}

ArmView::ArmView(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(480, 260);
}

void ArmView::setPose(const Pose &pose)
{
    m_pose = pose;
    update();
}

QSize ArmView::sizeHint() const
{
    return {760, 420};
}

void ArmView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), Qt::white);

    const int lineHeight = fontMetrics().height();
    const QRectF all = QRectF(rect()).adjusted(6, 6, -6, -6);
    const QRectF drawing = all.adjusted(0, 0, 0, -(2 * lineHeight + 10));
    const double split = drawing.width() * 0.56;
    drawSideView(p, QRectF(drawing.left(), drawing.top(), split - 4, drawing.height()), m_pose);
    drawTopView(p, QRectF(drawing.left() + split + 4, drawing.top(), drawing.width() - split - 4, drawing.height()),
                m_pose);

    const Pose &q = m_pose;
    const QString angles = tr("Base %1°   Shoulder %2°   Elbow %3°   Wrist %4°   Rotation %5°   Gripper %6% open")
                               .arg(q.base, 0, 'f', 1)
                               .arg(q.shoulder, 0, 'f', 1)
                               .arg(q.elbow, 0, 'f', 1)
                               .arg(q.wrist, 0, 'f', 1)
                               .arg(q.rotation, 0, 'f', 1)
                               .arg(std::lround(q.opening * 100));
    const QString point = tr("Gripper point   X %1   Y %2   Z %3 mm")
                              .arg(q.tip.x, 0, 'f', 1)
                              .arg(q.tip.y, 0, 'f', 1)
                              .arg(q.tip.z, 0, 'f', 1);
    p.setPen(kBody);
    const QRectF text(all.left() + 4, drawing.bottom() + 6, all.width() - 8, 2 * lineHeight);
    p.drawText(text, Qt::AlignLeft | Qt::AlignTop, angles + QLatin1Char('\n') + point);
}
