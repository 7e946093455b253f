// The main window and the scanner read-out, driven as a user would, with the
// real worker, the reference server, a sample installation and a simulated scanner.
#include "app/uAbout.h"
#include "app/uCustomerList.h"
#include "app/uMain.h"
#include "app/uReadProgress.h"
#include "config/uConfiguration.h"
#include "jobs/uJobRegistration.h"
#include "jobs/uJobWorker.h"
#include "jobs/uProgressReport.h"
#include "migration/uCidEnumerator.h"
#include "tests/app/uWizardTestSupport.h"
#include "tests/support/uAccessibleTree.h"
#include "tests/support/uEnglishWords.h"
#include "tests/support/uModalAnswers.h"
#include "tests/support/uScreenshot.h"
#include "tests/support/uWindowFit.h"
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QWindow>
#include <gtest/gtest.h>
#include <optional>

namespace {

[[maybe_unused]] const auto* const WorldRegistered = ::testing::AddGlobalTestEnvironment(new TWizardWorldEnvironment);

template <typename T>
T* Control(const QWidget& window, const char* name)
{
    T* control = window.findChild<T*>(QString::fromLatin1(name));
    EXPECT_TRUE(control) << name;
    return control;
}

QString AccessibleName(QWidget* control)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

QStringList Lines(const QAbstractItemView* list)
{
    QStringList lines;
    const QAbstractItemModel* model = list->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        lines << index.data().toString() +
                     (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStringLiteral(" +") : QString());
    }
    return lines;
}

void SetCurrentRow(QAbstractItemView* list, int row)
{
    list->setCurrentIndex(list->model()->index(row, 0));
}

// Toggles every line of a check list with the keyboard.
void ToggleAllWithSpace(QAbstractItemView* list)
{
    list->setFocus();
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        SetCurrentRow(list, row);
        QTest::keyClick(list, Qt::Key_Space);
    }
}

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        World->Scanner().SetFault(TCs1504Simulator::TFault::None);
        Window = std::make_unique<TfrmMain>(World->Objects(), World->ProgressReport());
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    }

    std::unique_ptr<TfrmMain> Window;
};

TEST_F(MainWindow, ListsTheCustomersAndTheEditionsKindsAllTicked)
{
    QStringList customers;
    TCidEnumerator enumerator(World->Objects().Configuration().ModName());
    enumerator.Refresh();
    for (auto cursor = enumerator.GetEnumerator(); cursor->MoveNext();)
        customers << cursor->Current().Description() + QStringLiteral(" [") + cursor->Current().Cid() +
                         QStringLiteral("] +");
    ASSERT_EQ(customers.size(), 3);
    EXPECT_EQ(Lines(Control<QListView>(*Window, "clbCids")), customers);

    QList<TJobKindItem> kinds;
    World->Objects().JobRepository().FillList(kinds);
    QStringList kindLines;
    for (const TJobKindItem& kind : kinds)
        kindLines << kind.DisplayName + QStringLiteral(" +");
    EXPECT_EQ(Lines(Control<QListWidget>(*Window, "cblJobs")), kindLines);

    EXPECT_EQ(Window->windowTitle(), QStringLiteral("Ardenwald Brisko Migration"));
    EXPECT_EQ(Control<QLabel>(*Window, "labComPort")->text(), QStringLiteral("COM1"));
    EXPECT_EQ(Control<QLabel>(*Window, "labSerNbr")->text(), QStringLiteral("unbekannt"));
    EXPECT_TRUE(Control<QPushButton>(*Window, "btnReadScanner")->isEnabled());
    EXPECT_TRUE(Control<QPushButton>(*Window, "btnSend")->isEnabled());
}

TEST_F(MainWindow, SendNeedsACustomerAndAKindOrAReadSerial)
{
    auto send = Control<QPushButton>(*Window, "btnSend");
    auto cids = Control<QListView>(*Window, "clbCids");
    auto kinds = Control<QListWidget>(*Window, "cblJobs");

    ToggleAllWithSpace(cids);
    EXPECT_FALSE(send->isEnabled()) << "no customer ticked: " << Lines(cids).join(QLatin1Char('|')).toStdString();
    SetCurrentRow(cids, 1);
    QTest::keyClick(cids, Qt::Key_Space);
    EXPECT_TRUE(send->isEnabled());

    ToggleAllWithSpace(kinds);
    EXPECT_FALSE(send->isEnabled()) << "one customer, no kind, no serial";

    World->Scanner().SetDeviceId(QByteArray::fromHex("00A1B2C3D4E5F607"));
    QTest::mouseClick(Control<QPushButton>(*Window, "btnReadScanner"), Qt::LeftButton);
    ASSERT_TRUE(
        WaitUntil([&] { return Control<QLabel>(*Window, "labSerNbr")->text() == QStringLiteral("00A1B2C3D4E5F607"); }));
    EXPECT_TRUE(send->isEnabled()) << "a login alone binds the read scanner";

    SetCurrentRow(cids, 1);
    QTest::keyClick(cids, Qt::Key_Space);
    EXPECT_FALSE(send->isEnabled()) << "never without a customer";
}

