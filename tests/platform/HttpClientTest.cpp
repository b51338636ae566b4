// The HTTPS client against a local server with certificates made for the test.
#include "platform/base/HttpClient.h"
#include "fixtures/LocalHttpsServer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <iterator>
#include <map>

namespace {

const QByteArray BuildDataPath = "/files/applicationBuildData.txt";

class HttpClientTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        Ca.WriteCertificate(CaFile());
    }

    QString CaFile() const { return FDir.filePath("ca.pem"); }
    THttpOptions Options() const { return {CaFile()}; }

    // Expects the request to fail and returns the message.
    static std::string FailureOf(THttpClient& client, const QString& url) {
        try {
            const QString body = client.Get(url);
            ADD_FAILURE() << "request succeeded with " << body.toStdString();
        } catch (const THttpError& error) {
            return error.what();
        }
        return {};
    }

    QTemporaryDir FDir;
    TTestCertificate Ca = TTestCertificate::MakeCa("Kavrel Test CA");
    TTestCertificate Server = TTestCertificate::MakeServer(Ca, {"localhost"}, {"127.0.0.1"});
};

TEST_F(HttpClientTest, ReplyBodyComesBackAsText) {
    TLocalHttpsServer server(Server, {{BuildDataPath, TTestReply::Ok("20110;Нова версія\r\n")}}, 1);
    THttpClient client(Options());
    EXPECT_EQ(client.Get(server.Url(BuildDataPath)), QString::fromUtf8("20110;Нова версія\r\n"));
    EXPECT_EQ(server.RequestedPaths(), QStringList{BuildDataPath});
}

// A reply other than 200 fails and its body is never the text: a redirect is not followed, to the
// same server, another host or plain HTTP, and a 3xx without Location is no success either.
TEST_F(HttpClientTest, OnlyA200ReplyGivesItsBody) {
    const TPlainListener plain;
    TLocalHttpsServer elsewhere(Server, {{BuildDataPath, TTestReply::Ok("20110;elsewhere")}}, 1);
    const struct {
        QByteArray path;
        TTestReply reply;
        const char* status;
    } cases[] = {
        {"/same", TTestReply::Redirect(BuildDataPath), "302"},
        {"/other", TTestReply::Redirect(elsewhere.Url(BuildDataPath, "localhost").toUtf8()), "302"},
        {"/plain", TTestReply::Redirect(QString("http://127.0.0.1:%1/x").arg(plain.Port()).toUtf8()), "302"},
        {"/301", TTestReply::Error(301, "20110;x"), "301"},
        {"/302", TTestReply::Error(302, "20110;x"), "302"},
        {"/399", TTestReply::Error(399, "20110;x"), "399"},
        {"/201", TTestReply::Error(201, "20110;x"), "201"},
    };
    std::map<QByteArray, TTestReply> replies{{BuildDataPath, TTestReply::Ok("20110;here")}};
    for (const auto& c : cases) {
        TTestReply reply = c.reply;
        reply.Body = "20110;x"; // a redirect's body is no build data either
        replies[c.path] = reply;
    }
    TLocalHttpsServer server(Server, replies, int(std::size(cases)));
    THttpClient client({CaFile(), 1000, 1000});
    QStringList asked;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const std::string message = FailureOf(client, server.Url(c.path));
        EXPECT_NE(message.find(c.status), std::string::npos) << message;
        asked << c.path;
    }
    EXPECT_EQ(server.RequestedPaths(), asked) << "no redirect was followed to this server";
    EXPECT_TRUE(elsewhere.RequestedPaths().isEmpty());
    EXPECT_FALSE(plain.WasConnected());
}

TEST_F(HttpClientTest, ErrorStatusesFailWithoutTheUrlsSecrets) {
    TLocalHttpsServer server(
        Server,
        {{"/broken", TTestReply::Error(500, "server trouble")}, {"/gone", TTestReply::Error(410, "gone")}},
        3);
    THttpClient client(Options());
    const struct {
        QString path;
        const char* status;
    } cases[] = {{"/missing", "404"}, {"/broken", "500"}, {"/gone", "410"}};
    for (const auto& c : cases) {
        const QString url =
            QString("https://reader:S3cretWord@127.0.0.1:%1%2").arg(server.Port()).arg(c.path);
        const std::string message = FailureOf(client, url);
        EXPECT_NE(message.find(c.status), std::string::npos) << message;
        EXPECT_EQ(message.find("S3cretWord"), std::string::npos) << message;
        EXPECT_EQ(message.find("trouble"), std::string::npos) << "the body is not the message: " << message;
    }
}

TEST_F(HttpClientTest, UntrustedServersAreRefusedBeforeTheRequest) {
    const TTestCertificate rogueCa = TTestCertificate::MakeCa("Someone Else CA");
    const struct {
        const char* name;
        TTestCertificate certificate;
        QString caFile;
    } cases[] = {
        {"signed by another CA", TTestCertificate::MakeServer(rogueCa, {"localhost"}, {"127.0.0.1"}),
         CaFile()},
        {"made for another host", TTestCertificate::MakeServer(Ca, {"update.kavrel.example"}, {}), CaFile()},
        {"our CA not trusted by the system", Server, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TLocalHttpsServer server(c.certificate, {{BuildDataPath, TTestReply::Ok("20110;x")}}, 1);
        THttpClient client({c.caFile});
        const std::string message = FailureOf(client, server.Url(BuildDataPath));
        EXPECT_NE(message.find("SSL"), std::string::npos) << message;
        EXPECT_TRUE(server.RequestedPaths().isEmpty());
    }
}

TEST_F(HttpClientTest, TransportFailures) {
    THttpClient client({CaFile(), 1000, 1000});
    // Nothing listens.
    FailureOf(client, QString("https://127.0.0.1:%1/files").arg(UnusedLocalPort()));
    // Plain HTTP is never spoken: no connection is even made.
    const TPlainListener plain;
    FailureOf(client, QString("http://127.0.0.1:%1%2").arg(plain.Port()).arg(BuildDataPath));
    EXPECT_FALSE(plain.WasConnected());
}

TEST_F(HttpClientTest, SilentServerEndsInTheTimeOut) {
    TLocalHttpsServer server(Server, {{BuildDataPath, TTestReply::Never()}}, 1);
    THttpClient client({CaFile(), 1000, 700});
    const auto start = std::chrono::steady_clock::now();
    FailureOf(client, server.Url(BuildDataPath));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(server.RequestedPaths(), QStringList{BuildDataPath});
}

TEST_F(HttpClientTest, OversizedReplyFails) {
    TLocalHttpsServer server(
        Server, {{BuildDataPath, TTestReply::Ok(QByteArray(THttpClient::MaxReplySize + 1, 'x'))}}, 1);
    THttpClient client(Options());
    FailureOf(client, server.Url(BuildDataPath));
}

} // namespace
