// The unified log's UDP stream: one IPv4 UDP socket towards the server given on the command line.
#pragma once

#include <QString>

#include <memory>

class UnilogUdpSender {
public:
    UnilogUdpSender();
    ~UnilogUdpSender();
    UnilogUdpSender(const UnilogUdpSender&) = delete;
    UnilogUdpSender& operator=(const UnilogUdpSender&) = delete;

    // Opens a socket towards address:port when both texts are non-empty and none is open. The port is the
    // leading decimal digits of its text; an address that is no IPv4 address, or a port outside 1..65535,
    // leaves the sender closed (the latter with one Warning line). True when a socket is open.
    bool Open(const QString& address, const QString& port);
    // Sends the bytes as one datagram; true when every byte went out, false when closed or on failure.
    bool Send(const QByteArray& bytes);
    void Close();
    bool IsOpen() const;

private:
    struct Socket;
    std::unique_ptr<Socket> m_socket;
};