TEST_F(MainWindow, WithoutCustomerFoldersSendStaysDisabledEvenWithASerial)
{
    QTemporaryDir empty;
    const TScopedEnv appData("APPDATA", QFile::encodeName(empty.path()));
    TfrmMain window(World->Objects(), World->ProgressReport());
    window.show();
    EXPECT_EQ(Control<QListView>(window, "clbCids")->model()->rowCount(), 0);
    // Instead of an empty list: where the program looked, and what to do.
    auto none = Control<QLabel>(window, "labNoCustomers");
    EXPECT_TRUE(none->isVisible());
    EXPECT_FALSE(Control<QListView>(window, "clbCids")->isVisible());
    EXPECT_TRUE(none->text().contains(empty.path() + QStringLiteral("/Nivora/custom_aw")))
        << none->text().toStdString();
    EXPECT_TRUE(none->text().contains(QStringLiteral("APPDATA")));
    EXPECT_TRUE(none->text().contains(QStringLiteral("WINEPREFIX")));
    EXPECT_TRUE(none->text().contains(QStringLiteral("Starten Sie das Programm als der Benutzer")));
    EXPECT_EQ(TextsThatDoNotFit(&window), QStringList());
    SaveScreenshot(&window, QStringLiteral("main-no-installation"));
    auto send = Control<QPushButton>(window, "btnSend");
    EXPECT_FALSE(send->isEnabled());

    World->Scanner().SetDeviceId(QByteArray::fromHex("1122334455667788"));
    QTest::mouseClick(Control<QPushButton>(window, "btnReadScanner"), Qt::LeftButton);
    ASSERT_TRUE(
        WaitUntil([&] { return Control<QLabel>(window, "labSerNbr")->text() == QStringLiteral("1122334455667788"); }));
    EXPECT_FALSE(send->isEnabled()) << "a serial alone does not make a run without customers";
}

TEST(MainWindowInstallation, AnInstallationWithoutCustomersSaysSoAndNamesItsFolder)
{
    TLongNamesInstallation installation(0);
    QDir().mkpath(installation.AppData() + QStringLiteral("/Nivora/custom_aw/CID"));
    TfrmMain window(World->Objects(), World->ProgressReport());
    window.show();
    const QString text = Control<QLabel>(window, "labNoCustomers")->text();
    EXPECT_TRUE(text.contains(QStringLiteral("enth\u00e4lt keine Kundennummer"))) << text.toStdString();
    EXPECT_TRUE(text.contains(installation.AppData() + QStringLiteral("/Nivora/custom_aw/CID"))) << text.toStdString();
}

TEST_F(MainWindow, AllNoneAndCtrlATickTheCustomersAndTheCountFollows)
{
    auto cids = Control<QListView>(*Window, "clbCids");
    auto count = Control<QLabel>(*Window, "labCidsChecked");
    auto send = Control<QPushButton>(*Window, "btnSend");
    QAction* all = nullptr;
    QAction* none = nullptr;
    for (QAction* action : cids->actions()) {
        if (action->text() == QStringLiteral("Alle ausw\u00e4hlen"))
            all = action;
        if (action->text() == QStringLiteral("Keine ausw\u00e4hlen"))
            none = action;
    }
    ASSERT_TRUE(all && none) << "both in the list's context menu";
    EXPECT_EQ(cids->contextMenuPolicy(), Qt::ActionsContextMenu);
    EXPECT_EQ(count->text(), QStringLiteral("3 von 3 ausgew\u00e4hlt"));

    struct TStep {
        const char* What;
        std::function<void()> Do;
        QString Count;
        bool Send;
    };
    const TStep steps[] = {
        {.What = "button none",
         .Do = [&] { Control<QPushButton>(*Window, "btnCheckNone")->click(); },
         .Count = QStringLiteral("0 von 3 ausgew\u00e4hlt"),
         .Send = false},
        {.What = "space on the second",
         .Do =
             [&] {
                 cids->setFocus();
                 SetCurrentRow(cids, 1);
                 QTest::keyClick(cids, Qt::Key_Space);
             },
         .Count = QStringLiteral("1 von 3 ausgew\u00e4hlt"),
         .Send = true},
        {.What = "ctrl+a",
         .Do =
             [&] {
                 cids->setFocus();
                 QTest::keyClick(cids, Qt::Key_A, Qt::ControlModifier);
             },
         .Count = QStringLiteral("3 von 3 ausgew\u00e4hlt"),
         .Send = true},
        {.What = "menu none",
         .Do = [&] { none->trigger(); },
         .Count = QStringLiteral("0 von 3 ausgew\u00e4hlt"),
         .Send = false},
        {.What = "button all",
         .Do = [&] { Control<QPushButton>(*Window, "btnCheckAll")->click(); },
         .Count = QStringLiteral("3 von 3 ausgew\u00e4hlt"),
         .Send = true},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.What);
        step.Do();
        EXPECT_EQ(count->text(), step.Count);
        EXPECT_EQ(send->isEnabled(), step.Send);
    }
    EXPECT_EQ(Lines(cids).filter(QStringLiteral(" +")).size(), 3);
}

