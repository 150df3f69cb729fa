// Remote-command and stop channels: senders, the receiver thread, the stop listener and the peer check.
#include "RemoteChannels.h"

#include "Halvex.h"
#include "access/ToolLog.h"
#include "platform/Platform.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstring>
#include <sstream>
#include <unistd.h>

namespace hvx::app {

namespace {

// An address as the kernel's socket tables print it: the address bytes in network order, taken four at a
// time as native 32-bit words, each in eight hex digits; then ":" and the port in four hex digits.
std::string tableEndpoint(const QHostAddress& address, quint16 port)
{
    std::vector<unsigned char> bytes;
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    if (ok && address.protocol() == QAbstractSocket::IPv4Protocol) {
        bytes = {static_cast<unsigned char>(v4 >> 24), static_cast<unsigned char>(v4 >> 16),
                 static_cast<unsigned char>(v4 >> 8), static_cast<unsigned char>(v4)};
    } else {
        const Q_IPV6ADDR v6 = address.toIPv6Address();
        bytes.assign(v6.c, v6.c + 16);
    }
    std::string text;
    char word[16];
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        std::uint32_t native;
        std::memcpy(&native, &bytes[i], 4);
        std::snprintf(word, sizeof word, "%08X", native);
        text += word;
    }
    std::snprintf(word, sizeof word, ":%04X", port);
    return text + word;
}

std::string upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

long SocketOwnerInTable(const std::string& table, const QHostAddress& local, quint16 localPort,
                        const QHostAddress& remote, quint16 remotePort)
{
    const std::string wantLocal = tableEndpoint(local, localPort);
    const std::string wantRemote = tableEndpoint(remote, remotePort);
    std::istringstream lines(table);
    std::string line;
    std::getline(lines, line); // the heading
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string slot, localField, remoteField, state, queues, timer, retransmits;
        long uid = -1;
        if (!(fields >> slot >> localField >> remoteField >> state >> queues >> timer >> retransmits >> uid))
            continue;
        if (upper(localField) == wantLocal && upper(remoteField) == wantRemote)
            return uid;
    }
    return -1;
}

long SocketOwner(const QHostAddress& local, quint16 localPort, const QHostAddress& remote, quint16 remotePort)
{
    // The sockets are the host's own, whatever machine the program works on.
    auto host = hvx::platform::linuxPlatform();
    for (const char* path : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::string table;
        if (host->fileSystem().readText(path, table) != 0)
            continue;
        const long uid = SocketOwnerInTable(table, local, localPort, remote, remotePort);
        if (uid >= 0)
            return uid;
    }
    return -1;
}

bool PeerIsSameUser(QTcpSocket& socket, const char* channel)
{
    // The peer's socket has the peer's end as its local end and ours as its remote end.
    const long owner = SocketOwner(socket.peerAddress(), socket.peerPort(), socket.localAddress(), socket.localPort());
    if (owner >= 0 && static_cast<uid_t>(owner) == ::geteuid())
        return true;
    CToolLog::Instance().Warning << channel << " - connection from " << socket.peerAddress().toString().toStdString()
                                 << ":" << socket.peerPort() << " refused: "
                                 << (owner < 0 ? std::string("its owner cannot be found")
                                               : "it belongs to user " + std::to_string(owner))
                                 << std::endl;
    return false;
}

bool SendRemoteMessage(const QByteArray& message, quint16 port)
{
    QTcpSocket socket;
    socket.abort();
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port, QIODevice::ReadWrite);
    bool sent = false;
    if (socket.waitForConnected(kChannelTimeoutMs)) {
        socket.write(message);
        while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(kChannelTimeoutMs)) {
        }
        sent = socket.bytesToWrite() == 0;
        // The receiver identifies its peer through the socket tables, so stay connected until it has
        // read the message and hung up (or the time limit passed).
        if (sent && socket.state() == QAbstractSocket::ConnectedState)
            socket.waitForDisconnected(kChannelTimeoutMs);
    }
    socket.abort();
    socket.close();
    return sent;
}

