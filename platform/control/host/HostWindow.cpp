/*
 * Provides a main window that shows a HostForm next to a control chooser, a property table and an
 * event log. File actions load and save the form, and the window remembers the last path that
 * succeeded. The form's signals drive the view: controlsChanged rebuilds the chooser, and a
 * property change on the selected control refills the table. Editing a value cell writes it to the
 * control through its dispatch, then rereads the whole table. m_filling keeps these writes from
 * firing while the table is being filled.
 */
#include "platform/control/host/HostWindow.h"

#include "platform/base/MessageBox.h"
#include "platform/control/host/HostForm.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace lumaro::control {

HostWindow::HostWindow(QWidget *parent)
    : QMainWindow(parent), m_form(new HostForm), m_controls(new QComboBox),
      m_properties(new QTableWidget(0, 2)), m_log(new QPlainTextEdit)
{
    setWindowTitle(QStringLiteral("Control host"));
    auto *side = new QWidget;
    auto *layout = new QVBoxLayout(side);
    layout->setContentsMargins(0, 0, 0, 0);
    m_properties->setHorizontalHeaderLabels({QStringLiteral("Property"), QStringLiteral("Value")});
    m_properties->horizontalHeader()->setStretchLastSection(true);
    m_properties->verticalHeader()->hide();
    m_log->setReadOnly(true);
    // The log view keeps at most 2000 lines and drops the oldest ones.
    m_log->setMaximumBlockCount(2000);
    layout->addWidget(m_controls);
    layout->addWidget(m_properties, 3);
    layout->addWidget(m_log, 2);
    auto *splitter = new QSplitter;
    splitter->addWidget(m_form);
    splitter->addWidget(side);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    setCentralWidget(splitter);
    resize(960, 560);

    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("&Open..."), this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("Forms (*.json)"));
        if (!path.isEmpty())
            openForm(path);
    });
    // Save writes to the last path that opened or saved successfully, and asks for a path only
    // when there is none.
    file->addAction(QStringLiteral("&Save"), this, [this] {
        QString path = m_path;
        if (path.isEmpty())
            path = QFileDialog::getSaveFileName(this, QString(), QString(), QStringLiteral("Forms (*.json)"));
        if (!path.isEmpty())
            saveForm(path);
    });
    file->addAction(QStringLiteral("Save &as..."), this, [this] {
        const QString path = QFileDialog::getSaveFileName(this, QString(), QString(), QStringLiteral("Forms (*.json)"));
        if (!path.isEmpty())
            saveForm(path);
    });
    menuBar()->addMenu(QStringLiteral("&Control"))
        ->addAction(QStringLiteral("&Add..."), this, &HostWindow::addControlByDialog);

    connect(m_form, &HostForm::eventLogged, m_log, &QPlainTextEdit::appendPlainText);
    connect(m_form, &HostForm::controlsChanged, this, &HostWindow::refreshControlList);
    // Only the control name is used: any change on the selected control refills its whole table.
    connect(m_form, &HostForm::controlPropertyChanged, this, [this](const QString &name) {
        if (name == m_controls->currentText())
            showProperties(name);
    });
    connect(m_controls, &QComboBox::currentTextChanged, this, &HostWindow::showProperties);
    connect(m_properties, &QTableWidget::cellChanged, this, &HostWindow::onPropertyEdited);
}

bool HostWindow::openForm(const QString &path)
{
    QString error;
    // On failure m_path is left as it was, so Save still targets the previous file.
    if (!m_form->load(path, &error)) {
        platform::showMessage(error, platform::MessageButtons::Ok, platform::MessageIcon::Warning, this,
                              windowTitle());
        return false;
    }
    m_path = path;
    // A form can load while some controls fail. Their problems go to the log instead of a message
    // box.
    for (const QString &problem : m_form->loadErrors())
        m_log->appendPlainText(problem);
    return true;
}

bool HostWindow::saveForm(const QString &path)
{
    QString error;
    if (!m_form->save(path, &error)) {
        platform::showMessage(error, platform::MessageButtons::Ok, platform::MessageIcon::Warning, this,
                              windowTitle());
        return false;
    }
    m_path = path;
    statusBar()->showMessage(QStringLiteral("Saved %1").arg(path), 5000);
    return true;
}