TEST_F(MainWindow, ReadingTheScannerShowsTheSerialThenAFailedReadsText)
{
    auto read = Control<QPushButton>(*Window, "btnReadScanner");
    auto serial = Control<QLabel>(*Window, "labSerNbr");
    TReadProgressForm* const progressForm = Control<TReadProgressForm>(*Window, "TReadProgressForm");
    ASSERT_NE(progressForm, nullptr);
    TReadProgressForm& progress = *progressForm;

    World->Scanner().SetDeviceId(QByteArray::fromHex("0123456789ABCDEF"));
    // With the keyboard: the focus does not move on to a button that ends the program.
    Window->activateWindow();
    read->setFocus();
    QTest::keyClick(read, Qt::Key_Space);
    EXPECT_NE(QApplication::focusWidget(), Control<QPushButton>(*Window, "btnCancel"));
    EXPECT_EQ(QApplication::focusWidget(), Control<QWidget>(*Window, "clbCids"));
    EXPECT_TRUE(progress.isVisible());
    EXPECT_EQ(progress.windowTitle(), QStringLiteral("Seriennummer auslesen"));
    EXPECT_EQ(Control<QLabel>(progress, "labWhat")->text(), QStringLiteral("Kontaktiere Scanner..."));
    EXPECT_FALSE(read->isEnabled()) << "one read at a time";
    EXPECT_TRUE(QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor);
    EXPECT_EQ(TextsThatDoNotFit(&progress), QStringList());
    // A tool window on the screen, centred on the main window.
    EXPECT_TRUE(progress.windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(progress.screen()->availableGeometry().contains(progress.frameGeometry()))
        << progress.frameGeometry().x() << "," << progress.frameGeometry().y() << " in " << Window->frameGeometry().x()
        << "," << Window->frameGeometry().y() << " " << Window->width() << "x" << Window->height();
    const QPoint offCentre = progress.frameGeometry().center() - Window->frameGeometry().center();
    EXPECT_LE(std::abs(offCentre.x()), 2);
    EXPECT_LE(std::abs(offCentre.y()), 2);
    SaveScreenshot(&progress, QStringLiteral("read-progress"));

    ASSERT_TRUE(WaitUntil([&] { return serial->text() == QStringLiteral("0123456789ABCDEF"); }));
    EXPECT_TRUE(read->isEnabled());
    // Told to a screen reader, which hears of it without the focus moving there.
    EXPECT_EQ(serial->accessibleDescription(), QStringLiteral("Seriennummer: 0123456789ABCDEF"));
    EXPECT_FALSE(progress.isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the cursor is restored";

    World->Scanner().SetFault(TCs1504Simulator::TFault::Silent);
    QTest::mouseClick(read, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return serial->text() == QStringLiteral("(Fehler beim Auslesen)"); }, 30000));
    EXPECT_TRUE(read->isEnabled());
    EXPECT_FALSE(progress.isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MainWindow, InfoOnF1AndInTheContextMenuShowsTheAboutDialog)
{
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    QAction* info = nullptr;
    for (QAction* action : Window->actions()) {
        if (action->text() == QStringLiteral("Info..."))
            info = action;
    }
    ASSERT_TRUE(info);
    EXPECT_EQ(Window->contextMenuPolicy(), Qt::ActionsContextMenu);
    const std::function<void()> triggers[] = {[&] { QTest::keyClick(Window.get(), Qt::Key_F1); },
                                              [&] { info->trigger(); }};
    for (const auto& trigger : triggers) {
        QString title;
        QWidget* owner = nullptr;
        TModalAnswers answers({[&](QWidget& dialog) {
            title = dialog.windowTitle();
            owner = dialog.parentWidget();
            QTest::keyClick(&dialog, Qt::Key_Escape);
        }});
        trigger();
        EXPECT_EQ(answers.Answered(), 1);
        EXPECT_EQ(title, QStringLiteral("\u00dcber Brisko Migration"));
        EXPECT_EQ(owner, Window.get());
    }
}

TEST_F(MainWindow, EveryTextFitsItsControl)
{
    EXPECT_EQ(TextsThatDoNotFit(Window.get()), QStringList());
    SaveScreenshot(Window.get(), QStringLiteral("main"));
}

// Every control lies inside the window and the window inside the screen.
QStringList ControlsOffTheWindow(const QWidget& window)
{
    QStringList off;
    if (!window.screen()->availableGeometry().contains(window.frameGeometry()))
        off << QStringLiteral("the window");
    for (const QWidget* control : window.findChildren<QWidget*>()) {
        if (!control->isVisibleTo(&window) || control->isWindow())
            continue;
        const QRect inWindow(control->mapTo(&window, QPoint(0, 0)), control->size());
        if (!window.rect().contains(inWindow))
            off << control->objectName();
    }
    return off;
}

// The customer number of every line shown shows whole; a long name gives way.
QStringList NumbersNotShownWhole(const QListView& list)
{
    QStringList problems;
    const auto* delegate = dynamic_cast<const TCustomerLineDelegate*>(list.itemDelegate());
    if (!delegate)
        return {QStringLiteral("no customer line delegate")};
    const QRect viewport = list.viewport()->rect();
    for (int row = 0; row < list.model()->rowCount(); ++row) {
        const QModelIndex index = list.model()->index(row, 0);
        const QRect line = list.visualRect(index);
        // Rows scrolled partly out of sight are whole once scrolled to.
        if (line.top() < viewport.top() || line.bottom() > viewport.bottom())
            continue;
        QStyleOptionViewItem option;
        option.initFrom(list.viewport());
        option.rect = line;
        option.widget = &list;
        const TCustomerLineLayout layout =
            LayOutCustomerLine(delegate->TextRect(option, index), list.fontMetrics(),
                               index.data(TCustomerListModel::DescriptionRole).toString(),
                               index.data(TCustomerListModel::CidRole).toString());
        if (!viewport.contains(layout.NumberRect) ||
            list.fontMetrics().horizontalAdvance(layout.Number) > layout.NumberRect.width() ||
            layout.DescriptionRect.right() >= layout.NumberRect.left())
            problems << index.data().toString();
    }
    return problems;
}

TEST(MainWindowLongNames, FitsTheScreenAtEveryFontSizeWithFourAndTwoHundredLongNames)
{
    struct TCase {
        int Customers;
        int Points;
    };
    const TCase cases[] = {{.Customers = 4, .Points = 8},    {.Customers = 4, .Points = 11},
                           {.Customers = 4, .Points = 14},   {.Customers = 200, .Points = 8},
                           {.Customers = 200, .Points = 11}, {.Customers = 200, .Points = 14}};
    const QFont before = QApplication::font();
    for (const TCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 customers, %2 pt").arg(c.Customers).arg(c.Points).toStdString());
        TLongNamesInstallation installation(c.Customers);
        QFont font = before;
        font.setPointSize(c.Points);
        QApplication::setFont(font);
        TfrmMain window(World->Objects(), World->ProgressReport());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        auto cids = Control<QListView>(window, "clbCids");
        EXPECT_EQ(cids->model()->rowCount(), c.Customers);
        EXPECT_EQ(TextsThatDoNotFit(&window), QStringList());
        EXPECT_EQ(ControlsOffTheWindow(window), QStringList());
        EXPECT_EQ(NumbersNotShownWhole(*cids), QStringList());
        EXPECT_TRUE(cids->visualRect(cids->model()->index(0, 0)).height() >=
                    cids->fontMetrics().ascent() + cids->fontMetrics().descent());
        // At its default size the list shows four customers whole, whatever the font.
        EXPECT_GE(cids->viewport()->height() / cids->visualRect(cids->model()->index(0, 0)).height(),
                  std::min(c.Customers, 4));
        SaveScreenshot(&window, QStringLiteral("main-%1-customers-%2pt").arg(c.Customers).arg(c.Points));

        // Resizable, and the room goes to the lists.
        EXPECT_LT(window.minimumSize().height(), window.maximumSize().height());
        const int listHeight = cids->height();
        window.resize(window.width() + 200, window.height() + 100);
        QApplication::processEvents();
        EXPECT_GT(cids->height(), listHeight);
        EXPECT_EQ(NumbersNotShownWhole(*cids), QStringList());
        if (c.Customers == 200 && c.Points == 8)
            SaveScreenshot(&window, QStringLiteral("main-200-customers-wide"));
    }
    QApplication::setFont(before);
}

TEST_F(MainWindow, EnterSendsAndEveryControlHasItsOwnMnemonic)
{
    EXPECT_EQ(MnemonicProblems(Window.get()), QStringList());
    auto send = Control<QPushButton>(*Window, "btnSend");
    EXPECT_TRUE(send->isDefault());
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    // Alt+D presses "Daten übertragen"; Enter on it or in the list does too. Each
    // asks for the login, cancelled here.
    const std::function<void()> presses[] = {
        [&] {
            Control<QWidget>(*Window, "clbCids")->setFocus();
            QTest::keyClick(Control<QWidget>(*Window, "clbCids"), Qt::Key_D, Qt::AltModifier);
        },
        [&] {
            send->setFocus();
            QTest::keyClick(send, Qt::Key_Return);
        },
        [&] {
            Control<QWidget>(*Window, "clbCids")->setFocus();
            QTest::keyClick(Control<QWidget>(*Window, "clbCids"), Qt::Key_Enter, Qt::KeypadModifier);
        },
    };
    int press = 0;
    for (const auto& pressSend : presses) {
        SCOPED_TRACE(press++);
        TModalAnswers answers({LoginStep(QString(), QString(), false)});
        pressSend();
        EXPECT_TRUE(WaitUntil([&] { return answers.Answered() == 1; }, 5000));
        EXPECT_EQ(answers.Unexpected(), 0);
    }
}

TEST_F(MainWindow, EveryControlHasAnAccessibleNameAndTabGoesTopToBottom)
{
    const QStringList order = {QStringLiteral("clbCids"),        QStringLiteral("btnCheckAll"),
                               QStringLiteral("btnCheckNone"),   QStringLiteral("cblJobs"),
                               QStringLiteral("btnReadScanner"), QStringLiteral("btnCancel"),
                               QStringLiteral("btnSend")};
    // With no window manager to give it the keyboard, the window takes it itself.
    EXPECT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == Control<QWidget>(*Window, "clbCids"); }, 2000));
    QWidget* current = Control<QWidget>(*Window, "clbCids");
    for (int i = 1; i < order.size(); ++i) {
        current = current->nextInFocusChain();
        while (current && current->focusPolicy() == Qt::NoFocus)
            current = current->nextInFocusChain();
        ASSERT_TRUE(current);
        EXPECT_EQ(current->objectName(), order[i]);
    }
    // A frame with the window's title, not a nameless filler.
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(Window.get());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral("Ardenwald Brisko Migration"));
    SaveAccessibleTree(Window.get(), QStringLiteral("main"));
    // A screen reader tells the two lists apart by the labels that name them.
    EXPECT_EQ(AccessibleName(Control<QWidget>(*Window, "clbCids")), QStringLiteral("Kundennummern"));
    EXPECT_EQ(AccessibleName(Control<QWidget>(*Window, "cblJobs")), QStringLiteral("\u00dcbernehmen:"));
    for (QWidget* control : Window->findChildren<QWidget*>()) {
        if (control->isVisible() && control->focusPolicy() != Qt::NoFocus) {
            EXPECT_FALSE(AccessibleName(control).isEmpty()) << control->objectName().toStdString();
        }
    }
}

