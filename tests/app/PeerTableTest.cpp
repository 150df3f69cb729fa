// Finding the owner of a TCP connection's other end in the kernel's socket tables.
#include "RemoteChannels.h"

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <unistd.h>

using hvx::app::SocketOwner;
using hvx::app::SocketOwnerInTable;

TEST(PeerTable, MatchesBothEndsInTheirDirection)
{
    // Two ends of one loopback connection (client port 0xA1B2 to 8998 = 0x2326), owned by users 1000 and 0.
    const std::string table =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 0100007F:2326 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 1 1\n"
        "   1: 0100007F:A1B2 0100007F:2326 01 00000000:00000000 00:00000000 00000000  1000        0 2 1\n"
        "   2: 0100007F:2326 0100007F:A1B2 01 00000000:00000000 00:00000000 00000000     0        0 3 1\n";
    const QHostAddress loopback(QHostAddress::LocalHost);
    EXPECT_EQ(SocketOwnerInTable(table, loopback, 0xA1B2, loopback, 8998), 1000);
    EXPECT_EQ(SocketOwnerInTable(table, loopback, 8998, loopback, 0xA1B2), 0);
    EXPECT_EQ(SocketOwnerInTable(table, loopback, 0xA1B3, loopback, 8998), -1);
    EXPECT_EQ(SocketOwnerInTable("", loopback, 0xA1B2, loopback, 8998), -1);

    const std::string table6 = "  sl  local_address                         remote_address                        st "
                               "tx_queue rx_queue tr tm->when retrnsmt   uid\n"
                               "   0: 00000000000000000000000001000000:A1B2 00000000000000000000000001000000:2326 01 "
                               "00000000:00000000 00:00000000 00000000  1234\n";
    const QHostAddress loopback6(QHostAddress::LocalHostIPv6);
    EXPECT_EQ(SocketOwnerInTable(table6, loopback6, 0xA1B2, loopback6, 8998), 1234);
}

TEST(PeerTable, OwnConnectionBelongsToThisUser)
{
    // A private port, so this test needs none of the program's fixed ones.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress(QHostAddress::LocalHost), 0));
    QTcpSocket client;
    client.connectToHost(QHostAddress(QHostAddress::LocalHost), server.serverPort());
    ASSERT_TRUE(client.waitForConnected(3000));
    ASSERT_TRUE(server.waitForNewConnection(3000));
    QTcpSocket* accepted = server.nextPendingConnection();
    ASSERT_NE(accepted, nullptr);
    EXPECT_EQ(
        SocketOwner(accepted->peerAddress(), accepted->peerPort(), accepted->localAddress(), accepted->localPort()),
        static_cast<long>(::geteuid()));
    EXPECT_TRUE(hvx::app::PeerIsSameUser(*accepted, "test"));
}
