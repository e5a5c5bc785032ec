/*
 * Draws all the program's pictures in code with QPainter. ToolbarPicture takes one of seven glyph
 * functions with its tile colour, and toolbarPixmap paints a shaded rounded tile with the glyph on
 * it in white strokes. Each picture is drawn on a 48-unit canvas and scaled to four sizes, once in
 * colour and once in grey. TreePicture returns a style icon or a small ringed disc, and
 * ProgramIcon is a single orange disc. AboutPicture paints a sky, a sun and a slanted row of
 * panels at any requested size.
 */
#include "app/core/Pictures.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>

#include <array>
#include <cmath>
#include <functional>

namespace lumaro::core {
namespace {

QPixmap disc(int size, const QColor &fill, const QColor &ring)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Both the ring width and the margin are an eighth of the size. At 16 pixels that gives a
    // 2-pixel ring around a 12 × 12 ellipse, with the outer half of the ring in the margin.
    painter.setPen(QPen(ring, size / 8.0));
    painter.setBrush(fill);
    const double m = size / 8.0;
    painter.drawEllipse(QRectF(m, m, size - 2 * m, size - 2 * m));
    return pixmap;
}

// The toolbar pictures share one look: a rounded tile in the button's colour with a
// white line drawing on it, drawn for a 48 × 48 canvas and scaled to the size asked.
using Glyph = std::function<void(QPainter &)>;

// The head is a circle of radius 4.5·scale centred at (x, y). The shoulders are a curve from
// 8·scale left to 8·scale right whose ends sit 16·scale lower. For (18, 15, 1) the shoulders span
// x 10 to 26 and reach y 31.
void drawPerson(QPainter &p, double x, double y, double scale)
{
    p.drawEllipse(QPointF(x, y), 4.5 * scale, 4.5 * scale);
    QPainterPath shoulders;
    shoulders.moveTo(x - 8 * scale, y + 16 * scale);
    shoulders.cubicTo(x - 8 * scale, y + 6 * scale, x + 8 * scale, y + 6 * scale, x + 8 * scale, y + 16 * scale);
    p.drawPath(shoulders);
}

void userSwitch(QPainter &p)
{
    // The second, smaller person sits lower right and overlaps the first, which reads as two
    // users.
    drawPerson(p, 18, 15, 1.0);
    drawPerson(p, 31, 21, 0.85);
    // The turn arrow of the switch.
    p.drawArc(QRectF(9, 9, 30, 30), 200 * 16, 60 * 16);
    // These two strokes form the arrowhead at the start of the arc, which begins near (9.9, 29.1).
    p.drawLine(QPointF(9.6, 28), QPointF(10.5, 33.5));
    p.drawLine(QPointF(10.5, 33.5), QPointF(15.5, 31.5));
}

void portConfiguration(QPainter &p)
{
    // A nine-pin serial connector with its cable.
    QPainterPath shell;
    // The shell is a trapezoid, 32 wide at the top and narrowing to 24 at the bottom.
    shell.moveTo(8, 14);
    shell.lineTo(40, 14);
    shell.lineTo(36, 30);
    shell.lineTo(12, 30);
    shell.closeSubpath();
    p.drawPath(shell);
    // The pins are filled white with no outline. restore() brings back the white stroke pen and
    // the empty brush for the cable line.
    p.save();
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    // The five upper pins run from 13.5 to 34.5 and the four lower pins from 16 to 31.9, so the
    // rows are staggered.
    for (int i = 0; i < 5; ++i)
        p.drawEllipse(QPointF(13.5 + i * 5.25, 19), 1.6, 1.6);
    for (int i = 0; i < 4; ++i)
        p.drawEllipse(QPointF(16 + i * 5.3, 25), 1.6, 1.6);
    p.restore();
    p.drawLine(QPointF(24, 30), QPointF(24, 41));
}

void realTimeMonitoring(QPainter &p)
{
    // A screen with a live pulse on it.
    p.drawRoundedRect(QRectF(7, 10, 34, 24), 3, 3);
    p.drawLine(QPointF(18, 40), QPointF(30, 40));
    p.drawLine(QPointF(24, 34), QPointF(24, 40));
    // The pulse runs flat, up, down past the line, up again and flat to the right edge of the
    // screen.
    QPainterPath pulse;
    pulse.moveTo(10, 23);
    pulse.lineTo(17, 23);
    pulse.lineTo(20, 15);
    pulse.lineTo(25, 30);
    pulse.lineTo(28, 21);
    pulse.lineTo(38, 21);
    p.drawPath(pulse);
}

void dailyMonitoring(QPainter &p)
{
    // A calendar page with the day's curve.
    p.drawRoundedRect(QRectF(8, 11, 32, 29), 3, 3);
    // This line cuts the header strip off the page. The two short uprights are the binding rings
    // rising above the page.
    p.drawLine(QPointF(8, 18), QPointF(40, 18));
    p.drawLine(QPointF(16, 7), QPointF(16, 14));
    p.drawLine(QPointF(32, 7), QPointF(32, 14));
    QPainterPath curve;
    curve.moveTo(12, 35);
    curve.cubicTo(18, 35, 19, 22, 24, 22);
    curve.cubicTo(29, 22, 30, 35, 36, 35);
    p.drawPath(curve);
}

void globalMonitoring(QPainter &p)
{
    // The overview: a table of all stations.
    p.drawRect(QRectF(8, 9, 32, 30));
    // Three row lines and the two column lines below split the table into four rows and three
    // columns.
    for (double y : {17.0, 24.5, 32.0})
        p.drawLine(QPointF(8, y), QPointF(40, y));
    p.drawLine(QPointF(19, 9), QPointF(19, 39));
    p.drawLine(QPointF(30, 9), QPointF(30, 39));
}

void historyMonitoring(QPainter &p)
{
    // A clock with the arrow turning back.
    p.drawArc(QRectF(9, 9, 30, 30), 120 * 16, 300 * 16);
    p.drawLine(QPointF(24, 24), QPointF(24, 15));
    p.drawLine(QPointF(24, 24), QPointF(31, 28));
    // These strokes are the arrowhead at the open end of the arc.
    p.drawLine(QPointF(11.5, 14), QPointF(11, 20.5));
    p.drawLine(QPointF(11, 20.5), QPointF(17.5, 19.5));
}

void dataSaving(QPainter &p)
{
    // A disk.
    QPainterPath body;
    body.moveTo(9, 9);
    body.lineTo(34, 9);
    body.lineTo(39, 14);
    body.lineTo(39, 39);
    body.lineTo(9, 39);
    body.closeSubpath();
    p.drawPath(body);
    p.drawRect(QRectF(15, 9, 16, 10));
    // This short upright is the slot in the shutter. The lower rectangle is the label.
    p.drawLine(QPointF(26, 12), QPointF(26, 16));
    p.drawRect(QRectF(14, 26, 20, 13));
}

// Each entry pairs a tile colour with a plain drawing function that receives the already scaled
// painter.
struct ToolbarGlyph {
    QColor tile;
    void (*draw)(QPainter &);
};

const std::array<ToolbarGlyph, 7> &toolbarGlyphs()
{
    // The order gives the 1-based index that ToolbarPicture accepts. The static table is built
    // once on first use.
    static const std::array<ToolbarGlyph, 7> glyphs{{
        {QColor(70, 110, 180), userSwitch},
        {QColor(90, 100, 115), portConfiguration},
        {QColor(30, 150, 90), realTimeMonitoring},
        {QColor(220, 140, 30), dailyMonitoring},
        {QColor(40, 130, 170), globalMonitoring},
        {QColor(130, 90, 170), historyMonitoring},
        {QColor(190, 70, 60), dataSaving},
    }};
    return glyphs;
}

QPixmap toolbarPixmap(const ToolbarGlyph &glyph, int size, bool enabled)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The glyph coordinates assume 48 units, so size 24 scales by 0.5. Pen widths shrink too: the
    // 2.6 stroke becomes 1.3 pixels.
    p.scale(size / 48.0, size / 48.0);
    QLinearGradient shade(0, 0, 0, 48);
    // A disabled picture keeps the same shading and drawing, only on a grey tile.
    const QColor tile = enabled ? glyph.tile : QColor(175, 175, 175);
    shade.setColorAt(0, tile.lighter(125));
    shade.setColorAt(1, tile.darker(115));
    p.setPen(QPen(tile.darker(140), 1));
    p.setBrush(shade);
    // The 1.5 inset keeps the 1-unit border inside the 48 × 48 canvas.
    p.drawRoundedRect(QRectF(1.5, 1.5, 45, 45), 8, 8);
    // With no brush, the glyphs are outlines unless a glyph sets its own brush, as
    // portConfiguration does for its pins.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    glyph.draw(p);
    return pixmap;
}

}  // namespace

