#pragma once
#include <QDialog>
#include <QString>
#include <exception>
#include <memory>

namespace Ui {
class TfrmCrashReport;
}

// What is known of an exception that escaped start-up or a GUI handler.
struct TCrashInfo {
    QString ClassName;
    QString Message;
    QString Version;
    QString Time; // ISO 8601, local time
    QString ReportText() const;
};
TCrashInfo CrashInfoFor(const std::exception* e); // null: not a std::exception

// The process-wide crash report: type, message, version and time, with
// buttons to copy the report or save it to a file.
class TfrmCrashReport : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCrashReport(const TCrashInfo& info, QWidget* parent = nullptr);
    ~TfrmCrashReport() override;

private:
    void CopyReport();
    void SaveReport();

    std::unique_ptr<Ui::TfrmCrashReport> ui;
    TCrashInfo FInfo;
};

// Shows the report modally (on the GUI thread).
void ShowCrashReport(const std::exception* e);
