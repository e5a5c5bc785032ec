#include "app/core/FrmAbout.h"

#include "app/core/MainWindowLink.h"
#include "app/core/Pictures.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace lumaro::core {
namespace {

// "宋体" where it is installed; else fonts that hold Chinese characters, so the
// labels never show empty boxes.
const QStringList kLabelFamilies{QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("NSimSun"),
                                 QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Noto Sans CJK SC"),
                                 QStringLiteral("Noto Serif CJK SC"), QStringLiteral("AR PL UMing CN")};

QLabel *label(QWidget *parent, const QString &text, int points)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setFont(FrmAbout::LabelFont(points));
    // Transparent over the picture.
    l->setAutoFillBackground(false);
    l->setAttribute(Qt::WA_TranslucentBackground);
    return l;
}

}  // namespace

QFont FrmAbout::LabelFont(int points)
{
    QFont font;
    font.setFamilies(kLabelFamilies);
    font.setPointSize(points);
    font.setBold(true);
    return font;
}

FrmAbout::FrmAbout(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("关于"));
    setWindowIcon(MainWindowIcon());
    Label2 = label(this, QStringLiteral("Lumaro"), 36);
    Label1[0] = label(this, QString(), 18);
    Label1[1] = label(this, QStringLiteral("\n\nV1.7"), 18);
    // The run of blanks moves the last sentence to a later line of the label.
    Label1[2] = label(this,
                      QStringLiteral("    通过该软件可以对光伏太阳能充电控制器一系列产品进行运行数据查看，实时监控、"
                                     "充电、放电参数的读取和查看。") +
                          QString(107, u' ') + QStringLiteral("了解更多信息，请参考用户手册。"),
                      18);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 24, 40, 32);
    layout->addWidget(Label2);
    layout->addWidget(Label1[1]);
    layout->addWidget(Label1[0]);
    layout->addWidget(Label1[2], 1);
    resize(760, 520);
}

void FrmAbout::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawPixmap(rect(), AboutPicture(size()));
}

}  // namespace lumaro::core