void HostWindow::addControlByDialog()
{
    bool ok = false;
    const QString progId = QInputDialog::getText(this, windowTitle(), QStringLiteral("Program identifier:"),
                                                 QLineEdit::Normal, QStringLiteral("Entrix.Entrix"), &ok);
    if (!ok || progId.isEmpty())
        return;
    // The name stem is the last dot-separated part, so "Entrix.Entrix" gives "Entrix". The first
    // unused name of Entrix1, Entrix2 and so on is chosen, compared case-insensitively.
    const QString stem = progId.section(QLatin1Char('.'), -1);
    QString name;
    for (int i = 1; name.isEmpty() || m_form->control(name); ++i)
        name = stem + QString::number(i);
    // Each new control goes 480 twips below the previous one. With two controls already on the
    // form, the new one's top is 240 + 2 × 480 = 1200.
    const int top = 240 + int(m_form->controls().size()) * 480;
    QString error;
    if (!m_form->addControl(progId, name, QRect(240, top, 1800, 285), &error))
        platform::showMessage(error, platform::MessageButtons::Ok, platform::MessageIcon::Warning, this, windowTitle());
}

void HostWindow::refreshControlList()
{
    const QString current = m_controls->currentText();
    // Signals are blocked so that clearing and refilling the chooser does not call showProperties
    // for every item. The table is filled once at the end.
    QSignalBlocker block(m_controls);
    m_controls->clear();
    for (const auto &c : m_form->controls())
        m_controls->addItem(c->name);
    const int index = m_controls->findText(current);
    // The previous selection is kept if it is still there. Otherwise the last control is selected,
    // which is the newly added one. With no controls, the index is -1 and the table stays empty.
    m_controls->setCurrentIndex(index >= 0 ? index : m_controls->count() - 1);
    showProperties(m_controls->currentText());
}

void HostWindow::showProperties(const QString &controlName)
{
    // The flag makes onPropertyEdited ignore the cellChanged signals that filling the table
    // raises.
    m_filling = true;
    m_properties->setRowCount(0);
    SitedControl *c = m_form->control(controlName);
    if (c && c->dispatch) {
        for (const com::MemberInfo &m : c->dispatch->classInfo().interface.members) {
            // Only properties without parameters are listed, since a table cell has room for one
            // value.
            if (m.kind != com::MemberKind::Property || !m.params.isEmpty())
                continue;
            const com::DispatchResult value = c->dispatch->get(m.name);
            const int row = m_properties->rowCount();
            m_properties->insertRow(row);
            auto *name = new QTableWidgetItem(m.name);
            name->setFlags(Qt::ItemIsEnabled);
            name->setToolTip(m.description);
            const bool object = value.value.metaType().flags().testFlag(QMetaType::PointerToQObject);
            QString shown = object ? QStringLiteral("(%1)").arg(m.type) : value.value.toString();
            // OLE_COLOR values are shown as eight uppercase hex digits between &H and &. For
            // example, an int of -2147483643 is shown as &H80000005&.
            if (m.type == QLatin1String("OLE_COLOR") && value.ok())
                shown = QStringLiteral("&H%1&").arg(quint32(value.value.toInt()), 8, 16, QLatin1Char('0')).toUpper();
            auto *item = new QTableWidgetItem(shown);
            // Object values, read-only properties and properties that failed to read cannot be
            // edited, so onPropertyEdited is only reached for values that can be written back as
            // text.
            if (m.readOnly || object || !value.ok())
                item->setFlags(Qt::ItemIsEnabled);
            m_properties->setItem(row, 0, name);
            m_properties->setItem(row, 1, item);
        }
    }
    m_filling = false;
}

void HostWindow::onPropertyEdited(int row, int column)
{
    if (m_filling || column != 1)
        return;
    SitedControl *c = m_form->control(m_controls->currentText());
    if (!c || !c->dispatch)
        return;
    const QString property = m_properties->item(row, 0)->text();
    QVariant value = m_properties->item(row, 1)->text();
    // Colours are shown and typed as &H80000005& (or a plain number).
    const QString text = value.toString().trimmed();
    if (text.startsWith(QLatin1String("&H"), Qt::CaseInsensitive)) {
        bool ok = false;
        // For example, "&H80000005&" loses "&H" and its trailing "&", parses as 0x80000005 and is
        // passed on as qint32 -2147483643. Text that does not parse is sent unchanged.
        const quint32 number = text.mid(2).remove(QLatin1Char('&')).toUInt(&ok, 16);
        if (ok)
            value = qint32(number);
    }
    const com::DispatchResult r = c->dispatch->put(property, value);
    if (!r.ok())
        statusBar()->showMessage(QStringLiteral("%1: %2").arg(property, r.description), 8000);
    // The table is reread even after a failed put, so the cell shows the control's actual value
    // instead of the rejected text.
    showProperties(c->name);
}

}  // namespace lumaro::control
