#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

// Answers the modal windows that open while it lives, one step for each, in
// order (the steps run inside the window's own event loop). A window beyond the
// steps is counted in Unexpected and closed.
class TModalAnswers : public QObject {
public:
    using TStep = std::function<void(QWidget& window)>;
    explicit TModalAnswers(QList<TStep> steps);

    int Answered() const { return FAnswered; }
    int Unexpected() const { return FUnexpected; }
    // Answers nothing more (another answerer takes over).
    void Stop() { FTimer.stop(); }

private:
    void Poll();

    QList<TStep> FSteps;
    QTimer FTimer;
    QPointer<QWidget> FLast;
    int FAnswered = 0;
    int FUnexpected = 0;
};
