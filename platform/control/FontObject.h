#pragma once

#include <QFont>
#include <QImage>
#include <QObject>
#include <optional>

// The standard Font and Picture objects that controls hand to hosts and take from them.
// Hosts and controls each link their own copy of these classes, so they meet only
// through the meta-object: properties by name and the signal changed().
namespace lumaro::control {

class FontObject : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(double Size READ size WRITE setSize NOTIFY changed)
    Q_PROPERTY(bool Bold READ bold WRITE setBold NOTIFY changed)
    Q_PROPERTY(bool Italic READ italic WRITE setItalic NOTIFY changed)
    Q_PROPERTY(bool Underline READ underline WRITE setUnderline NOTIFY changed)
    Q_PROPERTY(bool Strikethrough READ strikethrough WRITE setStrikethrough NOTIFY changed)
    Q_PROPERTY(int Weight READ weight WRITE setWeight NOTIFY changed)
    Q_PROPERTY(int Charset READ charset WRITE setCharset NOTIFY changed)
    Q_PROPERTY(QFont QtFont READ font WRITE setFont NOTIFY changed)
public:
    explicit FontObject(const QFont &font = QFont(), QObject *parent = nullptr);

    QFont font() const { return m_font; }
    void setFont(const QFont &font);

    QString name() const { return m_font.family(); }
    void setName(const QString &name);
    double size() const { return m_font.pointSizeF(); }
    void setSize(double points);
    bool bold() const { return m_font.bold(); }
    void setBold(bool on);
    bool italic() const { return m_font.italic(); }
    void setItalic(bool on);
    bool underline() const { return m_font.underline(); }
    void setUnderline(bool on);
    bool strikethrough() const { return m_font.strikeOut(); }
    void setStrikethrough(bool on);
    // 400 normal, 700 bold, as the Windows font weights go.
    int weight() const;
    void setWeight(int weight);
    int charset() const { return m_charset; }
    void setCharset(int charset);

    // The QFont of any object that carries a font (this class of any library copy, a
    // QFont property "QtFont" or the members by name); nullopt when the object has none.
    static std::optional<QFont> fontOf(const QObject *object);

signals:
    void changed();

private:
    QFont m_font;
    int m_charset = 134;  // GB2312, the charset of a Chinese system's fonts
};

class PictureObject : public QObject {
    Q_OBJECT
    Q_PROPERTY(QImage Image READ image WRITE setImage)
    Q_PROPERTY(int Width READ width)    // HIMETRIC, as the standard picture reports it
    Q_PROPERTY(int Height READ height)
    Q_PROPERTY(short Type READ type)
public:
    explicit PictureObject(const QImage &image = QImage(), QObject *parent = nullptr);

    QImage image() const { return m_image; }
    void setImage(const QImage &image) { m_image = image; }
    int width() const;
    int height() const;
    // 0 none, 1 bitmap.
    short type() const { return m_image.isNull() ? 0 : 1; }

    // The image of any object that carries one by the property "Image".
    static QImage imageOf(const QObject *object);

private:
    QImage m_image;
};

}  // namespace lumaro::control
