// Remote-command (TCP 8998) and stop (TCP 7997) channels between running copies of the program.
#pragma once

#include <QByteArray>
#include <QSemaphore>
#include <QThread>

#include <atomic>

#include <string>

class Halvex;
class QHostAddress;
class QTcpServer;
class QTcpSocket;

namespace hvx::app {

constexpr quint16 kRemoteCommandPort = 8998;
constexpr quint16 kStopPort = 7997;
constexpr int kChannelTimeoutMs = 3000;
constexpr int kRemoteBufferSize = 1024;

// Sends one message to the receiver on 127.0.0.1:port (the program's 8998 unless given); true when every
// byte was written within 3000 ms.
bool SendRemoteMessage(const QByteArray& message, quint16 port = kRemoteCommandPort);

// Connects to the stop listener on 127.0.0.1:port (the program's 7997 unless given) and hangs up; true
// when the connection was made.
bool SendStopSignal(quint16 port = kStopPort);

// The owner (user id) of the TCP socket whose local end is local:localPort and whose remote end is
// remote:remotePort, looked up in the kernel's socket tables (/proc/net/tcp, /proc/net/tcp6); -1 when no
// such socket is listed.
long SocketOwner(const QHostAddress& local, quint16 localPort, const QHostAddress& remote, quint16 remotePort);
// The same lookup in the text of one socket table.
long SocketOwnerInTable(const std::string& table, const QHostAddress& local, quint16 localPort,
                        const QHostAddress& remote, quint16 remotePort);

// True when the process at the other end of an accepted connection runs as this process's user;
// otherwise writes a Warning line naming the channel and returns false.
bool PeerIsSameUser(QTcpSocket& socket, const char* channel);

// A console loop's stop listener: listens on 127.0.0.1:port (the program's 7997 unless given; 0 lets the
// system choose) while the loop runs.
class StopListener {
public:
    explicit StopListener(quint16 port = kStopPort);
    ~StopListener();
    StopListener(const StopListener&) = delete;
    StopListener& operator=(const StopListener&) = delete;

    // Starts listening; false (and a Warning line) when the port cannot be had.
    bool Listen();
    // Checks for a connection without waiting; true when a peer of this user asked the loop to stop.
    bool StopRequested();
    // The port listened on once listening, else the port asked for.
    quint16 Port() const;

private:
    QTcpServer* m_server;
    quint16 m_port;
};

} // namespace hvx::app

// Receives remote-command messages on 127.0.0.1:port (the program's 8998) and hands them to the window's
// pages.
class RemoteReceiverThread : public QThread {
    Q_OBJECT

public:
    // messageWaitMs: how long a connection may take, from its acceptance, to deliver its whole message
    // before it is dropped. port 0 lets the system choose (see Port()).
    RemoteReceiverThread(Halvex* window, int messageWaitMs, quint16 port);

    int MessageWaitMs() const { return m_messageWaitMs; }
    // The port listened on once listening, else the port asked for.
    quint16 Port() const { return m_port; }

    // True once the thread's server listens (or has given up); for callers that must not race it.
    bool WaitUntilListening(int timeoutMs);
    bool Listening() const { return m_listening; }

protected:
    void run() override;

private:
    void ReadRemoteCommand(QTcpServer& server);

    Halvex* m_window;
    const int m_messageWaitMs;
    std::atomic<quint16> m_port;
    std::atomic<bool> m_listening{false};
    QSemaphore m_started;
};
