// How long the main window's customer list takes to show an installation's
// customers: reading the CID folder, filling the model, the first paint of the
// list. Prints the figures (median of the runs); it never judges a time, and
// fails only when the list does not hold every customer.
//
//     nv_customer_list_bench [--customers N] [--repeat N]
#include "app/uCustomerList.h"
#include "migration/uCidEnumerator.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const QString ModName = QStringLiteral("custom_aw");

void WriteInstallation(const QString& appData, int customers)
{
    for (int i = 0; i < customers; ++i) {
        const QString folder = appData + QStringLiteral("/Nivora/%1/CID/%2").arg(ModName).arg(100000 + i);
        QDir().mkpath(folder);
        QFile ini(folder + QStringLiteral("/cinfo.ini"));
        if (!ini.open(QIODevice::WriteOnly))
            return;
        ini.write(QStringLiteral("[CustomerInfo]\r\nCidExt=G\u00e4rtnerei Sonnenh\u00fcgel Nr. %1\r\nPLZ=88662\r\nLoc="
                                 "\u00dcberlingen\r\n")
                      .arg(i + 1)
                      .toLatin1());
    }
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

int IntOption(const QStringList& args, const QString& name, int fallback)
{
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args[at + 1].toInt() : fallback;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const int customers = IntOption(args, QStringLiteral("--customers"), 5000);
    const int repeat = std::max(1, IntOption(args, QStringLiteral("--repeat"), 5));

    QTemporaryDir appData;
    WriteInstallation(appData.path(), customers);
    qputenv("APPDATA", QFile::encodeName(appData.path()));

    std::vector<double> readMs, fillMs, paintMs;
    for (int run = 0; run < repeat; ++run) {
        QListView list;
        list.resize(289, 81 * 3);
        list.setUniformItemSizes(true);
        list.setResizeMode(QListView::Adjust);
        TCustomerListModel model;
        list.setModel(&model);
        list.setItemDelegate(new TCustomerLineDelegate(&list));
        list.show();
        QCoreApplication::processEvents();

        QElapsedTimer timer;
        timer.start();
        TCidEnumerator enumerator(ModName);
        std::vector<TCustomerLine> lines;
        lines.reserve(size_t(enumerator.Refresh()));
        for (auto cursor = enumerator.GetEnumerator(); cursor->MoveNext();)
            lines.push_back({cursor->Current().Cid(), cursor->Current().Description(), true});
        const qint64 read = timer.nsecsElapsed();
        model.SetCustomers(std::move(lines));
        const qint64 filled = timer.nsecsElapsed();
        list.repaint(); // lays the items out and paints the visible lines
        const qint64 painted = timer.nsecsElapsed();

        if (model.rowCount() != customers || model.CheckedCount() != customers) {
            std::fprintf(stderr, "the list holds %d of %d customers\n", model.rowCount(), customers);
            return 1;
        }
        readMs.push_back(read / 1e6);
        fillMs.push_back((filled - read) / 1e6);
        paintMs.push_back((painted - filled) / 1e6);
    }
    const double total = Median(readMs) + Median(fillMs) + Median(paintMs);
    std::printf("customers %d, runs %d (medians)\n", customers, repeat);
    std::printf("  read CID folder   %8.1f ms\n", Median(readMs));
    std::printf("  fill the model    %8.1f ms\n", Median(fillMs));
    std::printf("  first paint       %8.1f ms\n", Median(paintMs));
    std::printf("  shown             %8.1f ms (goal 150 ms for 5000: %s)\n", total,
                customers < 5000 ? "not measured at this size" : (total < 150 ? "met" : "missed"));
    return 0;
}
