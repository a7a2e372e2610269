// Draws every picture that the window shows, at the pixel sizes the layout expects, and
// writes them into the folder given as the only argument.
//
// Everything is vector drawing with antialiasing; the letters on the axis picture are
// drawn as strokes so that the output does not depend on the fonts of the machine.

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtEndian>
#include <QtMath>
#include <cstdio>
#include <functional>

namespace {

QString outDir;
bool failed = false;

QImage canvas(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

void save(const QImage &image, const QString &name)
{
    const QString path = outDir + QLatin1Char('/') + name;
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        failed = true;
    }
}

// Runs `draw` with the painter moved to `at` and turned by `degrees`, then puts it back.
template <typename Draw>
void drawAt(QPainter &p, QPointF at, qreal degrees, Draw draw)
{
    p.save();
    p.translate(at);
    p.rotate(degrees);
    draw();
    p.restore();
}

void antialias(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
}

// Draws a picture of `w` x `h` with `draw`, smoothly, and saves it under `name`.
template <typename Draw>
void makePicture(const QString &name, int w, int h, Draw draw)
{
    QImage img = canvas(w, h);
    QPainter p(&img);
    antialias(p);
    draw(p);
    p.end();
    save(img, name);
}

QColor shade(const QColor &c, int factor)
{
    return factor >= 100 ? c.lighter(factor) : c.darker(10000 / factor);
}

// A round badge: a disc with a soft top light and a thin darker rim.
void drawDisc(QPainter &p, QPointF centre, qreal radius, const QColor &base)
{
    QLinearGradient fill(centre.x(), centre.y() - radius, centre.x(), centre.y() + radius);
    fill.setColorAt(0.0, shade(base, 118));
    fill.setColorAt(1.0, shade(base, 92));
    p.setPen(QPen(shade(base, 80), qMax<qreal>(1.0, radius * 0.03)));
    p.setBrush(fill);
    p.drawEllipse(centre, radius, radius);

    QRadialGradient gloss(centre.x(), centre.y() - radius * 0.55, radius * 0.9);
    gloss.setColorAt(0.0, QColor(255, 255, 255, 70));
    gloss.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(gloss);
    p.drawEllipse(centre, radius * 0.92, radius * 0.92);
}

QPen whiteStroke(qreal width)
{
    return QPen(Qt::white, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// ---------------------------------------------------------------- notice icons

void makeStatusIcons()
{
    makePicture(QStringLiteral("success.png"), 100, 100, [&](QPainter &p) {
        drawDisc(p, {50, 50}, 47, QColor(40, 178, 88));
        p.setPen(whiteStroke(10));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({{28, 52}, {43, 67}, {72, 35}}));
    });
    makePicture(QStringLiteral("error.png"), 100, 100, [&](QPainter &p) {
        drawDisc(p, {50, 50}, 47, QColor(226, 66, 56));
        p.setPen(whiteStroke(10));
        p.drawLine(QPointF(34, 34), QPointF(66, 66));
        p.drawLine(QPointF(66, 34), QPointF(34, 66));
    });
    makePicture(QStringLiteral("info.png"), 100, 100, [&](QPainter &p) {
        drawDisc(p, {50, 50}, 47, QColor(46, 134, 222));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(50, 28), 7, 7);
        p.drawRoundedRect(QRectF(44, 41, 12, 36), 6, 6);
    });
}

// ---------------------------------------------------------------- connection images

// A plug and its socket along a diagonal; `gap` pulls them apart.
void drawPlug(QPainter &p, qreal gap)
{
    drawAt(p, QPointF(75, 75), -45, [&] {
        p.setPen(QPen(Qt::white, 9, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(-62, 0), QPointF(-34 - gap, 0));
        p.drawLine(QPointF(30 + gap, 0), QPointF(62, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(-38 - gap, -19, 30, 38), 6, 6);
        p.drawRoundedRect(QRectF(3 + gap, -19, 30, 38), 6, 6);
        p.drawRoundedRect(QRectF(-9 + gap, -12, 14, 6), 2, 2);
        p.drawRoundedRect(QRectF(-9 + gap, 6, 14, 6), 2, 2);
    });
}

void makeConnectionImages()
{
    makePicture(QStringLiteral("connect.png"), 150, 150, [&](QPainter &p) {
        drawDisc(p, {75, 75}, 71, QColor(44, 176, 90));
        drawPlug(p, 0);
    });
    makePicture(QStringLiteral("disconnect.png"), 150, 150, [&](QPainter &p) {
        drawDisc(p, {75, 75}, 71, QColor(150, 154, 160));
        drawPlug(p, 12);
        // Two small sparks across the gap show the broken link.
        p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(52, 52), QPointF(44, 44));
        p.drawLine(QPointF(98, 98), QPointF(106, 106));
    });
    // Waiting for a lost port: the plug apart on amber, three dots below the gap.
    makePicture(QStringLiteral("waiting.png"), 150, 150, [&](QPainter &p) {
        drawDisc(p, {75, 75}, 71, QColor(236, 150, 20));
        drawPlug(p, 12);
        drawAt(p, QPointF(75, 75), -45, [&] {
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            for (const qreal along : {-22.0, -8.5, 5.0})
                p.drawEllipse(QPointF(along, 34), 5, 5);
        });
    });
}

// ---------------------------------------------------------------- small marks and faces

void makeIndexMarker()
{
    makePicture(QStringLiteral("index.png"), 23, 21, [&](QPainter &p) {
        QPainterPath arrow;
        arrow.moveTo(2.5, 7.5);
        arrow.lineTo(10.5, 7.5);
        arrow.lineTo(10.5, 3);
        arrow.lineTo(20.5, 10.5);
        arrow.lineTo(10.5, 18);
        arrow.lineTo(10.5, 13.5);
        arrow.lineTo(2.5, 13.5);
        arrow.closeSubpath();
        p.setPen(QPen(QColor(214, 112, 0), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QLinearGradient fill(0, 3, 0, 18);
        fill.setColorAt(0, QColor(255, 178, 40));
        fill.setColorAt(1, QColor(245, 135, 0));
        p.setBrush(fill);
        p.drawPath(arrow);
    });
}

void makeRunFaces()
{
    makePicture(QStringLiteral("play-online.png"), 120, 120, [&](QPainter &p) {
        drawDisc(p, {60, 60}, 56, QColor(255, 152, 0));
        QPainterPath play;
        play.moveTo(47, 36);
        play.lineTo(47, 84);
        play.lineTo(87, 60);
        play.closeSubpath();
        p.setPen(whiteStroke(7));
        p.setBrush(Qt::white);
        p.drawPath(play);
    });
    makePicture(QStringLiteral("pause-online.png"), 120, 120, [&](QPainter &p) {
        drawDisc(p, {60, 60}, 56, QColor(236, 100, 30));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(39, 36, 15, 48), 5, 5);
        p.drawRoundedRect(QRectF(66, 36, 15, 48), 5, 5);
    });
}

// ---------------------------------------------------------------- direction pad
//
// The pad is 260 x 260. Its centre disc sits at (85, 85) and each direction button is a
// sector of one ring around the pad centre (130, 130), drawn in pad coordinates and cut
// out at the button's place, so that the four sectors and the disc fit together.

const QPointF padCentre(130, 130);
constexpr qreal ringOuter = 121;
constexpr qreal ringInner = 58;
constexpr qreal ringGap = 3.5; // half the gap between two neighbouring sectors

QPainterPath ringSector(qreal midAngle)
{
    // Angles in degrees, counter-clockwise with the y axis pointing up, as QPainterPath uses.
    const qreal outerTrim = qRadiansToDegrees(qAsin(ringGap / ringOuter));
    const qreal innerTrim = qRadiansToDegrees(qAsin(ringGap / ringInner));
    const QRectF outer(padCentre.x() - ringOuter, padCentre.y() - ringOuter, 2 * ringOuter,
                       2 * ringOuter);
    const QRectF inner(padCentre.x() - ringInner, padCentre.y() - ringInner, 2 * ringInner,
                       2 * ringInner);
    QPainterPath path;
    path.arcMoveTo(outer, midAngle - 45 + outerTrim);
    path.arcTo(outer, midAngle - 45 + outerTrim, 90 - 2 * outerTrim);
    path.arcTo(inner, midAngle + 45 - innerTrim, -(90 - 2 * innerTrim));
    path.closeSubpath();
    return path;
}

void drawSector(QPainter &p, qreal midAngle, const QColor &base)
{
    const QPainterPath sector = ringSector(midAngle);
    const qreal rad = qDegreesToRadians(midAngle);
    const QPointF dir(qCos(rad), -qSin(rad));

    // Light falls from the outer rim towards the centre.
    QLinearGradient fill(padCentre + dir * ringOuter, padCentre + dir * ringInner);
    fill.setColorAt(0.0, shade(base, 112));
    fill.setColorAt(1.0, shade(base, 94));
    p.setPen(QPen(shade(base, 82), 1.2));
    p.setBrush(fill);
    p.drawPath(sector);

    // An inner bevel line follows the outer arc.
    p.save();
    p.setClipPath(sector);
    p.setPen(QPen(QColor(255, 255, 255, 70), 2));
    p.setBrush(Qt::NoBrush);
    const qreal r = ringOuter - 4;
    p.drawEllipse(padCentre, r, r);
    p.restore();

    // A chevron near the rim points the way the arm goes.
    drawAt(p, padCentre + dir * 106, -midAngle + 90, [&] {
        p.setPen(QPen(Qt::white, 4.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({{-8, 3.5}, {0, -4.5}, {8, 3.5}}));
    });
}

void drawCentreDisc(QPainter &p, const QColor &base)
{
    drawDisc(p, padCentre, 43, base);
    p.setPen(QPen(QColor(255, 255, 255, 90), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(padCentre, 38, 38);
}

// `origin` is the button's place on the pad, `nominal` its size there; the picture may be
// a little larger and is then stretched onto the button, so it is drawn stretched too.
QImage padPiece(QSize size, QPointF origin, QSizeF nominal,
                const std::function<void(QPainter &)> &draw)
{
    QImage img = canvas(size.width(), size.height());
    QPainter p(&img);
    antialias(p);
    p.scale(size.width() / nominal.width(), size.height() / nominal.height());
    p.translate(-origin);
    draw(p);
    p.end();
    return img;
}

void makePad()
{
    const QColor orange(255, 146, 0);
    const QColor darkOrange(214, 104, 0);
    const QColor yellow(250, 186, 0);
    const QColor darkYellow(214, 148, 0);

    struct Piece {
        const char *name;
        qreal angle;
        QPointF origin;
        QSize size;
        QSize bgSize;
    };
    const Piece pieces[] = {
        {"up", 90, {44, 0}, {171, 90}, {172, 90}},
        {"down", 270, {44, 170}, {171, 90}, {172, 90}},
        {"left", 180, {0, 44}, {90, 171}, {90, 172}},
        {"right", 0, {170, 44}, {90, 171}, {90, 172}},
    };
    for (const Piece &piece : pieces) {
        const QSizeF nominal = piece.size;
        save(padPiece(piece.size, piece.origin, nominal,
                      [&](QPainter &p) { drawSector(p, piece.angle, orange); }),
             QString::fromLatin1(piece.name) + QStringLiteral(".png"));
        save(padPiece(piece.bgSize, piece.origin, nominal,
                      [&](QPainter &p) { drawSector(p, piece.angle, darkOrange); }),
             QStringLiteral("bg_") + QString::fromLatin1(piece.name) + QStringLiteral(".png"));
    }
    save(padPiece({90, 90}, {85, 85}, {90, 90}, [&](QPainter &p) { drawCentreDisc(p, yellow); }),
         QStringLiteral("center.png"));
    save(padPiece({90, 90}, {85, 85}, {90, 90},
                  [&](QPainter &p) { drawCentreDisc(p, darkYellow); }),
         QStringLiteral("bg_center.png"));
}

// ---------------------------------------------------------------- axis picture

// Letters as strokes in a box 0.6 wide and 1 high.
QVector<QVector<QPointF>> glyph(QChar c)
{
    switch (c.unicode()) {
    case 'X': return {{{0, 0}, {0.6, 1}}, {{0.6, 0}, {0, 1}}};
    case 'Y': return {{{0, 0}, {0.3, 0.5}, {0.6, 0}}, {{0.3, 0.5}, {0.3, 1}}};
    case 'Z': return {{{0.02, 0}, {0.58, 0}, {0.02, 1}, {0.6, 1}}};
    case '+': return {{{0.04, 0.5}, {0.56, 0.5}}, {{0.3, 0.24}, {0.3, 0.76}}};
    case '-': return {{{0.06, 0.5}, {0.54, 0.5}}};
    default: return {};
    }
}

// Draws `text` with its box centred on `centre`; letters `height` pixels high.
void drawStrokeText(QPainter &p, const QString &text, QPointF centre, qreal height,
                    const QColor &color)
{
    const qreal advance = height * 0.86;
    const qreal width = advance * (text.size() - 1) + height * 0.6;
    QPointF origin(centre.x() - width / 2, centre.y() - height / 2);
    p.setPen(QPen(color, height * 0.17, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    for (const QChar c : text) {
        for (const QVector<QPointF> &stroke : glyph(c)) {
            QPolygonF scaled;
            for (const QPointF &pt : stroke)
                scaled << origin + pt * height;
            p.drawPolyline(scaled);
        }
        origin.rx() += advance;
    }
}

void drawAxis(QPainter &p, QPointF origin, QPointF dir, qreal plus, qreal minus,
              const QColor &color, const QString &name, qreal labelPlus, qreal labelMinus)
{
    const QPointF tip = origin + dir * plus;
    const QPointF tail = origin - dir * minus;
    const QPointF normal(-dir.y(), dir.x());

    p.setPen(QPen(color.lighter(150), 9, Qt::DashLine, Qt::FlatCap));
    p.drawLine(origin, tail);
    p.setPen(QPen(color, 11, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(origin, tip - dir * 20);

    QPainterPath head;
    head.moveTo(tip);
    head.lineTo(tip - dir * 34 + normal * 16);
    head.lineTo(tip - dir * 26);
    head.lineTo(tip - dir * 34 - normal * 16);
    head.closeSubpath();
    p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(color);
    p.drawPath(head);

    drawStrokeText(p, name + QLatin1Char('+'), origin + dir * labelPlus, 38, color);
    drawStrokeText(p, name + QLatin1Char('-'), origin - dir * labelMinus, 38, color.lighter(125));
}

void makeAxis()
{
    makePicture(QStringLiteral("axis.png"), 500, 500, [&](QPainter &p) {
        const QPointF o(250, 262);
        const QPointF x(1, 0);
        const QPointF z(0, -1);
        const QPointF y(qCos(qDegreesToRadians(35.0)), -qSin(qDegreesToRadians(35.0)));

        // The floor plane, to give the three axes depth.
        QPolygonF floor({o - x * 150 - y * 120, o + x * 150 - y * 120, o + x * 150 + y * 120,
                         o - x * 150 + y * 120});
        p.setPen(QPen(QColor(170, 178, 190, 150), 1.5));
        p.setBrush(QColor(200, 210, 225, 70));
        p.drawPolygon(floor);
        p.setPen(QPen(QColor(170, 178, 190, 90), 1));
        for (int i = -2; i <= 2; ++i) {
            p.drawLine(o + x * (i * 50.0) - y * 120, o + x * (i * 50.0) + y * 120);
            p.drawLine(o + y * (i * 40.0) - x * 150, o + y * (i * 40.0) + x * 150);
        }

        drawAxis(p, o, y, 190, 185, QColor(46, 168, 84), QStringLiteral("Y"), 222, 215);
        drawAxis(p, o, x, 170, 170, QColor(226, 70, 60), QStringLiteral("X"), 212, 212);
        drawAxis(p, o, z, 195, 175, QColor(44, 116, 220), QStringLiteral("Z"), 222, 208);

        drawDisc(p, o, 11, QColor(90, 96, 106));
    });
}

// ---------------------------------------------------------------- the arm
//
// Parts are drawn in a local frame whose +x runs along the part; callers translate to the
// joint and rotate to the part's direction.

const QColor servoBody(44, 46, 52);
const QColor aluminium(206, 211, 218);
const QColor accent(255, 146, 0);

void drawScrew(QPainter &p, QPointF at, qreal r)
{
    p.setPen(QPen(QColor(70, 74, 82), 0.8));
    p.setBrush(QColor(150, 156, 166));
    p.drawEllipse(at, r, r);
    p.setPen(QPen(QColor(70, 74, 82), qMax<qreal>(0.8, r * 0.35)));
    p.drawLine(at - QPointF(r * 0.6, 0), at + QPointF(r * 0.6, 0));
}

QLinearGradient across(qreal halfWidth, const QColor &base, int top, int bottom)
{
    QLinearGradient g(0, -halfWidth, 0, halfWidth);
    g.setColorAt(0.0, shade(base, top));
    g.setColorAt(0.45, base);
    g.setColorAt(1.0, shade(base, bottom));
    return g;
}

// A servo seen from its side, output horn at the origin, body along +x.
void drawServo(QPainter &p, qreal length, qreal width, bool horn = true)
{
    const qreal h = width / 2;
    const qreal back = -h * 1.05;
    // Mounting ears at both ends.
    p.setPen(QPen(shade(servoBody, 60), 1));
    p.setBrush(shade(servoBody, 112));
    p.drawRoundedRect(QRectF(back - 9, -h - 7, 12, width + 14), 3, 3);
    p.drawRoundedRect(QRectF(back + length - 3, -h - 7, 12, width + 14), 3, 3);
    drawScrew(p, {back - 3, -h - 1.5}, 2.6);
    drawScrew(p, {back - 3, h + 1.5}, 2.6);
    drawScrew(p, {back + length + 3, -h - 1.5}, 2.6);
    drawScrew(p, {back + length + 3, h + 1.5}, 2.6);

    p.setBrush(across(h, servoBody, 150, 80));
    p.setPen(QPen(shade(servoBody, 60), 1.2));
    p.drawRoundedRect(QRectF(back, -h, length, width), 5, 5);

    // Label with the maker's orange band.
    const QRectF label(back + length * 0.42, -h * 0.62, length * 0.5, h * 1.24);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 63, 70));
    p.drawRoundedRect(label, 3, 3);
    p.setBrush(accent);
    p.drawRect(QRectF(label.left(), label.top(), label.width() * 0.2, label.height()));
    p.setPen(QPen(QColor(205, 208, 214), qMax<qreal>(1.2, h * 0.09), Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 3; ++i) {
        const qreal y = label.top() + label.height() * (0.3 + 0.2 * i);
        p.drawLine(QPointF(label.left() + label.width() * 0.3, y),
                   QPointF(label.right() - label.width() * (0.1 + 0.15 * i), y));
    }

    if (horn) {
        const qreal r = h * 0.78;
        QRadialGradient g(-r * 0.3, -r * 0.3, r * 1.4);
        g.setColorAt(0, QColor(250, 251, 252));
        g.setColorAt(1, QColor(178, 184, 194));
        p.setPen(QPen(QColor(120, 126, 136), 1.2));
        p.setBrush(g);
        p.drawEllipse(QPointF(0, 0), r, r);
        for (int i = 0; i < 4; ++i) {
            const qreal a = qDegreesToRadians(45.0 + 90 * i);
            drawScrew(p, QPointF(qCos(a), qSin(a)) * r * 0.62, r * 0.12);
        }
        p.setPen(QPen(QColor(120, 126, 136), 1));
        p.setBrush(QColor(220, 224, 230));
        p.drawEllipse(QPointF(0, 0), r * 0.32, r * 0.32);
        drawScrew(p, {0, 0}, r * 0.18);
    }
}

// A pair of aluminium link plates between two joints `length` apart.
void drawLink(QPainter &p, qreal length, qreal width)
{
    const qreal h = width / 2;
    p.setPen(QPen(shade(aluminium, 62), 1.4));
    p.setBrush(across(h, aluminium, 112, 78));
    p.drawRoundedRect(QRectF(-h, -h, length + width, width), h, h);

    // Lightening slots, with the servo body seen through them.
    p.setPen(QPen(shade(aluminium, 70), 1));
    p.setBrush(QColor(88, 92, 100));
    const qreal slotH = width * 0.26;
    p.drawRoundedRect(QRectF(length * 0.28, -slotH / 2, length * 0.44, slotH), slotH / 2,
                      slotH / 2);
    p.setPen(QPen(QColor(255, 255, 255, 120), 1.2));
    p.drawLine(QPointF(0, -h + 3), QPointF(length, -h + 3));
    p.setPen(QPen(accent, 2.4));
    p.drawLine(QPointF(length * 0.1, h - 5), QPointF(length * 0.9, h - 5));
}

// A U bracket seen from the side, foot along -y, the joint at the origin.
void drawBracket(QPainter &p, qreal height, qreal width)
{
    QPainterPath u;
    const qreal h = width / 2;
    u.moveTo(-h, height);
    u.lineTo(-h, 0);
    u.arcTo(QRectF(-h, -h, width, width), 180, -180);
    u.lineTo(h, height);
    u.closeSubpath();
    QLinearGradient g(-h, 0, h, 0);
    g.setColorAt(0, shade(aluminium, 110));
    g.setColorAt(0.5, aluminium);
    g.setColorAt(1, shade(aluminium, 80));
    p.setPen(QPen(shade(aluminium, 62), 1.4));
    p.setBrush(g);
    p.drawPath(u);
    p.setPen(QPen(shade(aluminium, 70), 1));
    p.setBrush(QColor(88, 92, 100));
    p.drawRoundedRect(QRectF(-h * 0.35, height * 0.35, h * 0.7, height * 0.4), h * 0.3, h * 0.3);
}

void drawGripper(QPainter &p, qreal open)
{
    // Palm plate carrying the gripper servo and the two gear-driven fingers.
    p.setPen(QPen(shade(aluminium, 62), 1.4));
    p.setBrush(across(30, aluminium, 112, 80));
    p.drawRoundedRect(QRectF(-6, -30, 58, 60), 8, 8);

    drawAt(p, QPointF(8, -40), 0, [&] { drawServo(p, 56, 22, false); });

    for (int side = -1; side <= 1; side += 2) {
        p.save();
        p.translate(44, side * 13);
        p.rotate(side * open);
        QPainterPath finger;
        finger.moveTo(0, -side * 7);
        finger.lineTo(62, -side * 5);
        finger.quadTo(74, -side * 3, 72, side * 4);
        finger.lineTo(60, side * 9);
        finger.lineTo(0, side * 8);
        finger.closeSubpath();
        p.setPen(QPen(shade(servoBody, 60), 1.2));
        p.setBrush(across(8, QColor(64, 68, 76), 140, 90));
        p.drawPath(finger);
        // Rubber pad on the inner face.
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawRoundedRect(QRectF(40, side > 0 ? -7 : 2, 28, 5), 2, 2);
        // Gear at the finger's root.
        p.setPen(QPen(QColor(120, 126, 136), 1));
        p.setBrush(QColor(220, 224, 230));
        p.drawEllipse(QPointF(0, 0), 9, 9);
        drawScrew(p, {0, 0}, 2.8);
        p.restore();
    }
}

struct Pose {
    QPointF base;       // centre of the base top
    qreal baseWidth;
    QPointF shoulder;
    QPointF elbow;
    QPointF wrist;      // wrist pitch axis
    qreal wristLength;  // wrist pitch axis to the wrist rotation servo's face
    qreal handAngle;    // direction of the hand, degrees, y down
    qreal gripOpen;     // finger opening, degrees
    bool perspective;   // draw the base as a cylinder seen from slightly above
};

qreal angleOf(QPointF from, QPointF to)
{
    return qRadiansToDegrees(qAtan2(to.y() - from.y(), to.x() - from.x()));
}

qreal distance(QPointF a, QPointF b)
{
    return qSqrt((b.x() - a.x()) * (b.x() - a.x()) + (b.y() - a.y()) * (b.y() - a.y()));
}

void drawBase(QPainter &p, const Pose &pose)
{
    const QPointF b = pose.base;
    const qreal w = pose.baseWidth;
    const qreal rim = pose.perspective ? w * 0.12 : 0;

    // Soft shadow on the desk.
    const QPointF foot(b.x(), b.y() + 56 + rim * 0.5 + 6);
    QRadialGradient shadow(foot, w * 0.75);
    shadow.setColorAt(0, QColor(0, 0, 0, 70));
    shadow.setColorAt(1, QColor(0, 0, 0, 0));
    p.save();
    p.translate(foot);
    p.scale(1, 0.18);
    p.translate(-foot);
    p.setPen(Qt::NoPen);
    p.setBrush(shadow);
    p.drawEllipse(foot, w * 0.75, w * 0.75);
    p.restore();

    // Plinth: a low drum with an orange band.
    const QColor body(58, 62, 70);
    QLinearGradient side(b.x() - w / 2, 0, b.x() + w / 2, 0);
    side.setColorAt(0, shade(body, 130));
    side.setColorAt(0.35, shade(body, 150));
    side.setColorAt(1, shade(body, 75));
    QPainterPath drum;
    drum.moveTo(b.x() - w / 2, b.y());
    drum.lineTo(b.x() - w / 2, b.y() + 56);
    if (pose.perspective)
        drum.arcTo(QRectF(b.x() - w / 2, b.y() + 56 - rim, w, 2 * rim), 180, 180);
    else
        drum.lineTo(b.x() + w / 2, b.y() + 56);
    drum.lineTo(b.x() + w / 2, b.y());
    drum.closeSubpath();
    p.setPen(QPen(shade(body, 60), 1.4));
    p.setBrush(side);
    p.drawPath(drum);

    p.setPen(QPen(accent, 7));
    if (pose.perspective)
        p.drawArc(QRectF(b.x() - w / 2, b.y() + 38 - rim, w, 2 * rim), 180 * 16, 180 * 16);
    else
        p.drawLine(QPointF(b.x() - w / 2 + 3, b.y() + 38), QPointF(b.x() + w / 2 - 3, b.y() + 38));

    QLinearGradient top(0, b.y() - rim, 0, b.y() + rim);
    top.setColorAt(0, shade(body, 170));
    top.setColorAt(1, shade(body, 125));
    p.setPen(QPen(shade(body, 60), 1.4));
    p.setBrush(top);
    if (pose.perspective)
        p.drawEllipse(b, w / 2, rim);
    else
        p.drawRoundedRect(QRectF(b.x() - w / 2 - 4, b.y() - 8, w + 8, 10), 4, 4);

    // The base servo lies in the drum, its turntable on top.
    drawAt(p, QPointF(b.x() - w * 0.22, b.y() - 24), 0, [&] { drawServo(p, w * 0.56, 34, false); });
    const qreal plateW = w * 0.62;
    QLinearGradient plate(b.x() - plateW / 2, 0, b.x() + plateW / 2, 0);
    plate.setColorAt(0, shade(aluminium, 105));
    plate.setColorAt(1, shade(aluminium, 80));
    p.setPen(QPen(shade(aluminium, 62), 1.4));
    p.setBrush(plate);
    if (pose.perspective)
        p.drawEllipse(QPointF(b.x(), b.y() - 44), plateW / 2, rim * 0.55);
    else
        p.drawRoundedRect(QRectF(b.x() - plateW / 2, b.y() - 50, plateW, 10), 3, 3);
}

void drawArm(QPainter &p, const Pose &pose)
{
    drawBase(p, pose);

    // Shoulder bracket from the turntable up to the shoulder axis.
    drawAt(p, pose.shoulder, 0,
           [&] { drawBracket(p, pose.base.y() - 44 - pose.shoulder.y(), 62); });

    // Each link with its servo, the servo's body along the link.
    drawAt(p, pose.shoulder, angleOf(pose.shoulder, pose.elbow), [&] {
        drawLink(p, distance(pose.shoulder, pose.elbow), 46);
        drawServo(p, 104, 50);
    });
    const qreal fore = angleOf(pose.elbow, pose.wrist);
    drawAt(p, pose.elbow, fore, [&] {
        drawLink(p, distance(pose.elbow, pose.wrist), 40);
        drawServo(p, 96, 46);
    });

    // Wrist: the pitch servo, then the rotation servo along the hand.
    drawAt(p, pose.wrist, pose.handAngle, [&] {
        drawAt(p, QPointF(pose.wristLength * 0.15, 0), 0,
               [&] { drawServo(p, pose.wristLength * 0.75, 40, false); });
        // Rotation flange at the hand end.
        p.setPen(QPen(shade(aluminium, 62), 1.4));
        p.setBrush(across(27, aluminium, 112, 80));
        p.drawRoundedRect(QRectF(pose.wristLength - 6, -27, 12, 54), 4, 4);
        p.translate(pose.wristLength + 6, 0);
        drawGripper(p, pose.gripOpen);
    });
    drawAt(p, pose.wrist, fore + 180, [&] { drawServo(p, 86, 42); });
}

void makeArmPictures()
{
    // The channel boxes of the first tab sit around this pose; the joints stay clear of
    // them and the lower left corner stays free for the legend.
    makePicture(QStringLiteral("robot.png"), 680, 668, [](QPainter &p) {
        drawArm(p, Pose{{300, 574}, 236, {304, 482}, {404, 292}, {262, 236}, 78, 150, 12, true});
    });
    // Side view on the coordinate tab: the arm reaching forward over the desk.
    makePicture(QStringLiteral("robot2.png"), 680, 668, [](QPainter &p) {
        p.setPen(QPen(QColor(170, 176, 186), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(40, 614), QPointF(640, 614));
        drawArm(p, Pose{{200, 552}, 220, {200, 440}, {290, 210}, {500, 250}, 80, 60, 10, false});
    });
}

// ---------------------------------------------------------------- window icon

void drawIcon(QPainter &p, qreal s)
{
    p.save();
    p.scale(s / 256.0, s / 256.0);
    QLinearGradient bg(0, 0, 0, 256);
    bg.setColorAt(0, QColor(255, 172, 30));
    bg.setColorAt(1, QColor(238, 120, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawRoundedRect(QRectF(8, 8, 240, 240), 54, 54);

    // A white arm: base, two links, a two-finger hand.
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(58, 188, 104, 26), 10, 10);
    p.drawRoundedRect(QRectF(88, 168, 44, 30), 8, 8);
    QPen link(Qt::white, 28, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(link);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({{110, 168}, {92, 96}, {176, 70}}));
    p.setPen(QPen(Qt::white, 14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({{180, 70}, {206, 58}, {214, 40}}));
    p.drawPolyline(QPolygonF({{180, 70}, {206, 90}, {222, 88}}));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(238, 120, 0));
    p.drawEllipse(QPointF(92, 96), 8, 8);
    p.drawEllipse(QPointF(110, 168), 8, 8);
    p.restore();
}

// Writes an icon file whose entries are PNG images, largest first.
bool writeIco(const QString &path, const QList<int> &sizes)
{
    QList<QByteArray> pngs;
    for (int size : sizes) {
        QImage img = canvas(size, size);
        QPainter p(&img);
        antialias(p);
        drawIcon(p, size);
        p.end();
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        img.save(&buffer, "PNG");
        pngs << data;
    }

    QByteArray out;
    auto put16 = [&out](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    };
    auto put32 = [&out](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    put16(0);
    put16(1); // icon
    put16(quint16(sizes.size()));
    quint32 offset = 6 + 16 * quint32(sizes.size());
    for (int i = 0; i < sizes.size(); ++i) {
        const char dim = char(sizes[i] >= 256 ? 0 : sizes[i]); // 0 stands for 256
        out.append(dim);
        out.append(dim);
        out.append(char(0)); // no palette
        out.append(char(0));
        put16(1);  // planes
        put16(32); // bits per pixel
        put32(quint32(pngs[i].size()));
        put32(offset);
        offset += quint32(pngs[i].size());
    }
    for (const QByteArray &png : pngs)
        out.append(png);

    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(out) == out.size();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    // Painting needs a GUI application, not a screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    outDir = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }

    makeStatusIcons();
    makeConnectionImages();
    makeIndexMarker();
    makeRunFaces();
    makePad();
    makeAxis();
    makeArmPictures();
    if (!writeIco(outDir + QStringLiteral("/icon.ico"), {256, 128, 96, 72, 64, 16})) {
        std::fprintf(stderr, "cannot write the icon\n");
        failed = true;
    }
    return failed ? 1 : 0;
}
