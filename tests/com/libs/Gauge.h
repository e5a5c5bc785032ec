#pragma once

#include <QMap>
#include <QPair>
#include <QVariant>
#include <QWidget>

// A small control for the COM stand-in's tests: properties, a property with parameters,
// methods with by-reference and optional arguments, a failing method, events (one with
// a by-reference argument) and the change notification.
class Gauge : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
    Q_PROPERTY(int Value READ value WRITE setValue)
    Q_PROPERTY(qlonglong hwnd READ hwnd)
public:
    explicit Gauge(QWidget *parent = nullptr) : QWidget(parent) {}

    QString caption() const { return m_caption; }
    void setCaption(const QString &text);
    int value() const { return m_value; }
    void setValue(int value);
    qlonglong hwnd() const { return qlonglong(winId()); }

    // n grows by Value; the result is the new n doubled.
    Q_INVOKABLE int Add(int &n);
    Q_INVOKABLE QString Greet(const QString &name, const QVariant &suffix);
    Q_INVOKABLE QString Cell(int row, int col) const;
    Q_INVOKABLE void setCell(int row, int col, const QString &text);
    Q_INVOKABLE void Fail();
    // Raises KeyPress and returns the key as the host's handler left it.
    Q_INVOKABLE int PressKey(int key);

signals:
    void Changed();
    void KeyPress(short &KeyAscii);
    void propertyChanged(const QString &name);

private:
    QString m_caption;
    int m_value = 0;
    QMap<QPair<int, int>, QString> m_cells;
};
