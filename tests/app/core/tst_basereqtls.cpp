#include "app/core/BaseReq.h"
#include "app/core/Config.h"

#include <QJsonObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QtTest>

#include <memory>

namespace {

// Self-signed certificate for 127.0.0.1, made for this test only.
const char kCertificate[] = R"(-----BEGIN CERTIFICATE-----
MIIBkDCCATagAwIBAgIUC2GNAuVS/gmyrfkHC07cm/YBqc8wCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIwNjIxNDUwMVoYDzIxMjYxMTEy
MjE0NTAxWjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAAS6O3bxSESjF1XZRStzVwsK78pNmOJHWRiV924r4LQLP9xpWrZ8E2Nr
twpmfQ4iXwx0Q4GlvH/UNd/ZAxmVbzBqo2QwYjAdBgNVHQ4EFgQU70TvEbhU3lao
+4FQZItGPTclxd8wHwYDVR0jBBgwFoAU70TvEbhU3lao+4FQZItGPTclxd8wDwYD
VR0TAQH/BAUwAwEB/zAPBgNVHREECDAGhwR/AAABMAoGCCqGSM49BAMCA0gAMEUC
IQCQzHUqCkDxNaxIxhzfIiuZwcjD2VB17GBi+TEBq0t/2AIgfD7MHzpyMghuOFij
wLqxawF2AXLm3TtVyYuldTIJZjs=
-----END CERTIFICATE-----
)";

const char kPrivateKey[] = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgpMsJOstrO5+cPwGu
TdExmkKNfdIxWBbvm6c7bqhKly6hRANCAAS6O3bxSESjF1XZRStzVwsK78pNmOJH
WRiV924r4LQLP9xpWrZ8E2NrtwpmfQ4iXwx0Q4GlvH/UNd/ZAxmVbzBq
-----END PRIVATE KEY-----
)";

// Answers every complete HTTPS request with {"code":"1"} or a tiny image.
class TlsServer : public QTcpServer
{
public:
    int served = 0;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        socket->setLocalCertificate(QSslCertificate(QByteArray(kCertificate)));
        socket->setPrivateKey(QSslKey(QByteArray(kPrivateKey), QSsl::Ec));
        socket->setProtocol(QSsl::TlsV1_2OrLater);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QSslSocket::readyRead, socket, [this, socket, buffer]() {
            *buffer += socket->readAll();
            const int headerEnd = buffer->indexOf("\r\n\r\n");
            if (headerEnd < 0)
                return;
            const int lengthAt = buffer->toLower().indexOf("content-length:");
            const int length = lengthAt < 0 || lengthAt > headerEnd
                                   ? 0
                                   : buffer->mid(lengthAt + 15, buffer->indexOf("\r\n", lengthAt) - lengthAt - 15)
                                         .trimmed()
                                         .toInt();
            if (buffer->size() < headerEnd + 4 + length)
                return;
            const bool image = buffer->startsWith("GET ");
            buffer->clear();
            ++served;
            const QByteArray body = image ? QByteArray("GIF89a-tls") : QByteArray(R"({"code":"1"})");
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                          + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
            socket->disconnectFromHost();
        });
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        socket->startServerEncryption();
    }
};

struct Outcome {
    int calls = 0;
    bool ok = false;
    QJsonDocument document;
};

} // namespace

class BaseReqTlsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void untrustedCertificateIsRefused();
    void trustedCertificateIsAccepted();

private:
    TlsServer m_server;
    QString m_savedHost;
    QSslConfiguration m_savedDefault;
};

void BaseReqTlsTest::initTestCase()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS library available");
    QVERIFY(!QSslCertificate(QByteArray(kCertificate)).isNull());
    QVERIFY(!QSslKey(QByteArray(kPrivateKey), QSsl::Ec).isNull());
    QVERIFY(m_server.listen(QHostAddress::LocalHost, 0));
    m_savedHost = Config::URL_HOST;
    m_savedDefault = QSslConfiguration::defaultConfiguration();
    QVERIFY(Config::setUrlHost(QStringLiteral("https://127.0.0.1:%1").arg(m_server.serverPort())));
}

void BaseReqTlsTest::cleanupTestCase()
{
    QSslConfiguration::setDefaultConfiguration(m_savedDefault);
    Config::setUrlHost(m_savedHost);
}

// One action request whose answer lands in outcome.
static void askOrderList(BaseReq &req, Outcome &outcome)
{
    req.getResultData("&m=order&a=order_list", QByteArray(), [&outcome](bool ok, const QJsonDocument &document) {
        ++outcome.calls;
        outcome.ok = ok;
        outcome.document = document;
    });
}

void BaseReqTlsTest::untrustedCertificateIsRefused()
{
    BaseReq req;
    Outcome outcome;
    askOrderList(req, outcome);
    QTRY_COMPARE_WITH_TIMEOUT(outcome.calls, 1, 20000);
    QVERIFY(!outcome.ok);
    QVERIFY(outcome.document.isNull());
    QCOMPARE(req.lastFailure(), BaseReq::Failure::Unreachable);

    // Images go through the same verification.
    req.downloadImage(QStringLiteral("https://127.0.0.1:%1/a.gif").arg(m_server.serverPort()),
                      [&](bool success, const QByteArray &, const QString &) {
                          ++outcome.calls;
                          outcome.ok = success;
                      });
    QTRY_COMPARE_WITH_TIMEOUT(outcome.calls, 2, 20000);
    QVERIFY(!outcome.ok);
    QCOMPARE(m_server.served, 0);
}

void BaseReqTlsTest::trustedCertificateIsAccepted()
{
    // Once the certificate is a trusted authority the same requests go through,
    // so the refusals above come from verification, not from a broken server.
    QSslConfiguration trusting = m_savedDefault;
    trusting.setCaCertificates(trusting.caCertificates() << QSslCertificate(QByteArray(kCertificate)));
    QSslConfiguration::setDefaultConfiguration(trusting);

    BaseReq req;
    Outcome outcome;
    askOrderList(req, outcome);
    QTRY_COMPARE_WITH_TIMEOUT(outcome.calls, 1, 20000);
    QVERIFY(outcome.ok);
    QCOMPARE(outcome.document.object().value("code").toString(), QString("1"));

    int calls = 0;
    QString mimeType;
    req.downloadImage(QStringLiteral("https://127.0.0.1:%1/a.gif").arg(m_server.serverPort()),
                      [&](bool, const QByteArray &, const QString &type) {
                          ++calls;
                          mimeType = type;
                      });
    QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 20000);
    QCOMPARE(mimeType, QString("image/gif"));
    QCOMPARE(m_server.served, 2);
}

QTEST_MAIN(BaseReqTlsTest)
#include "tst_basereqtls.moc"
