/*
 * Answers format queries on dragged data. Text set through SetData wins over the drag's own text.
 * After Clear, the drag's text and files stay hidden, because nothing here resets m_cleared. The
 * source is held through a QPointer, so a deleted QMimeData reads as no data.
 */
#include "controls/input/common/DataObject.h"

#include <QUrl>

namespace lumaro::input {
namespace {
constexpr short kText = 1;
constexpr short kFiles = 15;
}  // namespace

DataObject::DataObject(const QMimeData *data, QObject *parent) : QObject(parent), m_source(data) {}

QVariant DataObject::GetData(short format) const
{
    if (format == kText) {
        if (m_hasText)
            return m_text;
        if (!m_cleared && m_source && m_source->hasText())
            return m_source->text();
    }
    if (format == kFiles)
        return files();
    return {};
}

bool DataObject::GetFormat(short format) const
{
    if (format == kText)
        return m_hasText || (!m_cleared && m_source && m_source->hasText());
    if (format == kFiles)
        return !files().isEmpty();
    return false;
}

void DataObject::SetData(const QVariant &value, short format)
{
    // Format 0 is taken as text as well.
    if (format == kText || format == 0) {
        m_text = value.toString();
        m_hasText = true;
    }
}

void DataObject::Clear()
{
    m_hasText = false;
    m_text.clear();
    m_cleared = true;
}

QStringList DataObject::files() const
{
    QStringList out;
    // After Clear, or without a source, the list is empty, so GetFormat(15) is then false.
    if (m_cleared || !m_source)
        return out;
    for (const QUrl &url : m_source->urls()) {
        if (url.isLocalFile())
            out << url.toLocalFile();
    }
    return out;
}

QMimeData *DataObject::toMimeData() const
{
    // Only the text goes over to the new object; the dragged files are not carried.
    auto *data = new QMimeData;
    const QVariant text = GetData(kText);
    if (text.isValid())
        data->setText(text.toString());
    return data;
}

}  // namespace lumaro::input
