#pragma once

#include <QString>
#include <stdexcept>

namespace lumaro::office {

// A failure of the spreadsheet engine or of the work around it, with a description a
// user can act on.
class OfficeError : public std::runtime_error {
public:
    explicit OfficeError(const QString &description) : std::runtime_error(description.toStdString()) {}
    QString description() const { return QString::fromUtf8(what()); }
};

}  // namespace lumaro::office