// The faults of a run as the main window tells them, in German and in French:
// the error box and the summary hold no English sentence.
TEST(MainWindowFaults, AFailedRunIsToldWithoutAnEnglishSentenceInGermanAndInFrench)
{
    const QString installation = World->AppData() + QStringLiteral("/Nivora/custom_aw/");
    const QString customer =
        QDir(installation + QStringLiteral("CID")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name).value(0);
    ASSERT_FALSE(customer.isEmpty());
    struct TCase {
        const char* Name;
        QString Damaged = QString(); // the file the fault replaces; empty: none
        QByteArray Bytes = QByteArray();
        const char* Proxy = nullptr; // a proxy nothing listens at: the connection is refused
        QString German;              // a part of the box's text
        QString French;
    };
    const TCase cases[] = {
        {.Name = "damaged database",
         .Damaged = installation + QStringLiteral("CommonData/nivora.db"),
         .Bytes = QByteArray(4096, 'x'),
         .German = "kann nicht gelesen werden (SQLite-Fehler 26).",
         .French = "ne peut pas \u00eatre lue (erreur SQLite 26)."},
        {.Name = "damaged archive",
         .Damaged = installation + QStringLiteral("CID/") + customer + QStringLiteral("/de_orders.hs2"),
         .Bytes = "PK\x03\x04 kein Archiv",
         .German = "kann nicht ge\u00f6ffnet werden (libzip-Fehler 19).",
         .French = "ne peut pas \u00eatre ouverte (erreur libzip 19)."},
        {.Name = "refused connection",
         .Proxy = "http://127.0.0.1:1",
         .German = "Es konnte keine Verbindung mit dem Server hergestellt werden",
         .French = "Aucune connexion au serveur n'a pu \u00eatre \u00e9tablie"},
    };
    for (const bool french : {false, true}) {
        QTranslator translation;
        if (french) {
            ASSERT_TRUE(translation.load(QStringLiteral("nivora-migration_fr"), QStringLiteral(":/translations")));
            QCoreApplication::installTranslator(&translation);
        }
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(french ? "French: " : "German: ") + c.Name);
            const QByteArray original = c.Damaged.isEmpty() ? QByteArray() : ReadFileBytes(c.Damaged);
            if (!c.Damaged.isEmpty())
                WriteFileBytes(c.Damaged, c.Bytes);
            std::optional<TScopedEnv> proxy;
            if (c.Proxy)
                proxy.emplace("http_proxy", QByteArray(c.Proxy));

            TfrmMain window(World->Objects(), World->ProgressReport());
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            TShownBox box;
            TShownSummary summary;
            TModalAnswers answers(
                {LoginStep(QString::fromLatin1(TTestServer::User), QString::fromUtf8(TTestServer::Password), true),
                 BoxStep(QMessageBox::Ok, &box), SummaryStep(false, &summary)});
            QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("btnSend")), Qt::LeftButton);
            EXPECT_TRUE(
                WaitUntil([&] { return answers.Answered() >= 3 && !World->Objects().JobWorker().Running(); }, 60000));
            if (!c.Damaged.isEmpty())
                WriteFileBytes(c.Damaged, original);

            EXPECT_EQ(answers.Unexpected(), 0);
            EXPECT_TRUE(box.Text.contains(french ? c.French : c.German)) << box.Text.toStdString();
            QStringList texts{box.Caption, box.Text, summary.Headline};
            for (const QString& kind : summary.Kinds)
                texts << kind.section(QStringLiteral(": "), 1); // after the module key the test puts first
            for (const QString& text : texts)
                EXPECT_EQ(EnglishWordsIn(text), QStringList()) << text.toStdString();
        }
        if (french)
            QCoreApplication::removeTranslator(&translation);
    }
}

} // namespace

