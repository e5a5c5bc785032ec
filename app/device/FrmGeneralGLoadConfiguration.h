#pragma once

#include "app/core/FrameCodec.h"
#include "app/device/DialogPort.h"
#include "app/device/LoadModeBlock.h"

#include <QDialog>
#include <optional>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace lumaro::monitoring {
class SerialChannel;
}

namespace lumaro::device {

// Load output mode ("负载控制配置"): reads the three load-mode registers of one
// answering station, shows them as a choice of working mode with its light-control
// settings, and writes them back. Closing it only hides it; its station list and the
// values last read stay.
class FrmGeneralGLoadConfiguration : public QDialog {
    Q_OBJECT
public:
    explicit FrmGeneralGLoadConfiguration(QWidget *parent = nullptr);

    QComboBox *Combo1 = nullptr;
    QLineEdit *TextDeviceId = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;
    QGroupBox *Frame1 = nullptr;
    QRadioButton *Option3 = nullptr;
    QRadioButton *Option5 = nullptr;
    QRadioButton *Option4 = nullptr;
    QRadioButton *Option6 = nullptr;
    QRadioButton *Option7 = nullptr;
    QComboBox *ComboOnVolt = nullptr;
    QComboBox *ComboOnDelay = nullptr;
    QComboBox *Combo2 = nullptr;
    monitoring::SerialChannel *MSComm1 = nullptr;
    int CommState = 0;

    void ClearAll();
    void Command1Click();
    void Command2Click();
    void ShowLoadMode(const core::Bytes &reply);
    // The values a write sends for the light-control lists (what was read, or typed
    // while light control is chosen).
    QString storedOnVoltage() const { return m_storedOnVolt; }
    QString storedDelay() const { return m_storedDelay; }
    std::optional<LoadWorkingMode> chosenMode() const;
    void done(int result) override;

private:
    void buildWindow();
    QRadioButton *optionButton(LoadWorkingMode mode) const;
    void selectOption(std::optional<LoadWorkingMode> mode);
    void showStoredLightValues();
    void onReply(const core::Bytes &reply);
    bool sendRequest(const QString &station, const core::Bytes &payload);

    QButtonGroup *m_options = nullptr;
    QString m_storedOnVolt;
    QString m_storedDelay;
    // The station whose block the stored values are; only its Set may send them.
    QString m_readStation;
    QString m_askedStation;
    int m_askedAddress = 0;
    DialogPort *m_port = nullptr;
};

}  // namespace lumaro::device
