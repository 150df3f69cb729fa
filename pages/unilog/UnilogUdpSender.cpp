// The unified log's UDP stream over Boost.Asio.
#include "UnilogUdpSender.h"

#include "access/ToolLog.h"

#include <QByteArray>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

struct UnilogUdpSender::Socket {
    boost::asio::io_context context;
    boost::asio::ip::udp::socket socket{context};
    boost::asio::ip::udp::endpoint endpoint;
};

UnilogUdpSender::UnilogUdpSender() = default;

UnilogUdpSender::~UnilogUdpSender()
{
    Close();
}

bool UnilogUdpSender::Open(const QString& address, const QString& port)
{
    if (address.isEmpty() || port.isEmpty())
        return IsOpen();
    if (IsOpen())
        return true;
    unsigned long number = 0;
    int digits = 0;
    for (QChar c : port) {
        if (!c.isDigit() || c.unicode() > '9')
            break;
        if (number <= 65535)
            number = number * 10 + static_cast<unsigned long>(c.unicode() - '0');
        ++digits;
    }
    if (digits == 0 || number < 1 || number > 65535) {
        CToolLog::Instance().Warning << "Unilog: UDP port \"" << port.toStdString()
                                     << "\" is outside 1..65535; data are not streamed." << std::endl;
        return false;
    }
    boost::system::error_code error;
    const auto ip = boost::asio::ip::make_address_v4(address.toStdString(), error);
    if (error)
        return false;
    auto socket = std::make_unique<Socket>();
    socket->endpoint = boost::asio::ip::udp::endpoint(ip, static_cast<unsigned short>(number));
    socket->socket.open(boost::asio::ip::udp::v4(), error);
    if (error)
        return false;
    m_socket = std::move(socket);
    return true;
}

bool UnilogUdpSender::Send(const QByteArray& bytes)
{
    if (!IsOpen())
        return false;
    boost::system::error_code error;
    const std::size_t sent =
        m_socket->socket.send_to(boost::asio::buffer(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                                 m_socket->endpoint, 0, error);
    return !error && sent == static_cast<std::size_t>(bytes.size());
}

void UnilogUdpSender::Close()
{
    if (!m_socket)
        return;
    boost::system::error_code error;
    m_socket->socket.close(error);
    m_socket.reset();
}

bool UnilogUdpSender::IsOpen() const
{
    return m_socket && m_socket->socket.is_open();
}