// Where the windows come up and which stays above which: without a window manager
// (offscreen), and by hand under a real one (Xvfb and openbox, through
// tests/support/with-window-manager.sh), where the stacking is read from the X server.
namespace {

bool UnderWindowManager()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// The window with its frame as the window system has it now. A widget learns
// its frame at its next move or resize, and a window manager that frames a
// window where it was asked sends it neither: the widget's frame stays the
// unframed inside.
QRect FrameOnScreen(const QWidget& window)
{
    const QWindow* handle = window.windowHandle();
    return handle ? handle->frameGeometry() : window.frameGeometry();
}

// Whether the window manager has framed the window (without one, nothing will).
bool Framed(const QWidget& window)
{
    const QWindow* handle = window.windowHandle();
    return !UnderWindowManager() || (handle && handle->frameMargins() != QMargins());
}

// How far the window's middle lies from its owner's, or from the screen's when
// the owner is larger than the room beside it allows; "" when within a few pixels.
QString OffCentre(const QWidget& window, const QWidget& owner)
{
    const QRect outer = FrameOnScreen(window);
    const QRect room = window.screen()->availableGeometry();
    if (!room.contains(outer))
        return QStringLiteral("off the screen");
    // A window kept on the screen may lie off its owner's middle by what it was moved.
    QRect wanted(QPoint(), outer.size());
    const QRect ownerOuter = FrameOnScreen(owner);
    wanted.moveCenter(ownerOuter.center());
    wanted.moveLeft(std::clamp(wanted.left(), room.left(), room.right() + 1 - wanted.width()));
    wanted.moveTop(std::clamp(wanted.top(), room.top(), room.bottom() + 1 - wanted.height()));
    const QPoint off = outer.topLeft() - wanted.topLeft();
    // The window manager's frame may differ by a pixel or two between a dialog and a window.
    if (std::abs(off.x()) <= 4 && std::abs(off.y()) <= 4)
        return QString();
    return QStringLiteral("%1,%2 %3x%4 off %5,%6 over %7,%8 %9x%10")
        .arg(outer.x())
        .arg(outer.y())
        .arg(outer.width())
        .arg(outer.height())
        .arg(off.x())
        .arg(off.y())
        .arg(ownerOuter.x())
        .arg(ownerOuter.y())
        .arg(ownerOuter.width())
        .arg(ownerOuter.height());
}

// The window manager's stacking order, bottom to top, as X window ids.
QList<quint64> Stacking()
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    if (!xprop.waitForFinished(10000))
        return {};
    // "_NET_CLIENT_LIST_STACKING(WINDOW): window id # 0x200003, 0x400007"
    const QString line = QString::fromLatin1(xprop.readAllStandardOutput());
    QList<quint64> ids;
    for (const QString& id : line.section(QLatin1Char('#'), 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        ids << id.trimmed().toULongLong(nullptr, 16);
    return ids;
}

// Whether the window manager has upper above lower.
bool StackedAbove(const QWidget& upper, const QWidget& lower)
{
    const QList<quint64> order = Stacking();
    // The window manager lists the client windows; Qt's id is the client's.
    const qsizetype up = order.indexOf(upper.winId());
    const qsizetype down = order.indexOf(lower.winId());
    return up >= 0 && down >= 0 && up > down;
}

class WindowRelations : public ::testing::Test {
protected:
    void SetUp() override
    {
        Window = std::make_unique<TfrmMain>(World->Objects(), World->ProgressReport());
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
        Window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    }
    void TearDown() override
    {
        ASSERT_TRUE(WaitUntil([] { return !World->Objects().JobWorker().Running(); }));
    }

    std::unique_ptr<TfrmMain> Window;
};

// Records where a modal window came up, once the window manager has placed it.
TModalAnswers::TStep Placed(QString& offCentre, const QWidget& owner, const QString& shot, TModalAnswers::TStep answer)
{
    return [&offCentre, &owner, shot, answer](QWidget& window) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        // A window manager frames and places a window after it is mapped; the
        // program centres it once more when it sees the frame.
        EXPECT_TRUE(WaitUntil([&] { return Framed(window); }, 10000)) << "never framed";
        WaitUntil([&] { return OffCentre(window, owner).isEmpty(); }, 10000);
        offCentre = OffCentre(window, owner);
        SaveScreenshot(&window, shot);
        answer(window);
    };
}

} // namespace

