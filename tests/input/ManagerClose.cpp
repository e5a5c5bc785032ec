#include "ManagerClose.h"

#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

namespace lumaro::test {

bool closeThroughManager(const XSession &x, const QString &title)
{
    QProcess search;
    search.setProcessEnvironment(x.environment());
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                  QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$')});
    if (!search.waitForFinished(-1) || search.exitCode() != 0)
        return false;
    const QList<QByteArray> found = search.readAllStandardOutput().trimmed().split('\n');
    bool number = false;
    const uint32_t window = found.value(0).toUInt(&number);
    if (found.size() != 1 || !number)
        return false;

    // _NET_CLOSE_WINDOW to the root window, as a task bar sends it. A key press would
    // depend on where the keyboard's events go at that moment; this names the window.
    xcb_connection_t *c = xcb_connect(x.environment().value(QStringLiteral("DISPLAY")).toLocal8Bit().constData(), nullptr);
    const auto disconnect = qScopeGuard([c] { xcb_disconnect(c); });
    if (xcb_connection_has_error(c))
        return false;
    const char name[] = "_NET_CLOSE_WINDOW";
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr), &std::free);
    if (!atom)
        return false;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom->atom;
    event.data.data32[0] = XCB_CURRENT_TIME;
    event.data.data32[1] = 2;  // the request comes from a task bar or pager
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    // A round trip: the request has reached the server when the answer comes.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return !xcb_connection_has_error(c);
}

}  // namespace lumaro::test
