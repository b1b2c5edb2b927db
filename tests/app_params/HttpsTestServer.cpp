/*
 * Generates a throwaway EC key and self-signed certificate with the openssl tool and loads them
 * into a QSslServer that listens on loopback at a port the system picks. For each accepted socket,
 * answer() collects bytes until the header ends, records the request path, and replies with a
 * registered body for GET or a 404, then closes. Setup failures are stored in m_error rather than
 * thrown, so a test can check setupError() and isListening() and skip.
 */
#include "HttpsTestServer.h"
#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>

namespace qav::test {

HttpsTestServer::HttpsTestServer()
{
    const QString key = m_dir.filePath(QStringLiteral("key.pem"));
    const QString cert = m_dir.filePath(QStringLiteral("cert.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert, QStringLiteral("-days"), QStringLiteral("1"),
                   QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=IP:127.0.0.1")});
    // Gives openssl up to 30 seconds; on timeout or a nonzero exit, its stderr becomes the setup
    // error.
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
        m_error = QStringLiteral("openssl failed: ") + QString::fromLocal8Bit(openssl.readAllStandardError());
        return;
    }
    QFile kf(key), cf(cert);
    if (!kf.open(QIODevice::ReadOnly) || !cf.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("no key or certificate");
        return;
    }
    m_cert = QSslCertificate(cf.readAll(), QSsl::Pem);
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setLocalCertificate(m_cert);
    conf.setPrivateKey(QSslKey(kf.readAll(), QSsl::Ec, QSsl::Pem));
    // Clients are not asked for a certificate.
    conf.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server.setSslConfiguration(conf);
    // Emitted once a connection has finished its TLS handshake. The loop drains every waiting
    // socket, since one signal can stand for several.
    QObject::connect(&m_server, &QTcpServer::pendingConnectionAvailable, &m_server, [this] {
        while (m_server.hasPendingConnections()) {
            // The cast holds because a QSslServer queues QSslSocket objects.
            auto* socket = static_cast<QSslSocket*>(m_server.nextPendingConnection());
            ++connections;
            QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket] { answer(socket); });
            QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
            // Request bytes that arrived before readyRead was connected would not emit it again,
            // so they are answered here.
            if (socket->bytesAvailable() > 0)
                answer(socket);
        }
    });
    // Port 0 lets the system choose a free port, which url() reads back through serverPort().
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        m_error = m_server.errorString();
}

QUrl HttpsTestServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
}

void HttpsTestServer::answer(QSslSocket* socket)
{
    // A partial request is kept in a dynamic property on the socket between readyRead calls, until
    // the blank line ending the header arrives.
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    const int end = int(request.indexOf("\r\n\r\n"));
    if (end < 0)
        return;
    // Drops the answered header and keeps any remaining bytes; a request body is never read.
    socket->setProperty("request", request.mid(end + 4));
    // For example "GET /a.bin HTTP/1.1" splits into three parts, and the second part is the path
    // looked up in m_files.
    const QList<QByteArray> line = request.left(int(request.indexOf("\r\n"))).split(' ');
    const QString path = line.size() > 1 ? QString::fromLatin1(line[1]) : QString();
    requests << path;
    const auto it = m_files.constFind(path);
    QByteArray response;
    if (line.value(0) == "GET" && it != m_files.constEnd()) {
        response = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
            + QByteArray::number(it->size()) + "\r\nConnection: close\r\n\r\n" + *it;
    } else {
        response = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    }
    socket->write(response);
    // One response per connection, matching the "Connection: close" header.
    socket->disconnectFromHost();
}

} // namespace qav::test