TEST_F(WindowRelations, DialogsComeUpCentredOnTheMainWindowAndTheReadOutOnTheScreen)
{
    // The main window in the middle of the screen.
    const QRect room = Window->screen()->availableGeometry();
    ASSERT_TRUE(WaitUntil([&] { return Framed(*Window); }, 10000)) << "the main window never framed";
    const QPoint fromMiddle = FrameOnScreen(*Window).center() - room.center();
    EXPECT_LE(std::abs(fromMiddle.x()), 8);
    EXPECT_LE(std::abs(fromMiddle.y()), 40) << "the main window in the middle of the screen";

    QString about;
    {
        TModalAnswers answers({Placed(about, *Window, QStringLiteral("wm-about"),
                                      [](QWidget& w) { QTest::keyClick(&w, Qt::Key_Escape); })});
        QTest::keyClick(Window.get(), Qt::Key_F1);
        EXPECT_EQ(answers.Answered(), 1);
    }
    EXPECT_EQ(about, QString()) << "about";

    // The read-out: a tool window on the screen, centred on the main window.
    TReadProgressForm& readOut = *Window->findChild<TReadProgressForm*>(QStringLiteral("TReadProgressForm"));
    QTest::mouseClick(Window->findChild<QPushButton*>(QStringLiteral("btnReadScanner")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&readOut));
    WaitUntil([&] { return Framed(readOut) || !readOut.isVisible(); }, 10000);
    WaitUntil([&] { return OffCentre(readOut, *Window).isEmpty() || !readOut.isVisible(); }, 10000);
    if (readOut.isVisible()) {
        EXPECT_EQ(OffCentre(readOut, *Window), QString()) << "read-out";
        EXPECT_TRUE(readOut.windowFlags().testFlag(Qt::Tool));
        SaveScreenshot(&readOut, QStringLiteral("wm-read-out"));
    }
    ASSERT_TRUE(WaitUntil([&] { return !readOut.isVisible(); }, 30000));

    // The login prompt and, for a refused password, the error box: both on the main window.
    QString login;
    QString box;
    bool progressAboveMain = false;
    bool progressTransient = false;
    TfrmProgressReport& progress = World->ProgressReport();
    TModalAnswers answers({
        Placed(login, *Window, QStringLiteral("wm-login"),
               LoginStep(QString::fromLatin1(TTestServer::User), QStringLiteral("falsch"), true)),
        Placed(box, *Window, QStringLiteral("wm-error-box"),
               [&](QWidget& w) {
                   // The progress dialog stays above the main window while the box is up.
                   progressTransient =
                       progress.windowHandle() && progress.windowHandle()->transientParent() == Window->windowHandle();
                   progressAboveMain =
                       !UnderWindowManager() || WaitUntil([&] { return StackedAbove(progress, *Window); }, 10000);
                   BoxStep(QMessageBox::Ok)(w);
               }),
        SummaryStep(false),
    });
    QTest::mouseClick(Window->findChild<QPushButton*>(QStringLiteral("btnSend")), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return answers.Answered() >= 3 && !World->Objects().JobWorker().Running(); }, 60000));
    EXPECT_EQ(answers.Unexpected(), 0);
    EXPECT_EQ(login, QString()) << "login";
    EXPECT_EQ(box, QString()) << "error box";
    EXPECT_TRUE(progressTransient) << "the progress dialog belongs to the main window";
    EXPECT_TRUE(progressAboveMain) << "the progress dialog above the main window";
}

