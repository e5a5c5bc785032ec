/*
 * Sets up and drives input controls for tests. InputRig registers the two control libraries with
 * regsvr32, then shows and activates a host form, and its helpers reach each control and its inner
 * text box by the name given to add. The destructor releases the form explicitly, so the form is
 * gone before m_registry is destroyed.
 */
#include "InputTestSupport.h"

#include "tests/support/HostFormLog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>
#include <gtest/gtest.h>

namespace lumaro::test {

QString inputLibrary(const QString &file)
{
    return binFile(file);
}

bool windowSystemAsksToClose(QWidget &window)
{
    QCloseEvent close;
    // As the platform delivers it: spontaneous, through the application's filters.
    QSpontaneKeyEvent::setSpontaneous(&close);
    QApplication::instance()->notify(&window, &close);
    // The result is whether the window's close handling left the event accepted, which lets the
    // close go on.
    return close.isAccepted();
}

InputRig::InputRig() : m_form(std::make_unique<control::HostForm>())
{
    // /s keeps regsvr32 silent. A nonzero exit fails the test with the tool's error text, but
    // construction carries on.
    const ToolRun run = regsvr32({"/s", inputLibrary("Entrix.ocx"), inputLibrary("Memora.ocx")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    m_form->resize(640, 400);
    m_form->show();
    m_form->activateWindow();
    // Focus-dependent tests need the form active, so this waits for the window system to activate
    // it before any case runs.
    EXPECT_TRUE(QTest::qWaitForWindowActive(m_form.get()));
}

InputRig::~InputRig()
{
    m_form.reset();
}

control::SitedControl *InputRig::add(const QString &progId, const QString &name, const QRect &twips)
{
    QString error;
    control::SitedControl *c = m_form->addControl(progId, name, twips, &error);
    EXPECT_TRUE(c) << error.toStdString();
    return c;
}

QLineEdit *InputRig::box(const QString &name)
{
    // Null when the control has no QLineEdit named TextBox, as with a memo.
    return widget(name)->findChild<QLineEdit *>(QStringLiteral("TextBox"));
}

QWidget *InputRig::anyBox(const QString &name)
{
    return widget(name)->findChild<QWidget *>(QStringLiteral("TextBox"));
}

QString InputRig::shown(const QString &name)
{
    QWidget *b = anyBox(name);
    if (auto *line = qobject_cast<QLineEdit *>(b))
        return line->text();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(b))
        return plain->toPlainText();
    // Empty when the box is neither a QLineEdit nor a QPlainTextEdit.
    return {};
}

QStringList InputRig::takeNotifications()
{
    return test::takeNotifications(*m_form);
}

}  // namespace lumaro::test
