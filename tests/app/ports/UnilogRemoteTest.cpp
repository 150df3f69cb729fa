// The unified log page's remote requests from the built program to a listener on the program's remote
// command port 8998: the bytes of each request, one request per run, and nothing for a period that is not
// in the list. Another copy of the program may hold the port: then the test is skipped.
#include "support/ProgramRun.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

// Every message that reached the listener after the program ended, one per connection.
std::vector<QByteArray> received(QTcpServer& server)
{
    std::vector<QByteArray> messages;
    while (server.waitForNewConnection(200)) {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            QByteArray bytes;
            while (socket->state() == QAbstractSocket::ConnectedState || socket->bytesAvailable() > 0) {
                if (socket->bytesAvailable() == 0 && !socket->waitForReadyRead(1000))
                    break;
                bytes += socket->readAll();
            }
            messages.push_back(bytes);
            delete socket;
        }
    }
    return messages;
}

} // namespace

TEST(UnilogRemote, RequestsReachTheRunningCopy)
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 8998))
        GTEST_SKIP() << "port 8998 is held by another copy of the program";
    hvx::test::TempDir here, home;
    const QProcessEnvironment environment = hvx::test::programEnvironment(home.path());
    struct Case {
        QStringList arguments;
        int status;
        QByteArray message; // empty: nothing arrives
    };
    const QByteArray name = "my setup.cfg";
    const Case cases[] = {
        {{"-gui:unilogperiod=100", "-gui:unilogstart"}, 0, QByteArray("\x04\x32\x00\x01", 4)},
        {{"-gui:unilogsetup=my setup.cfg"}, 0, QByteArray(1, static_cast<char>(name.size() + 3)) + "\x32\x01" + name},
        {{"-gui:unilogstop"}, 0, QByteArray("\x03\x32\x03", 3)},
        {{"-gui:unilogperiod=100", "-gui:unilogperiod=123"}, 255, QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const hvx::test::ProgramRun run =
            hvx::test::runProgram(c.arguments, environment, QString::fromStdString(here.path()));
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        const std::vector<QByteArray> messages = received(server);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(messages.empty());
            EXPECT_NE(run.out.find("Error: runtime error occurred while processing command line mode request for "
                                   "Unilog"),
                      std::string::npos)
                << run.out;
        } else {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].toHex().toStdString(), c.message.toHex().toStdString());
        }
    }
}
