#pragma once
#include <QByteArray>
#include <QHash>
#include <QSslCertificate>
#include <QSslServer>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>

namespace qav::test {

// A small HTTPS server on the loopback address with a self-signed certificate made by
// `openssl` for this run. It answers GET of the paths it was given, 404 otherwise.
class HttpsTestServer {
public:
    HttpsTestServer();
    bool isListening() const { return m_server.isListening(); }
    QString setupError() const { return m_error; }

    void serve(const QString& path, const QByteArray& body) { m_files.insert(path, body); }
    QUrl url(const QString& path) const;
    QSslCertificate certificate() const { return m_cert; }
    // Requests answered so far, by path.
    QStringList requests;
    int connections = 0;

private:
    void answer(QSslSocket* socket);

    QTemporaryDir m_dir;
    QSslServer m_server;
    QSslCertificate m_cert;
    QHash<QString, QByteArray> m_files;
    QString m_error;
};

} // namespace qav::test