QIcon ProgramIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(245, 180, 30));
    painter.setPen(Qt::NoPen);
    // The program icon is only provided at 32 pixels.
    painter.drawEllipse(QRectF(6, 6, 20, 20));
    return QIcon(pixmap);
}

QIcon ToolbarPicture(int index)
{
    const auto &glyphs = toolbarGlyphs();
    // Any index outside 1 to 7 returns a null icon.
    if (index < 1 || index > static_cast<int>(glyphs.size()))
        return {};
    QIcon icon;
    for (int size : {16, 24, 32, 48}) {
        icon.addPixmap(toolbarPixmap(glyphs[index - 1], size, true), QIcon::Normal);
        // A greyed button keeps its drawing readable in grey.
        icon.addPixmap(toolbarPixmap(glyphs[index - 1], size, false), QIcon::Disabled);
    }
    return icon;
}

QIcon TreePicture(int index)
{
    switch (index) {
    // The root and port nodes use the current style's computer icon, so their look follows the
    // platform.
    case 1: return QApplication::style()->standardIcon(QStyle::SP_ComputerIcon);
    case 2: return QIcon(disc(16, QColor(40, 170, 60), QColor(20, 100, 30)));
    case 3: return QIcon(disc(16, QColor(200, 200, 200), QColor(120, 120, 120)));
    default: return {};
    }
}

