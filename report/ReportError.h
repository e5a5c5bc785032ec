#pragma once

#include <QString>
#include <stdexcept>

namespace lumaro::report {

// A failure that ends the report run: the program shows its number and description and
// ends with a non-zero status.
class ReportError : public std::runtime_error {
public:
    ReportError(qint32 number, const QString &description)
        : std::runtime_error(description.toStdString()), m_number(number)
    {
    }
    qint32 number() const { return m_number; }
    QString description() const { return QString::fromUtf8(what()); }

private:
    qint32 m_number;
};

}  // namespace lumaro::report
