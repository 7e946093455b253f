#include "jobs/uRunProgress.h"
#include <algorithm>
#include <cmath>

TRunProgress::TRunProgress(int steps) : FSteps(size_t(std::max(0, steps)))
{
    FAnchorRemaining = Remaining();
    FShown = FSteps.empty() ? 1.0 : 0.0;
}

double TRunProgress::Weight(const TStep& step) const
{
    if (step.Total >= 0)
        return double(step.Total);
    double known = 0;
    int count = 0;
    for (const TStep& other : FSteps) {
        if (other.Total >= 0) {
            known += double(other.Total);
            ++count;
        }
    }
    return count > 0 ? known / count : 1.0;
}

double TRunProgress::Remaining() const
{
    double remaining = 0;
    for (const TStep& step : FSteps)
        if (!step.Ended)
            remaining += Weight(step) * (1.0 - step.Done);
    return remaining;
}

void TRunProgress::Update()
{
    const double remaining = Remaining();
    double fraction = 1.0;
    if (FAnchorRemaining > 0)
        fraction = FAnchor + (1.0 - FAnchor) * (1.0 - remaining / FAnchorRemaining);
    // A document sent again (after a proxy's question) starts its bytes anew: the bar waits.
    FShown = std::clamp(std::max(FShown, fraction), 0.0, 1.0);
}

void TRunProgress::StepAt(int step, double fraction)
{
    if (!Valid(step))
        return;
    FSteps[size_t(step)].Done = std::clamp(fraction, 0.0, 1.0);
    Update();
}

void TRunProgress::StepBytes(int step, qint64 sent, qint64 total)
{
    if (!Valid(step) || total <= 0)
        return;
    TStep& current = FSteps[size_t(step)];
    if (current.Total != total) {
        // New weights: what is left of the bar now stands for what is left of the
        // run, as it was before this event's bytes.
        current.Total = total;
        FAnchor = FShown;
        FAnchorRemaining = Remaining();
    }
    current.Sent = std::clamp<qint64>(sent, 0, total);
    current.Done = double(current.Sent) / double(total);
    Update();
}

void TRunProgress::StepEnded(int step)
{
    if (!Valid(step))
        return;
    FSteps[size_t(step)].Ended = true;
    FSteps[size_t(step)].Done = 1.0;
    Update();
}

qint64 TRunProgress::BytesSent() const
{
    qint64 sent = 0;
    for (const TStep& step : FSteps)
        sent += step.Sent;
    return sent;
}

std::optional<qint64> TRunProgress::SecondsLeft(qint64 elapsedMs) const
{
    const qint64 sent = BytesSent();
    const bool told = std::any_of(FSteps.begin(), FSteps.end(), [](const TStep& step) { return step.Total >= 0; });
    if (!told || sent <= 0 || elapsedMs <= 0)
        return std::nullopt;
    const double bytesPerMs = double(sent) / double(elapsedMs);
    return qint64(std::ceil(Remaining() / bytesPerMs / 1000.0));
}
