#pragma once
#include <QtGlobal>
#include <optional>
#include <vector>

// How far a run of steps has come, as one fraction that never goes back. Each
// step weighs the bytes it will send once its upload has told them; a step that
// has not told them yet weighs as much as the steps that have, on average, and
// before any has, every step weighs the same. When a weight becomes known the
// part of the run still to go is spread anew over what is left of the bar, so
// that the bar neither jumps back nor forward.
class TRunProgress {
public:
    explicit TRunProgress(int steps = 0);

    // The step in progress has come this far (0 to 1), without bytes to tell.
    void StepAt(int step, double fraction);
    // The step in progress has handed over sent of its total bytes.
    void StepBytes(int step, qint64 sent, qint64 total);
    void StepEnded(int step);

    // 0 to 1.
    double Fraction() const { return FShown; }
    // Of every step so far.
    qint64 BytesSent() const;
    // At the rate the run has sent its bytes in elapsedMs; none before a byte is known.
    std::optional<qint64> SecondsLeft(qint64 elapsedMs) const;

private:
    struct TStep {
        qint64 Total = -1; // bytes, once told
        qint64 Sent = 0;
        double Done = 0; // 0 to 1
        bool Ended = false;
    };
    // What is still to go, in bytes once any step has told them, else in steps.
    double Remaining() const;
    double Weight(const TStep& step) const;
    bool Valid(int step) const { return step >= 0 && step < int(FSteps.size()); }
    void Update();

    std::vector<TStep> FSteps;
    // The bar when the weights last changed, and what was still to go then.
    double FAnchor = 0;
    double FAnchorRemaining = 0;
    double FShown = 0;
};