bool SendStopSignal(quint16 port)
{
    QTcpSocket socket;
    socket.abort();
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port, QIODevice::ReadWrite);
    const bool connected = socket.waitForConnected(kChannelTimeoutMs);
    // Wait for the listener to take the connection and hang up, so that it can see who is calling.
    if (connected)
        socket.waitForDisconnected(kChannelTimeoutMs);
    socket.abort();
    socket.close();
    return connected;
}

StopListener::StopListener(quint16 port) : m_server(new QTcpServer), m_port(port) {}

StopListener::~StopListener()
{
    delete m_server;
}

bool StopListener::Listen()
{
    if (m_server->isListening())
        return true;
    if (m_server->listen(QHostAddress(QHostAddress::LocalHost), m_port))
        return true;
    CToolLog::Instance().Warning << "StopListener::Listen() - cannot listen on 127.0.0.1 port " << m_port << ": "
                                 << m_server->errorString().toStdString() << std::endl;
    return false;
}

quint16 StopListener::Port() const
{
    return m_server->isListening() ? m_server->serverPort() : m_port;
}

bool StopListener::StopRequested()
{
    if (!m_server->isListening())
        return false;
    m_server->waitForNewConnection(0);
    while (m_server->hasPendingConnections()) {
        QTcpSocket* connection = m_server->nextPendingConnection();
        const bool accepted = PeerIsSameUser(*connection, "StopListener");
        connection->abort();
        delete connection;
        if (accepted)
            return true;
    }
    return false;
}

} // namespace hvx::app

RemoteReceiverThread::RemoteReceiverThread(Halvex* window, int messageWaitMs, quint16 port)
    : QThread(window), m_window(window), m_messageWaitMs(messageWaitMs), m_port(port)
{
}

bool RemoteReceiverThread::WaitUntilListening(int timeoutMs)
{
    if (!m_started.tryAcquire(1, timeoutMs))
        return false;
    m_started.release();
    return true;
}

void RemoteReceiverThread::run()
{
    QTcpServer server;
    if (server.listen(QHostAddress(QHostAddress::LocalHost), m_port)) {
        m_port = server.serverPort();
        m_listening = true;
    } else {
        CToolLog::Instance().Warning << "RemoteReceiverThread::run() - cannot listen on 127.0.0.1 port " << m_port
                                     << ": " << server.errorString().toStdString() << std::endl;
    }
    connect(
        &server, &QTcpServer::newConnection, &server, [this, &server] { ReadRemoteCommand(server); },
        Qt::DirectConnection);
    m_started.release();
    exec();
    server.close();
    m_listening = false;
}

void RemoteReceiverThread::ReadRemoteCommand(QTcpServer& server)
{
    while (server.hasPendingConnections()) {
        QTcpSocket* connection = server.nextPendingConnection();
        connect(connection, &QTcpSocket::disconnected, connection, &QObject::deleteLater);
        if (!hvx::app::PeerIsSameUser(*connection, "RemoteReceiverThread")) {
            connection->abort();
            continue;
        }
        // A message may arrive in pieces: read until the length its first byte gives is there (at most the
        // buffer), or until the message wait has passed since the connection was taken. The wait bounds the
        // whole message, not each piece, so a sender that trickles bytes cannot hold the receiver (and every
        // client queued behind it) for longer.
        const QDeadlineTimer deadline(m_messageWaitMs);
        QByteArray message;
        for (;;) {
            if (connection->bytesAvailable() > 0) {
                message += connection->read(hvx::app::kRemoteBufferSize - message.size());
                const int wanted = static_cast<unsigned char>(message.at(0));
                if (message.size() >= wanted || message.size() >= hvx::app::kRemoteBufferSize)
                    break;
            }
            if (deadline.hasExpired() || !connection->waitForReadyRead(static_cast<int>(deadline.remainingTime())))
                break;
        }
        connection->disconnectFromHost();
        if (!message.isEmpty())
            m_window->DispatchRemoteCommand(message);
    }
}
