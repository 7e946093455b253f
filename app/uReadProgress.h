#pragma once
#include <QThread>
#include <QWidget>
#include <atomic>
#include <memory>

namespace Ui { class TReadProgressForm; }
class QMovie;
class TScannerManager;

// Reads the scanner's serial number on a thread of its own. Failed is written
// there and read on the GUI thread after the thread has ended (atomic: the end
// reaches the GUI thread through Qt's queue, which ThreadSanitizer cannot see).
class TReaderReader : public QThread {
    Q_OBJECT
public:
    explicit TReaderReader(TScannerManager& manager, QObject* parent = nullptr);

    TScannerManager& Manager() const { return FManager; }
    bool Failed() const { return FFailed.load(); }

protected:
    void run() override;

private:
    TScannerManager& FManager;
    std::atomic<bool> FFailed{false};
};

// The small window shown while the scanner is read; hidden otherwise. While it
// shows, the wait cursor is shown over the whole application.
class TReadProgressForm : public QWidget {
    Q_OBJECT
public:
    explicit TReadProgressForm(QWidget* parent = nullptr);
    ~TReadProgressForm() override;

    // Caption, text and the looping animation (a resource name such as "NV_SCAN").
    void Prepare(const QString& caption, const QString& text, const QString& animation);
    QString Text() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();

    Ui::TReadProgressForm* ui;
    std::unique_ptr<QMovie> FAnimation;
    bool FSavedCursor = false;
};
