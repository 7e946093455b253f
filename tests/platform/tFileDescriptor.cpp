#include "platform/uFileDescriptor.h"
#include <QByteArray>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace {

TFileDescriptor OpenNull()
{
    return TFileDescriptor(::open("/dev/null", O_RDONLY | O_CLOEXEC));
}

bool IsOpen(int number)
{
    return ::fcntl(number, F_GETFD) != -1;
}

void Interrupted(int) {}

} // namespace

TEST(FileDescriptor, AFailedCloseIsNotRepeated)
{
    TFileDescriptor first = OpenNull();
    ASSERT_TRUE(first.IsOpen());
    const int number = first.Get();
    // Linux frees the number even when close reports an error. Freed here
    // beforehand, so that the close fails.
    ASSERT_EQ(::close(number), 0);
    errno = 0;
    EXPECT_FALSE(first.Close());
    EXPECT_EQ(errno, EBADF);
    EXPECT_FALSE(first.IsOpen());

    // What another thread opens next gets the same number, and keeps it.
    TFileDescriptor second = OpenNull();
    ASSERT_EQ(second.Get(), number);
    EXPECT_TRUE(first.Close());
    {
        const TFileDescriptor gone = std::move(first);
    }
    EXPECT_TRUE(IsOpen(number));
}

TEST(FileDescriptor, ClosedOnceByWhoeverOwnsItLast)
{
    TFileDescriptor a = OpenNull();
    TFileDescriptor b = OpenNull();
    const int numberA = a.Get();
    const int numberB = b.Get();
    a = std::move(b);
    EXPECT_FALSE(IsOpen(numberA));
    EXPECT_EQ(a.Get(), numberB);
    EXPECT_FALSE(b.IsOpen());
    {
        const TFileDescriptor moved(std::move(a));
        EXPECT_TRUE(IsOpen(numberB));
    }
    EXPECT_FALSE(IsOpen(numberB));

    TFileDescriptor c = OpenNull();
    const int released = c.Release();
    EXPECT_FALSE(c.IsOpen());
    EXPECT_TRUE(IsOpen(released));
    TFileDescriptor(released).Close();
}

// Signals without SA_RESTART interrupt a write into a full pipe: it fails with
// EINTR before the first byte and returns short after it.
TEST(FileDescriptor, WritesEverythingThroughSignals)
{
    struct sigaction action {};
    struct sigaction old {};
    action.sa_handler = Interrupted;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(::sigaction(SIGUSR1, &action, &old), 0);

    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    TFileDescriptor in(ends[0]);
    TFileDescriptor out(ends[1]);
    QByteArray sent(4 * 1024 * 1024, '\0');
    for (qsizetype i = 0; i < sent.size(); ++i)
        sent[i] = char(i * 7 / 5);

    std::atomic<bool> done{false};
    bool written = false;
    std::thread writer([&] {
        written = out.WriteAll(sent.constData(), sent.size());
        out.Close();
        done = true;
    });
    const pthread_t writerThread = writer.native_handle();
    QByteArray received;
    char buffer[1000];
    for (;;) {
        if (!done)
            ::pthread_kill(writerThread, SIGUSR1);
        const qint64 count = in.ReadSome(buffer, sizeof buffer);
        ASSERT_GE(count, 0);
        if (count == 0)
            break;
        received.append(buffer, count);
    }
    writer.join();
    ::sigaction(SIGUSR1, &old, nullptr);
    EXPECT_TRUE(written);
    EXPECT_TRUE(received == sent);
}
