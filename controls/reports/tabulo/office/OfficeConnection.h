#pragma once

#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/uno/Sequence.hxx>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <rtl/ustring.hxx>

#include <QString>

// What the office layer's sources share of the UNO side; never included by Qt headers
// that moc reads.
namespace lumaro::office {

struct OfficeConnection {
    css::uno::Reference<css::uno::XComponentContext> context;
    css::uno::Reference<css::frame::XDesktop2> desktop;
};

inline rtl::OUString ou(const QString &s)
{
    return rtl::OUString(reinterpret_cast<const sal_Unicode *>(s.utf16()), sal_Int32(s.size()));
}

inline QString qs(const rtl::OUString &s)
{
    return QString(reinterpret_cast<const QChar *>(s.getStr()), s.getLength());
}

// A sequence of one element (the list constructor is internal to the office's own code).
template <typename T>
css::uno::Sequence<T> sequenceOf(const T &value)
{
    return css::uno::Sequence<T>(&value, 1);
}

// The file URL of a local path.
rtl::OUString fileUrl(const QString &path);

// The file URL of a local path that the office is to load (or, with `writes`, save): the
// folders on the way are judged first (platform::libraryPathRefusal), and OfficeError
// names the folder and why when another user could swap one, before the office sees it.
rtl::OUString judgedFileUrl(const QString &path, bool writes);

// The local path of a file URL; empty for none.
QString pathOfFileUrl(const rtl::OUString &url);

}  // namespace lumaro::office