// Every window of the program's own, as a run brings it up, at the font sizes a
// user picks and in both languages: no text cut, no accent clipped, every window
// on the screen (1280 x 800, at scale 2 1920 x 1200), an Alt letter of its own
// on every button. A world (server, installation, scanner, the wizard's objects)
// of its own for each font, so that every window is made at that font.
namespace {

struct TFontCase {
    const char* Language; // "de" or "fr"
    int Points;
};

QString CaseName(const TFontCase& c)
{
    return QStringLiteral("%1-%2pt").arg(QLatin1String(c.Language)).arg(c.Points);
}

// What is wrong with a shown window, each line "<window>: <problem>".
class TProblems {
public:
    void Check(const QString& name, QWidget& window, bool ownWindow = true)
    {
        if (!window.isVisible()) {
            FLines << name + QStringLiteral(": not shown");
            return;
        }
        for (const QString& text : TextsThatDoNotFit(&window))
            FLines << name + QStringLiteral(": cut: ") + text;
        const QRect screen = window.screen()->availableGeometry();
        if (!screen.contains(window.frameGeometry()))
            FLines << name + QStringLiteral(": off the screen: %1,%2 %3x%4 in %5x%6")
                                 .arg(window.frameGeometry().x())
                                 .arg(window.frameGeometry().y())
                                 .arg(window.frameGeometry().width())
                                 .arg(window.frameGeometry().height())
                                 .arg(screen.width())
                                 .arg(screen.height());
        // A screen reader hears a frame or a dialog with the window's title.
        QAccessibleInterface* root = QAccessible::queryAccessibleInterface(&window);
        const QList<QAccessible::Role> roles = {QAccessible::Window, QAccessible::Dialog, QAccessible::AlertMessage};
        if (!root || !roles.contains(root->role()))
            FLines << name + QStringLiteral(": accessible role %1").arg(root ? int(root->role()) : -1);
        else if (root->text(QAccessible::Name) != window.windowTitle() || window.windowTitle().isEmpty())
            FLines << name + QStringLiteral(": accessible name \"%1\"").arg(root->text(QAccessible::Name));
        if (ownWindow) {
            for (const QString& problem : MnemonicProblems(&window))
                FLines << name + QStringLiteral(": mnemonic: ") + problem;
        }
        FShown << name;
    }
    QStringList Lines() const { return FLines; }
    QStringList Shown() const { return FShown; }

private:
    QStringList FLines;
    QStringList FShown;
};

const QString User = QString::fromLatin1(TTestServer::User);
const QString Password = QString::fromUtf8(TTestServer::Password);

// Checks the window that came up, saves its picture and its accessibility tree,
// then answers it with the step.
TModalAnswers::TStep Checked(TProblems& problems, const QString& name, const QString& shot, TModalAnswers::TStep step,
                             bool ownWindow = true)
{
    return [&problems, name, shot, step, ownWindow](QWidget& window) {
        problems.Check(name, window, ownWindow);
        SaveScreenshot(&window, shot);
        SaveAccessibleTree(&window, shot);
        step(window);
    };
}

class EveryWindow : public ::testing::TestWithParam<TFontCase> {
protected:
    void SetUp() override
    {
        FontBefore = QApplication::font();
        if (QLatin1String(GetParam().Language) == QLatin1String("fr")) {
            ASSERT_TRUE(French.load(QStringLiteral("nivora-migration_fr"), QStringLiteral(":/translations")));
            QCoreApplication::installTranslator(&French);
        }
        QFont font = FontBefore;
        font.setPointSize(GetParam().Points);
        QApplication::setFont(font);
        // Made at the font, as the wizard makes its windows at start-up; the program's
        // world waits meanwhile.
        Before = World;
        TheWorld = std::make_unique<TWizardWorld>();
        World = TheWorld.get();
        // Qt's own buttons in French too, before the German ones the world has installed.
        if (QLatin1String(GetParam().Language) == QLatin1String("fr")) {
            ASSERT_TRUE(QtFrench.load(QStringLiteral("qtbase_fr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
            QCoreApplication::installTranslator(&QtFrench);
        }
    }

    void TearDown() override
    {
        ASSERT_TRUE(WaitUntil([] { return !World->Objects().JobWorker().Running(); }));
        TheWorld.reset();
        World = Before;
        QCoreApplication::removeTranslator(&French);
        QCoreApplication::removeTranslator(&QtFrench);
        QApplication::setFont(FontBefore);
    }

    QString Shot(const char* window) const { return QLatin1String(window) + QLatin1Char('-') + CaseName(GetParam()); }

    QFont FontBefore;
    QTranslator French;
    QTranslator QtFrench;
    std::unique_ptr<TWizardWorld> TheWorld;
    TWizardWorld* Before = nullptr;
};

TEST_P(EveryWindow, FitsItsTextsAndTheScreen)
{
    TProblems problems;
    for (const int customers : {4, 200}) {
        TLongNamesInstallation installation(customers);
        TfrmMain window(World->Objects(), World->ProgressReport());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        problems.Check(QStringLiteral("main, %1 customers").arg(customers), window);
        SaveScreenshot(&window, Shot("main") + QStringLiteral("-%1-customers").arg(customers));
    }

    auto installation = std::make_unique<TLongNamesInstallation>(4);
    auto window = std::make_unique<TfrmMain>(World->Objects(), World->ProgressReport());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    SaveAccessibleTree(window.get(), Shot("main"));

    // The scanner read-out, while it reads.
    auto readOut = window->findChild<TReadProgressForm*>(QStringLiteral("TReadProgressForm"));
    ASSERT_TRUE(readOut);
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("btnReadScanner")), Qt::LeftButton);
    problems.Check(QStringLiteral("read-out"), *readOut);
    SaveScreenshot(readOut, Shot("read-out"));
    SaveAccessibleTree(readOut, Shot("read-out"));
    ASSERT_TRUE(WaitUntil([&] { return !readOut->isVisible(); }, 30000));

    {
        TModalAnswers answers({Checked(problems, QStringLiteral("about"), Shot("about"),
                                       [](QWidget& w) { QTest::keyClick(&w, Qt::Key_Escape); })});
        ShowAboutDialog(World->Objects().Configuration(), window.get());
        EXPECT_EQ(answers.Answered(), 1);
    }

    // A refused login: the prompt, the progress dialog behind the error box, the summary.
    {
        TfrmProgressReport& progress = World->ProgressReport();
        TModalAnswers answers({
            Checked(problems, QStringLiteral("login"), Shot("login"), LoginStep(User, QStringLiteral("falsch"), true)),
            Checked(
                problems, QStringLiteral("error box"), Shot("error-box"),
                [&](QWidget& box) {
                    problems.Check(QStringLiteral("progress"), progress);
                    SaveScreenshot(&progress, Shot("progress"));
                    SaveAccessibleTree(&progress, Shot("progress"));
                    BoxStep(QMessageBox::Ok)(box);
                },
                false),
            Checked(problems, QStringLiteral("summary, failed"), Shot("summary-failed"), SummaryStep(false)),
        });
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("btnSend")), Qt::LeftButton);
        ASSERT_TRUE(
            WaitUntil([&] { return answers.Answered() >= 3 && !World->Objects().JobWorker().Running(); }, 60000));
        EXPECT_EQ(answers.Unexpected(), 0);
    }

