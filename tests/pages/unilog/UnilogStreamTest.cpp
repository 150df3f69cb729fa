// The unified log's outside checks: the UDP stream received on a real loopback socket, and the CSV file
// of awkward labels read back by Python's csv module.
#include "UnilogTestSupport.h"

#include <QProcess>
#include <QStandardPaths>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace hvx::test {

namespace {

// A UDP receiver on 127.0.0.1, port chosen by the system, with a large receive buffer.
class Receiver {
public:
    Receiver()
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        const int size = 4 << 20;
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~Receiver() { ::close(m_fd); }
    int bufferSize() const
    {
        int size = 0;
        socklen_t length = sizeof size;
        ::getsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &size, &length);
        return size;
    }
    std::uint16_t port() const { return m_port; }
    // Every datagram that has arrived, without waiting.
    std::vector<std::string> drain()
    {
        std::vector<std::string> out;
        std::vector<char> buffer(70000);
        for (;;) {
            const ssize_t n = ::recv(m_fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (n < 0)
                break;
            out.emplace_back(buffer.data(), static_cast<std::size_t>(n));
        }
        return out;
    }

private:
    int m_fd = -1;
    std::uint16_t m_port = 0;
};

} // namespace

class UnilogStreamTest : public UnilogTest {
protected:
    void SetUp() override
    {
        UnilogTest::SetUp();
        m_fake.devices = {simpleGpu(1)};
        setLocalTime(2024, 3, 15, 14, 2, 0);
    }
    bool run(const QStringList& args)
    {
        QStringList all{QStringLiteral("halvex")};
        all << args;
        std::vector<bool> claimed;
        bool valid = false;
        core().Parse(all, claimed, valid);
        return core().Execute();
    }
};

TEST_F(UnilogStreamTest, RecordsFollowTheFileLines)
{
    Receiver receiver;
    ASSERT_GE(receiver.bufferSize(), 1 << 20);
    const QString server = QStringLiteral("-unilogserverip=127.0.0.1:") + QString::number(receiver.port());
    ASSERT_TRUE(run({"-unilog=PM", "-unilogallgroups", "-unilogcount=2", "-unilogperiod=100", server}));
    const std::vector<std::string> got = receiver.drain();
    const std::vector<std::string> lines = fileLines("unilog.csv");
    ASSERT_EQ(got.size(), 3u);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(got[0], "--[ 14:02:00.000 ] --," + lines[0]);
    EXPECT_EQ(got[1], "--[ 14:02:00.200 ] --," + lines[1].substr(lines[1].find("] --,") + 5));
    EXPECT_EQ(got[2], "--[ 14:02:00.300 ] --," + lines[2].substr(lines[2].find("] --,") + 5));
}

TEST_F(UnilogStreamTest, LongRecordsAreCutIntoPieces)
{
    Receiver receiver;
    UnilogCore& c = core();
    c.m_console = true;
    ASSERT_TRUE(c.FindDevices());
    c.m_serverAddress = QStringLiteral("127.0.0.1");
    c.m_serverPort = QString::number(receiver.port()) + QStringLiteral("xyz");
    c.WriteHeader();
    const QString text(40000, QLatin1Char('v'));
    EXPECT_TRUE(c.SendRecord(text));
    const std::vector<std::string> got = receiver.drain();
    ASSERT_EQ(got.size(), 4u);
    const std::string prefix = "--[ 14:02:00.000 ] --,";
    const std::string whole = prefix + std::string(40000, 'v');
    EXPECT_EQ(got[1].size(), 16384u);
    EXPECT_EQ(got[2].size(), 16384u);
    EXPECT_EQ(got[1] + got[2] + got[3], whole);
    EXPECT_EQ(got[2], std::string(16384, 'v'));
}

TEST_F(UnilogStreamTest, BadServersSendNothingAndTheFileIsWritten)
{
    Receiver receiver;
    const QString port = QString::number(receiver.port());
    for (const QString& server : {QStringLiteral("256.1.1.1:") + port, QStringLiteral("a:b:c"),
                                  QStringLiteral("127.0.0.1:70000"), QStringLiteral("127.0.0.1:0")}) {
        SCOPED_TRACE(server.toStdString());
        UnilogCore c;
        c.SetLibrary(m_fake);
        c.SetBaseDirectory(QString::fromStdString(m_dir.path()));
        std::vector<bool> claimed;
        bool valid = false;
        c.Parse({"halvex", "-unilog=PM", "-unilogallgroups", "-unilogcount=1", "-unilogoutput=bad.csv",
                 "-unilogserverip=" + server},
                claimed, valid);
        EXPECT_TRUE(c.Execute());
        EXPECT_TRUE(receiver.drain().empty());
        ::unlink(baseFile("bad.csv").c_str());
    }
    EXPECT_FALSE(m_output.empty());
}

TEST_F(UnilogStreamTest, PythonReadsTheCsvOfAwkwardLabels)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    FakeDevice d = simpleGpu(1);
    auto& vars = d.components[kUnilogPM].variables;
    vars[0].parameter = vars[2].parameter = "Volt, \"core\"";
    vars[1].type = vars[3].type = 0;
    vars[1].precision = vars[3].precision = 2;
    FakeVariable text;
    text.group = "INFO";
    text.parameter = "Name";
    text.type = 17;
    text.size = 16;
    text.text = "a,b\"c";
    vars.push_back(text);
    m_fake.devices = {d};
    ASSERT_TRUE(run({"-unilog=PM", "-unilogallgroups", "-unilogcount=3", "-unilogperiod=100"}));
    const std::string script = R"(
import csv, re, sys
rows = list(csv.reader(open(sys.argv[1], newline='')))
assert len(rows) == 4, rows
assert len(set(len(r) for r in rows)) == 1, [len(r) for r in rows]
h = rows[0]
assert h[0] == 'Time Stamp' and h[-1] == '', h
assert h[2] == 'GPU0 TDP Volt, "core" Cur', h
assert h[6] == 'GPU0 INFO Name', h
for r in rows[1:]:
    assert re.fullmatch(r'--\[ \d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d\.\d{3} \] --', r[0]), r[0]
    for cell in r[2:6]:
        float(cell)
    assert r[6] == 'a,b"c', r[6]
print('ok')
)";
    writeFile(baseFile("check.py"), script);
    QProcess process;
    process.start(python, {QString::fromStdString(baseFile("check.py")), QString::fromStdString(baseFile("unilog.csv"))});
    ASSERT_TRUE(process.waitForFinished(-1));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_EQ(process.readAllStandardOutput().trimmed().toStdString(), "ok");
}

} // namespace hvx::test
