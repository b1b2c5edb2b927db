#pragma once
#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <functional>

namespace qav {

class Dialogs;

// Downloads over HTTPS only. Runs a local event loop while it waits, so windows repaint.
class Downloader {
public:
    using Progress = std::function<void(qint64 done, qint64 total)>;

    // Certificates trusted beside the system's (a private update server).
    void addCaCertificates(const QList<QSslCertificate>& certificates);
    // The whole body of the address; DbError when the address is not https, the server
    // fails or the transfer breaks off.
    QByteArray get(const QUrl& url, const Progress& progress = {}) const;
    // The largest body accepted (256 MiB unless set).
    void setMaxBytes(qint64 bytes) { m_maxBytes = bytes; }

private:
    QList<QSslCertificate> m_ca;
    qint64 m_maxBytes = qint64(256) * 1024 * 1024;
};

// "Atnaujinti programą" and "Pagalba": the newest program and the remote-help program
// come from the maker's site and are used only when the maker's signature holds (the
// signed manifest lies beside each at the same address + ".sig", see UpdateVerifier):
// the program signed as "qav" and not older than the running one, the help program
// signed as "pagalba" and checked again before every start.
class ProgramUpdate {
public:
    explicit ProgramUpdate(Dialogs& dialogs);

    // Addresses: settings store "Update"/"ProgramUrl" and "Update"/"HelpUrl".
    static QString programUrl();
    static QString helpUrl();
    static void setUrls(const QString& programUrl, const QString& helpUrl);
    // A program address is configured on this computer.
    static bool canUpdate();
    // What the user is told when the program's (or the help program's) address is not
    // configured: in plain words, and whom to ask.
    static QString noAddressText(bool help);

    // The running program's version (Version::number() unless set).
    void setRunningVersion(const QString& version) { m_runningVersion = version; }
    // The running program's file; the application's own unless set.
    void setProgramPath(const QString& path) { m_program = path; }
    QString programPath() const { return m_program; }
    // The remote-help program beside it.
    QString helpPath() const;
    // The program's file with its extension replaced ("qav" -> "qav.new").
    static QString companion(const QString& program, const QString& extension);

    Downloader& downloader() { return m_downloader; }
    // Progress of the program download: bytes done and in total.
    Downloader::Progress onProgress;
    // Starts a program; QProcess::startDetached unless replaced.
    std::function<bool(const QString& path)> startProgram;

    // Downloads the newest program, verifies it and puts it in place of the running one:
    // the running file becomes ".old" (".old2" when an ".old" cannot be removed). Then
    // shows "Paleiskite programą iš naujo. …" and returns true: the main window closes.
    // A failed download or signature throws DbError and leaves every file as it was.
    bool updateProgram();

    // Starts the remote-help program after verifying the copy beside the program (and
    // its ".sig"); downloads and verifies it first when it is missing or does not verify.
    void remoteHelp();

private:
    struct Verified {
        QByteArray bytes, signature;
        QString version;
    };
    Verified fetchVerified(const QString& url, const QString& name, const Downloader::Progress& progress) const;

    Dialogs& m_dialogs;
    QString m_program;
    QString m_runningVersion;
    Downloader m_downloader;
};

} // namespace qav
