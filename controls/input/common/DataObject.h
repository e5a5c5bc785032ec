#pragma once

#include <QMimeData>
#include <QObject>
#include <QPointer>
#include <QVariant>

// The DataObject of drag and drop events: the dragged data seen by clipboard format
// number (1 text, 15 file list), over the QMimeData of the drag.
namespace lumaro::input {

class DataObject : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList Files READ files)
public:
    explicit DataObject(const QMimeData *data = nullptr, QObject *parent = nullptr);

    Q_INVOKABLE QVariant GetData(short format) const;
    Q_INVOKABLE bool GetFormat(short format) const;
    Q_INVOKABLE void SetData(const QVariant &value, short format);
    Q_INVOKABLE void Clear();
    QStringList files() const;

    // What a drop source hands over: the data set on this object, or the drag's own.
    QMimeData *toMimeData() const;

private:
    QPointer<const QMimeData> m_source;
    QString m_text;
    bool m_hasText = false;
    bool m_cleared = false;
};

}  // namespace lumaro::input
