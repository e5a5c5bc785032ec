/*
 * Wraps a QFont and a charset number as an object whose setters each copy the font, change one
 * attribute and hand the copy to setFont, which emits changed() only when the result differs.
 * PictureObject reports an image's size in HIMETRIC. fontOf and imageOf read these values back
 * from any object through its properties.
 */
#include "platform/control/FontObject.h"

#include <QVariant>
#include <cmath>

namespace lumaro::control {

FontObject::FontObject(const QFont &font, QObject *parent) : QObject(parent), m_font(font) {}

void FontObject::setFont(const QFont &font)
{
    // A setter that changes nothing, such as setBold(true) on a bold font, emits no changed().
    if (font == m_font)
        return;
    m_font = font;
    emit changed();
}

void FontObject::setName(const QString &name)
{
    QFont f = m_font;
    f.setFamily(name);
    setFont(f);
}

void FontObject::setSize(double points)
{
    // Written so that NaN also fails the first test; zero, negative and infinite sizes are ignored
    // without an error.
    if (!(points > 0) || !std::isfinite(points))
        return;
    QFont f = m_font;
    f.setPointSizeF(points);
    setFont(f);
}

void FontObject::setBold(bool on)
{
    QFont f = m_font;
    f.setBold(on);
    setFont(f);
}

void FontObject::setItalic(bool on)
{
    QFont f = m_font;
    f.setItalic(on);
    setFont(f);
}

void FontObject::setUnderline(bool on)
{
    QFont f = m_font;
    f.setUnderline(on);
    setFont(f);
}

void FontObject::setStrikethrough(bool on)
{
    QFont f = m_font;
    f.setStrikeOut(on);
    setFont(f);
}

int FontObject::weight() const
{
    return m_font.weight();
}

void FontObject::setWeight(int weight)
{
    QFont f = m_font;
    // Clamped to 1..1000, the range QFont::Weight takes: 1500 becomes 1000.
    f.setWeight(QFont::Weight(qBound(1, weight, 1000)));
    setFont(f);
}

void FontObject::setCharset(int charset)
{
    // The charset is kept beside the QFont, not in it, so it has its own equality check and
    // signal.
    if (charset == m_charset)
        return;
    m_charset = charset;
    emit changed();
}

std::optional<QFont> FontObject::fontOf(const QObject *object)
{
    if (!object)
        return std::nullopt;
    const QVariant qt = object->property("QtFont");
    // Only a property that really holds a QFont counts, not one that merely converts to it;
    // otherwise the font is rebuilt from Name, Size and the style flags.
    if (qt.canConvert<QFont>() && qt.metaType() == QMetaType::fromType<QFont>())
        return qt.value<QFont>();
    const QVariant name = object->property("Name");
    if (!name.isValid())
        return std::nullopt;
    QFont f;
    f.setFamily(name.toString());
    const double size = object->property("Size").toDouble();
    // A missing or non-positive Size keeps QFont's default size; missing style flags read as
    // false.
    if (size > 0)
        f.setPointSizeF(size);
    f.setBold(object->property("Bold").toBool());
    f.setItalic(object->property("Italic").toBool());
    f.setUnderline(object->property("Underline").toBool());
    f.setStrikeOut(object->property("Strikethrough").toBool());
    return f;
}

PictureObject::PictureObject(const QImage &image, QObject *parent) : QObject(parent), m_image(image) {}

namespace {
// HIMETRIC (hundredths of a millimetre) of a pixel length at the image's resolution.
int himetric(int pixels, int dotsPerMeter)
{
    // With no resolution stored, 96 dpi is assumed: 96 pixels at 96 dpi is one inch, 2540
    // HIMETRIC.
    const double perMeter = dotsPerMeter > 0 ? dotsPerMeter : 96.0 / 0.0254;
    return int(std::lround(pixels * 100000.0 / perMeter));
}
}  // namespace

int PictureObject::width() const
{
    return himetric(m_image.width(), m_image.dotsPerMeterX());
}

int PictureObject::height() const
{
    return himetric(m_image.height(), m_image.dotsPerMeterY());
}

QImage PictureObject::imageOf(const QObject *object)
{
    return object ? object->property("Image").value<QImage>() : QImage();
}

}  // namespace lumaro::control