QPixmap AboutPicture(const QSize &size)
{
    // expandedTo gives a zero or negative size a 1 × 1 pixmap. The pixmap is not cleared first
    // because the sky fill covers every pixel.
    QPixmap pixmap(size.expandedTo(QSize(1, 1)));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = pixmap.width();
    const double h = pixmap.height();
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(120, 180, 235));
    sky.setColorAt(0.6, QColor(215, 235, 250));
    sky.setColorAt(1, QColor(245, 240, 220));
    p.fillRect(pixmap.rect(), sky);

    // The sun, top right.
    QRadialGradient glow(QPointF(w * 0.85, h * 0.18), h * 0.22);
    glow.setColorAt(0, QColor(255, 240, 170));
    glow.setColorAt(0.45, QColor(255, 215, 90, 200));
    glow.setColorAt(1, QColor(255, 215, 90, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(QPointF(w * 0.85, h * 0.18), h * 0.22, h * 0.22);

    // A row of panels along the bottom, seen at a slant.
    const double top = h * 0.78;
    // Seven panels a sixth of the width apart, starting 0.3 panel widths left of the edge,
    // overhang both sides. The last one runs from 5.7 to about 6.68 panel widths.
    const double panelWidth = w / 6.0;
    for (int i = 0; i < 7; ++i) {
        const double x = -panelWidth * 0.3 + i * panelWidth;
        // Each panel is a trapezoid whose top is inset on both sides and whose bottom stops at 97%
        // of the height, so it seems to lean back.
        QPolygonF panel{{x + panelWidth * 0.18, top}, {x + panelWidth * 0.92, top},
                        {x + panelWidth * 0.98, h * 0.97}, {x, h * 0.97}};
        QLinearGradient shine(0, top, 0, h);
        shine.setColorAt(0, QColor(55, 90, 150));
        shine.setColorAt(1, QColor(25, 45, 90));
        p.setBrush(shine);
        p.setPen(QPen(QColor(200, 210, 225), 1.5));
        p.drawPolygon(panel);
        p.setPen(QPen(QColor(150, 170, 200, 160), 1));
        for (int row = 1; row < 3; ++row) {
            // The two cell lines sit at one and two thirds of the panel height. Their ends follow
            // the slanted sides: at t = 1/3 they run from x + 0.12 to x + 0.94 panel widths.
            const double y = top + (h * 0.97 - top) * row / 3.0;
            const double t = (y - top) / (h * 0.97 - top);
            p.drawLine(QPointF(x + panelWidth * 0.18 * (1 - t), y), QPointF(x + panelWidth * (0.92 + 0.06 * t), y));
        }
    }
    return pixmap;
}

}  // namespace lumaro::core
