#include "jobs/uRunProgress.h"
#include <QString>
#include <gtest/gtest.h>
#include <vector>

namespace {

// One thing the run tells, and the bar it should give (-1: any value not below the last).
struct TEvent {
    enum class TWhat { At, Bytes, Ended } What;
    int Step = 0;
    qint64 Sent = 0;  // At: per mille of the step; Bytes: bytes sent
    qint64 Total = 0; // Bytes: the step's bytes in all
    double Bar = -1;
};
using W = TEvent::TWhat;

struct TCase {
    const char* Name;
    int Steps;
    std::vector<TEvent> Events;
};

const std::vector<TCase> Cases = {
    {.Name = "steps alone weigh the same",
     .Steps = 4,
     .Events = {{W::Ended, 0, 0, 0, 0.25},
                {W::At, 1, 500, 0, 0.375},
                {W::Ended, 1, 0, 0, 0.5},
                {W::Ended, 2, 0, 0, 0.75},
                {W::Ended, 3, 0, 0, 1.0}}},
    {.Name = "the first bytes told neither move the bar nor weigh less than the steps still to come",
     .Steps = 4,
     .Events = {{W::Ended, 0, 0, 0, 0.25},
                // Three steps to go, each now as heavy as the 1000 bytes of the first upload.
                {W::Bytes, 1, 0, 1000, 0.25},
                {W::Bytes, 1, 500, 1000, 0.25 + 0.75 * 500.0 / 3000},
                {W::Bytes, 1, 1000, 1000, 0.5},
                {W::Ended, 1, 0, 0, 0.5},
                // A small upload: what is left of the bar is now mostly the last step's.
                {W::Bytes, 2, 0, 10, 0.5},
                {W::Bytes, 2, 10, 10, 0.5 + 0.5 * 10.0 / 515},
                {W::Ended, 2, 0, 0, -1},
                {W::Bytes, 3, 0, 4000, -1},
                {W::Bytes, 3, 2000, 4000, -1},
                {W::Ended, 3, 0, 0, 1.0}}},
    {.Name = "a document sent again does not take the bar back",
     .Steps = 2,
     .Events = {{W::Bytes, 0, 800, 1000, 0.4},
                {W::Bytes, 0, 0, 1000, 0.4},
                {W::Bytes, 0, 900, 1000, 0.45},
                {W::Ended, 0, 0, 0, 0.5},
                {W::Ended, 1, 0, 0, 1.0}}},
    {.Name = "steps that are not in the run change nothing",
     .Steps = 1,
     .Events =
         {{W::Ended, -1, 0, 0, 0.0}, {W::Bytes, 1, 5, 10, 0.0}, {W::At, 7, 500, 0, 0.0}, {W::Ended, 0, 0, 0, 1.0}}},
};

TEST(RunProgress, TheBarWeighsStepsThenBytesAndNeverGoesBack)
{
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.Name);
        TRunProgress progress(c.Steps);
        EXPECT_EQ(progress.Fraction(), 0.0);
        double last = 0;
        for (size_t i = 0; i < c.Events.size(); ++i) {
            SCOPED_TRACE(i);
            const TEvent& e = c.Events[i];
            switch (e.What) {
            case W::At:
                progress.StepAt(e.Step, double(e.Sent) / 1000);
                break;
            case W::Bytes:
                progress.StepBytes(e.Step, e.Sent, e.Total);
                break;
            case W::Ended:
                progress.StepEnded(e.Step);
                break;
            }
            EXPECT_GE(progress.Fraction(), last);
            EXPECT_LE(progress.Fraction(), 1.0);
            if (e.Bar >= 0) {
                EXPECT_NEAR(progress.Fraction(), e.Bar, 1e-9);
            }
            last = progress.Fraction();
        }
    }
    EXPECT_EQ(TRunProgress(0).Fraction(), 1.0) << "a run of no steps has nothing left";
}

TEST(RunProgress, TheTimeLeftComesFromTheBytesAndTheirRate)
{
    TRunProgress progress(3);
    progress.StepEnded(0);
    EXPECT_FALSE(progress.SecondsLeft(5000)) << "no byte told yet";
    progress.StepBytes(1, 0, 2000);
    EXPECT_FALSE(progress.SecondsLeft(5000)) << "nothing sent yet";
    // 1000 bytes in 2 s; 1000 of this step and about 2000 of the last one to go: 6 s.
    progress.StepBytes(1, 1000, 2000);
    EXPECT_EQ(progress.BytesSent(), 1000);
    EXPECT_EQ(progress.SecondsLeft(2000), 6);
    progress.StepBytes(1, 2000, 2000);
    progress.StepEnded(1);
    progress.StepBytes(2, 500, 1000);
    EXPECT_EQ(progress.BytesSent(), 2500);
    EXPECT_EQ(progress.SecondsLeft(5000), 1);
}

} // namespace
