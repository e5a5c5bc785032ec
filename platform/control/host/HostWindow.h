#pragma once

#include <QMainWindow>

class QComboBox;
class QPlainTextEdit;
class QTableWidget;

// The control host's window: the form with its sited controls, the property list of the
// chosen control (values read and written by name) and the event log.
namespace lumaro::control {

class HostForm;

class HostWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit HostWindow(QWidget *parent = nullptr);

    HostForm *form() const { return m_form; }
    // Opens a saved form; false with a message box when it cannot be read.
    bool openForm(const QString &path);
    bool saveForm(const QString &path);
    QTableWidget *propertyList() const { return m_properties; }
    void showProperties(const QString &controlName);

private:
    void addControlByDialog();
    void refreshControlList();
    void onPropertyEdited(int row, int column);

    HostForm *m_form;
    QComboBox *m_controls;
    QTableWidget *m_properties;
    QPlainTextEdit *m_log;
    QString m_path;
    bool m_filling = false;
};

}  // namespace lumaro::control
