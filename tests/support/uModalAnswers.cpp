#include "tests/support/uModalAnswers.h"
#include <QApplication>

TModalAnswers::TModalAnswers(QList<TStep> steps) : FSteps(std::move(steps))
{
    connect(&FTimer, &QTimer::timeout, this, &TModalAnswers::Poll);
    FTimer.start(10);
}

void TModalAnswers::Poll()
{
    QWidget* window = QApplication::activeModalWidget();
    if (!window || !window->isVisible() || window == FLast)
        return;
    FLast = window;
    if (FAnswered < FSteps.size()) {
        const TStep step = FSteps[FAnswered++];
        step(*window);
    } else {
        ++FUnexpected;
        window->close();
    }
}
