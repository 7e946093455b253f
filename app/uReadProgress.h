#pragma once
#include <QWidget>
#include <functional>
#include <memory>
#include <thread>

namespace Ui {
class TReadProgressForm;
}
class QMovie;
class TScannerManager;

// Reads the scanner's serial number on a thread of its own. OnEnded runs on that
// thread as its very last step; the owner then joins it (Wait) before it reads
// Failed or frees the reader. A standard thread (not a QThread), so that the
// race detector sees the join.
class TReaderReader {
public:
    TReaderReader(TScannerManager& manager, std::function<void()> onEnded);
    // Joins the thread if it still runs.
    ~TReaderReader();
    TReaderReader(const TReaderReader&) = delete;
    TReaderReader& operator=(const TReaderReader&) = delete;

    void Start();
    void Wait();
    bool Failed() const { return FFailed; }

private:
    void Execute();

    TScannerManager& FManager;
    std::function<void()> FOnEnded;
    bool FFailed = false;
    std::jthread FThread;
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

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();

    std::unique_ptr<Ui::TReadProgressForm> ui;
    std::unique_ptr<QMovie> FAnimation;
    bool FSavedCursor = false;
};
