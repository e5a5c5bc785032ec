// Shows the chart window with the values of its command line:
//   lumaro-chart [--bar] [--title TEXT] VALUE...
#include "app/monitoring/FrmChart.h"
#include "app/core/NumberText.h"
#include "platform/base/ProgramArguments.h"

#include <QApplication>
#include <QStringList>
#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    // Read before the application object exists: on X11 it takes "-title"/"--title"
    // and its value out of the command line as its own option.
    const QStringList args = lumaro::platform::programArguments(argc, argv);
    QApplication app(argc, argv);
    std::int16_t type = 3;
    QString title;
    std::vector<double> values;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--bar")) {
            type = 1;
        } else if (args[i] == QLatin1String("--title") && i + 1 < args.size()) {
            title = args[++i];
        } else if (const auto value = lumaro::core::StrictNumber(args[i])) {
            values.push_back(*value);
        } else {
            std::fprintf(stderr, "not a number: %s\n", qPrintable(args[i]));
            return 2;
        }
    }
    if (values.empty()) {
        std::fprintf(stderr, "usage: lumaro-chart [--bar] [--title TEXT] VALUE...\n");
        return 2;
    }
    lumaro::monitoring::FrmChart::showChart(values, static_cast<int>(values.size()), type, title);
    return 0;
}
