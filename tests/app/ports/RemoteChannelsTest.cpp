// Remote-command receiver and stop channel driven by real TCP clients. Every test listens on a port the
// system chooses, so nothing else on the machine (a running copy of the program, another test run) can
// get in the way; one test checks that the program's own channels are 8998 and 7997.
#include "RemoteChannels.h"
#include "Entry.h"
#include "Halvex.h"
#include "support/TestPages.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace hvx::app;
using hvx::test::TestPage;

namespace {

// Runs the GUI thread's queued deliveries until done() holds or the limit passes.
template <typename Done> bool processUntil(Done done, int limitMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

struct ReceiverFixture : testing::Test {
    Halvex window{nullptr, hvx::test::SmallPageTable({{"GPU Clock", 2}, {"DPM Control", 1}, {"CPU Clock", 2}})};
    TestPage* page(int p) { return static_cast<TestPage*>(window.PageAt(p)); }
    int messageWaitMs = kChannelTimeoutMs;
    quint16 port = 0; // the receiver's, chosen by the system

    void SetUp() override
    {
        ASSERT_TRUE(window.SelectPages(QStringLiteral("all")));
        window.StartRemoteReceiver(messageWaitMs, 0);
        ASSERT_TRUE(window.Receiver()->WaitUntilListening(5000));
        ASSERT_TRUE(window.Receiver()->Listening());
        port = window.Receiver()->Port();
        ASSERT_NE(port, 0);
    }
    bool send(const QByteArray& message) { return SendRemoteMessage(message, port); }
};

// A receiver that gives a message 100 ms to complete, so that the tests of its wait stay short.
struct ShortWaitReceiver : ReceiverFixture {
    ShortWaitReceiver() { messageWaitMs = 100; }
};

// A loopback port that nothing listens on: one the system handed out and took back.
quint16 unusedPort()
{
    QTcpServer probe;
    EXPECT_TRUE(probe.listen(QHostAddress(QHostAddress::LocalHost), 0));
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// The receive queue of the receiver's end of a connection, from the kernel's socket table; -1 when absent.
long receiverQueue(quint16 receiverPort, quint16 clientPort)
{
    char local[32], remote[32];
    std::snprintf(local, sizeof local, "0100007F:%04X", receiverPort);
    std::snprintf(remote, sizeof remote, "0100007F:%04X", clientPort);
    FILE* file = std::fopen("/proc/net/tcp", "r");
    if (!file)
        return -1;
    char line[512];
    long queue = -1;
    while (std::fgets(line, sizeof line, file)) {
        char l[64], r[64];
        unsigned long tx = 0, rx = 0;
        if (std::sscanf(line, " %*s %63s %63s %*s %lx:%lx", l, r, &tx, &rx) == 4 && std::string(l) == local &&
            std::string(r) == remote)
            queue = static_cast<long>(rx);
    }
    std::fclose(file);
    return queue;
}

} // namespace

TEST_F(ReceiverFixture, MessageReachesEveryPageOfItsToolId)
{
    const QByteArray message("\x05\x02\x07xy", 5);
    ASSERT_TRUE(send(message));
    ASSERT_TRUE(processUntil([&] { return page(0)->received.size() == 1 && page(2)->received.size() == 1; }));
    EXPECT_EQ(page(0)->received[0], message);
    EXPECT_EQ(page(2)->received[0], message);
    EXPECT_TRUE(page(1)->received.isEmpty());

    // A one-byte message names tool id 0, which no page has.
    ASSERT_TRUE(send(QByteArray("\x01", 1)));
    ASSERT_TRUE(send(QByteArray("\x03\x01z", 3)));
    ASSERT_TRUE(processUntil([&] { return page(1)->received.size() == 1; }));
    EXPECT_EQ(page(0)->received.size(), 1);
}

TEST_F(ReceiverFixture, LongMessageIsCutAtTheBuffer)
{
    QByteArray message(2000, 'm');
    message[0] = static_cast<char>(0xFF);
    message[1] = 1;
    ASSERT_TRUE(send(message));
    ASSERT_TRUE(processUntil([&] { return !page(1)->received.isEmpty(); }));
    EXPECT_EQ(page(1)->received[0], message.left(kRemoteBufferSize));
}

TEST_F(ReceiverFixture, MessageInPiecesIsReadToItsLength)
{
    QTcpSocket client;
    client.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    ASSERT_TRUE(client.waitForConnected(3000));
    client.write(QByteArray("\x06\x01", 2));
    ASSERT_TRUE(client.waitForBytesWritten(3000));
    // Wait until the receiver has taken the first piece off the connection, then send the rest.
    QElapsedTimer timer;
    timer.start();
    while (receiverQueue(port, client.localPort()) != 0 && timer.elapsed() < 3000)
        QThread::yieldCurrentThread();
    client.write(QByteArray("abcd", 4));
    ASSERT_TRUE(client.waitForBytesWritten(3000));
    client.waitForDisconnected(3000);
    ASSERT_TRUE(processUntil([&] { return !page(1)->received.isEmpty(); }));
    EXPECT_EQ(page(1)->received[0], QByteArray("\x06\x01"
                                               "abcd",
                                               6));
}

TEST_F(ShortWaitReceiver, SilentOrIncompleteSenderIsDroppedAndTheNextServed)
{
    struct Case {
        const char* what;
        QByteArray sent;       // all the first client sends before it falls silent
        QByteArray dispatched; // what reaches the page from it once the wait is over
    };
    const std::vector<Case> cases = {
        {"silent", {}, {}},
        // Bytes that arrived within the wait are delivered, as a sender whose length byte is too large expects.
        {"incomplete",
         QByteArray("\x06\x01"
                    "ab",
                    4),
         QByteArray("\x06\x01"
                    "ab",
                    4)},
    };
    const QByteArray next("\x03\x01n", 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        page(1)->received.clear();
        QElapsedTimer timer;
        timer.start();
        QTcpSocket first;
        first.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
        ASSERT_TRUE(first.waitForConnected(3000));
        if (!c.sent.isEmpty()) {
            first.write(c.sent);
            ASSERT_TRUE(first.waitForBytesWritten(3000));
        }
        // The next client queues behind the first one with its whole message.
        QTcpSocket second;
        second.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
        ASSERT_TRUE(second.waitForConnected(3000));
        second.write(next);
        ASSERT_TRUE(second.waitForBytesWritten(3000));

        // The receiver hangs up on the first client once the wait is over, well before the program's wait.
        EXPECT_TRUE(first.waitForDisconnected(2500));
        EXPECT_GE(timer.elapsed(), 90);
        EXPECT_LT(timer.elapsed(), 2500);
        QList<QByteArray> expected;
        if (!c.dispatched.isEmpty())
            expected.append(c.dispatched);
        expected.append(next);
        ASSERT_TRUE(processUntil([&] { return page(1)->received.size() == expected.size(); }));
        EXPECT_EQ(page(1)->received, expected);
        EXPECT_TRUE(second.state() == QAbstractSocket::UnconnectedState || second.waitForDisconnected(3000));
    }
}

TEST_F(ShortWaitReceiver, WaitBoundsTheWholeMessageNotEachPiece)
{
    // A sender that keeps sending a byte now and then, but never completes its 255-byte message, is dropped
    // once the wait has passed since its connection, however steadily its pieces come.
    QTcpSocket client;
    client.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    ASSERT_TRUE(client.waitForConnected(3000));
    QElapsedTimer timer;
    timer.start();
    client.write(QByteArray("\xFF\x01", 2));
    while (client.state() == QAbstractSocket::ConnectedState && timer.elapsed() < 2500) {
        client.waitForDisconnected(20);
        if (client.state() == QAbstractSocket::ConnectedState) {
            client.write("t", 1);
            client.waitForBytesWritten(20);
        }
    }
    EXPECT_NE(client.state(), QAbstractSocket::ConnectedState);
    EXPECT_LT(timer.elapsed(), 2500);
    // The receiver is free again for the next sender.
    page(1)->received.clear();
    ASSERT_TRUE(send(QByteArray("\x03\x01y", 3)));
    ASSERT_TRUE(processUntil(
        [&] { return !page(1)->received.isEmpty() && page(1)->received.last() == QByteArray("\x03\x01y", 3); }));
}

TEST_F(ReceiverFixture, PeerOfAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a client as another user";
    const pid_t child = ::fork();
    if (child == 0) {
        // Only async-signal-safe calls from here on.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            ::_exit(4);
        const char message[] = {4, 1, 'n', 'o'};
        if (::write(s, message, sizeof message) != sizeof message)
            ::_exit(5);
        char byte;
        (void)::read(s, &byte, 1); // until the receiver hangs up
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    int status = -1;
    bool exited = false;
    ASSERT_TRUE(processUntil([&] { return exited = exited || ::waitpid(child, &status, WNOHANG) == child; }, 10000));
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    // A message of this user's own still gets through afterwards.
    ASSERT_TRUE(send(QByteArray("\x03\x01y", 3)));
    ASSERT_TRUE(processUntil([&] { return !page(1)->received.isEmpty(); }));
    EXPECT_EQ(page(1)->received, QList<QByteArray>{QByteArray("\x03\x01y", 3)});
}

TEST(RemoteReceiver, PortInUseIsNotHeld)
{
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress(QHostAddress::LocalHost), 0));
    Halvex window(nullptr, hvx::test::SmallPageTable({{"DPM Control", 1}}));
    window.StartRemoteReceiver(kChannelTimeoutMs, other.serverPort());
    ASSERT_TRUE(window.Receiver()->WaitUntilListening(5000));
    EXPECT_FALSE(window.Receiver()->Listening());
    EXPECT_EQ(window.Receiver()->Port(), other.serverPort());
    window.StopRemoteReceiver();
    EXPECT_EQ(window.Receiver(), nullptr);
    // The stop listener stays silent on a busy port the same way.
    StopListener listener(other.serverPort());
    EXPECT_FALSE(listener.Listen());
    EXPECT_FALSE(listener.StopRequested());
}

TEST(RemoteSender, NoReceiverMeansFalse)
{
    EXPECT_FALSE(SendRemoteMessage(QByteArray("\x03\x01x", 3), unusedPort()));
}

// The program's own channels: the receiver the program starts listens on 8998 and gives a message 3000 ms,
// the stop listener the looping pages use is on 7997, and the senders and -finishlooping go there. Another
// copy of the program may hold either port: then the listener stays silent, as the program's does, and
// only what can be seen without the port is checked.
TEST(ProgramChannels, ReceiverOn8998WaitingThreeSecondsAndStopChannelOn7997)
{
    Halvex window(nullptr, hvx::test::SmallPageTable({{"DPM Control", 1}}));
    ASSERT_TRUE(window.SelectPages(QStringLiteral("all")));
    window.StartRemoteReceiver();
    RemoteReceiverThread* receiver = window.Receiver();
    ASSERT_TRUE(receiver->WaitUntilListening(5000));
    EXPECT_EQ(receiver->Port(), 8998);
    EXPECT_EQ(receiver->MessageWaitMs(), 3000);
    if (receiver->Listening()) {
        ASSERT_TRUE(HVXWidget::SendRemoteCommand(QByteArray("\x03\x01p", 3)));
        auto* page = static_cast<TestPage*>(window.PageAt(0));
        ASSERT_TRUE(processUntil([&] { return !page->received.isEmpty(); }));
    }
    window.StopRemoteReceiver();

    StopListener listener;
    EXPECT_EQ(listener.Port(), 7997);
    EXPECT_EQ(EntryOptions().stopPort, 7997);
    if (listener.Listen()) {
        EXPECT_EQ(listener.Port(), 7997);
        bool sent = false;
        std::thread sender([&sent] { sent = SendStopSignal(); });
        QElapsedTimer timer;
        timer.start();
        while (!listener.StopRequested() && timer.elapsed() < 5000) {
        }
        sender.join();
        EXPECT_TRUE(sent);
    }
}

TEST(StopChannel, ConnectionEndsTheConsoleLoop)
{
    StopListener listener(0);
    ASSERT_TRUE(listener.Listen());
    ASSERT_NE(listener.Port(), 0);
    EXPECT_FALSE(listener.StopRequested());
    bool sent = false;
    const quint16 port = listener.Port();
    std::thread sender([&sent, port] { sent = SendStopSignal(port); });
    QElapsedTimer timer;
    timer.start();
    int passes = 0;
    while (!listener.StopRequested() && timer.elapsed() < 5000)
        ++passes;
    sender.join();
    EXPECT_TRUE(sent);
    EXPECT_LT(timer.elapsed(), 5000);
}

TEST(StopChannel, FinishLoopingStopsTheWalk)
{
    StopListener listener(0);
    ASSERT_TRUE(listener.Listen());
    class NoLibrary : public EntryLibrary {
    public:
        void SetDebugLevel(std::int32_t) override {}
        void SetBoardID(const std::string&) override {}
        void SetEndOfBusNo(std::int32_t) override {}
        void SetConfigFlags(std::uint32_t) override {}
        int Initialize(std::string&) override { return 0; }
        int EnumerateDevices(DeviceHandle&) override { return 1; }
        std::string DeviceDescription(DeviceHandle) override { return {}; }
        void DeInitialize() override {}
    } library;
    EntryOptions options;
    options.stopPort = listener.Port();
    std::vector<bool> consumed;
    testing::internal::CaptureStdout();
    std::thread walk([&] {
        WalkArguments({"halvex", "-ignorewarnings", "-finishlooping", "-version"}, consumed, options, library);
    });
    QElapsedTimer timer;
    timer.start();
    while (!listener.StopRequested() && timer.elapsed() < 5000) {
    }
    walk.join();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), ""); // -version after it is never read
    EXPECT_TRUE(options.finishLooping);
    EXPECT_TRUE(options.ignoreWarnings);
    EXPECT_FALSE(consumed[3]);
}

TEST(StopChannel, NoListenerEndsQuietly)
{
    EXPECT_FALSE(SendStopSignal(unusedPort()));
}
