// The main window and the scanner read-out, driven as a user would, with the
// real worker, the reference server, a sample installation and a simulated scanner.
#include "app/uMain.h"
#include "app/uReadProgress.h"
#include "config/uConfiguration.h"
#include "jobs/uJobRegistration.h"
#include "jobs/uJobWorker.h"
#include "jobs/uProgressReport.h"
#include "migration/uCidEnumerator.h"
#include "tests/app/uWizardTestSupport.h"
#include "tests/support/uModalAnswers.h"
#include "tests/support/uScreenshot.h"
#include "tests/support/uWindowFit.h"
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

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

QStringList Lines(const QListWidget* list)
{
    QStringList lines;
    for (int row = 0; row < list->count(); ++row)
        lines << list->item(row)->text() +
                     (list->item(row)->checkState() == Qt::Checked ? QStringLiteral(" +") : QString());
    return lines;
}

// Toggles every line of a check list with the keyboard.
void ToggleAllWithSpace(QListWidget* list)
{
    list->setFocus();
    for (int row = 0; row < list->count(); ++row) {
        list->setCurrentRow(row);
        QTest::keyClick(list, Qt::Key_Space);
    }
}

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        World->Scanner().SetFault(TCs1504Simulator::TFault::None);
        Window = std::make_unique<TfrmMain>();
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    }

    std::unique_ptr<TfrmMain> Window;
};

TEST_F(MainWindow, ListsTheCustomersAndTheEditionsKindsAllTicked)
{
    QStringList customers;
    TCidEnumerator enumerator(Configuration().ModName());
    enumerator.Refresh();
    for (auto cursor = enumerator.GetEnumerator(); cursor->MoveNext();)
        customers << cursor->Current().Description() + QStringLiteral(" [") + cursor->Current().Cid() +
                         QStringLiteral("] +");
    ASSERT_EQ(customers.size(), 3);
    EXPECT_EQ(Lines(Control<QListWidget>(*Window, "clbCids")), customers);

    QList<TJobKindItem> kinds;
    JobRepository().FillList(kinds);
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
    auto cids = Control<QListWidget>(*Window, "clbCids");
    auto kinds = Control<QListWidget>(*Window, "cblJobs");

    ToggleAllWithSpace(cids);
    EXPECT_FALSE(send->isEnabled()) << "no customer ticked: " << Lines(cids).join(QLatin1Char('|')).toStdString();
    cids->setCurrentRow(1);
    QTest::keyClick(cids, Qt::Key_Space);
    EXPECT_TRUE(send->isEnabled());

    ToggleAllWithSpace(kinds);
    EXPECT_FALSE(send->isEnabled()) << "one customer, no kind, no serial";

    World->Scanner().SetDeviceId(QByteArray::fromHex("00A1B2C3D4E5F607"));
    QTest::mouseClick(Control<QPushButton>(*Window, "btnReadScanner"), Qt::LeftButton);
    ASSERT_TRUE(
        WaitUntil([&] { return Control<QLabel>(*Window, "labSerNbr")->text() == QStringLiteral("00A1B2C3D4E5F607"); }));
    EXPECT_TRUE(send->isEnabled()) << "a login alone binds the read scanner";

    cids->setCurrentRow(1);
    QTest::keyClick(cids, Qt::Key_Space);
    EXPECT_FALSE(send->isEnabled()) << "never without a customer";
}

TEST_F(MainWindow, WithoutCustomerFoldersSendStaysDisabledEvenWithASerial)
{
    QTemporaryDir empty;
    const TScopedEnv appData("APPDATA", QFile::encodeName(empty.path()));
    TfrmMain window;
    window.show();
    EXPECT_EQ(Control<QListWidget>(window, "clbCids")->count(), 0);
    auto send = Control<QPushButton>(window, "btnSend");
    EXPECT_FALSE(send->isEnabled());

    World->Scanner().SetDeviceId(QByteArray::fromHex("1122334455667788"));
    QTest::mouseClick(Control<QPushButton>(window, "btnReadScanner"), Qt::LeftButton);
    ASSERT_TRUE(
        WaitUntil([&] { return Control<QLabel>(window, "labSerNbr")->text() == QStringLiteral("1122334455667788"); }));
    EXPECT_FALSE(send->isEnabled()) << "a serial alone does not make a run without customers";
}

TEST_F(MainWindow, ReadingTheScannerShowsTheSerialThenAFailedReadsText)
{
    auto read = Control<QPushButton>(*Window, "btnReadScanner");
    auto serial = Control<QLabel>(*Window, "labSerNbr");
    TReadProgressForm& progress = Window->ReadProgressForm();

    World->Scanner().SetDeviceId(QByteArray::fromHex("0123456789ABCDEF"));
    QTest::mouseClick(read, Qt::LeftButton);
    EXPECT_TRUE(progress.isVisible());
    EXPECT_EQ(progress.windowTitle(), QStringLiteral("Seriennummer auslesen"));
    EXPECT_EQ(progress.Text(), QStringLiteral("Kontaktiere Scanner..."));
    EXPECT_FALSE(read->isEnabled()) << "one read at a time";
    EXPECT_TRUE(QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor);
    EXPECT_EQ(TextsThatDoNotFit(&progress), QStringList());
    SaveScreenshot(&progress, QStringLiteral("read-progress"));

    ASSERT_TRUE(WaitUntil([&] { return serial->text() == QStringLiteral("0123456789ABCDEF"); }));
    EXPECT_TRUE(read->isEnabled());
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

TEST_F(MainWindow, EveryControlHasAnAccessibleNameAndTabGoesTopToBottom)
{
    const QStringList order = {QStringLiteral("clbCids"), QStringLiteral("cblJobs"), QStringLiteral("btnReadScanner"),
                               QStringLiteral("btnCancel"), QStringLiteral("btnSend")};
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
    // A screen reader tells the two lists apart by the labels that name them.
    EXPECT_EQ(AccessibleName(Control<QWidget>(*Window, "clbCids")), QStringLiteral("Kundennummern"));
    EXPECT_EQ(AccessibleName(Control<QWidget>(*Window, "cblJobs")), QStringLiteral("\u00dcbernehmen:"));
    for (QWidget* control : Window->findChildren<QWidget*>()) {
        if (control->isVisible() && control->focusPolicy() != Qt::NoFocus) {
            EXPECT_FALSE(AccessibleName(control).isEmpty()) << control->objectName().toStdString();
        }
    }
}

} // namespace