    // A complete run of the world's installation, whose customers have data: its summary
    // and the question about the public page.
    window.reset();
    installation.reset();
    window = std::make_unique<TfrmMain>(World->Objects(), World->ProgressReport());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    {
        TModalAnswers answers({
            LoginStep(User, Password, true),
            Checked(problems, QStringLiteral("summary, completed"), Shot("summary-completed"), SummaryStep(false)),
            Checked(problems, QStringLiteral("completion question"), Shot("completion-question"),
                    BoxStep(QMessageBox::No), false),
        });
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("btnSend")), Qt::LeftButton);
        ASSERT_TRUE(
            WaitUntil([&] { return answers.Answered() >= 3 && !World->Objects().JobWorker().Running(); }, 60000));
        EXPECT_EQ(answers.Unexpected(), 0);
    }

    EXPECT_EQ(problems.Lines(), QStringList());
    EXPECT_EQ(problems.Shown().size(), 10) << problems.Shown().join(QStringLiteral(", ")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(FontsAndLanguages, EveryWindow,
                         ::testing::Values(TFontCase{"de", 8}, TFontCase{"de", 11}, TFontCase{"de", 14},
                                           TFontCase{"fr", 8}, TFontCase{"fr", 11}, TFontCase{"fr", 14}),
                         [](const ::testing::TestParamInfo<TFontCase>& info) {
                             return std::string(info.param.Language) + "_" + std::to_string(info.param.Points) + "pt";
                         });

} // namespace
