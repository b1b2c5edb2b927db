#include "app/ProgramUpdate.h"
#include "app/UpdateVerifier.h"
#include "app/Version.h"
#include "data/Dialogs.h"
#include "data/Error.h"
#include "data/Settings.h"
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QSaveFile>
#include <QSslConfiguration>

namespace qav {

namespace {
const QString kGroup = QStringLiteral("Update");
const QString kProgramUrl = QStringLiteral("ProgramUrl");
const QString kHelpUrl = QStringLiteral("HelpUrl");

// The remote-help program's file name beside the program.
const QString kHelpName = QStringLiteral("pagalba");

void writeExecutable(const QString& path, const QByteArray& bytes, QFileDevice::Permissions perms)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw DbError(QStringLiteral("Nepavyko įrašyti failo „%1“: %2").arg(path, f.errorString()));
    QFile::setPermissions(path, perms | QFileDevice::ExeOwner | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
} // namespace

// ---- Downloader ----

void Downloader::addCaCertificates(const QList<QSslCertificate>& certificates)
{
    m_ca += certificates;
}

QByteArray Downloader::get(const QUrl& url, const Progress& progress) const
{
    if (!url.isValid() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 || url.host().isEmpty())
        throw DbError(QStringLiteral("Atsisiųsti galima tik saugiu ryšiu (https): „%1“.").arg(url.toString()));
    QNetworkAccessManager nam;
    QNetworkRequest request(url);
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    if (!m_ca.isEmpty())
        ssl.addCaCertificates(m_ca);
    request.setSslConfiguration(ssl);
    // Redirects are followed only to https addresses.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(60000);
    QNetworkReply* reply = nam.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (progress)
        QObject::connect(reply, &QNetworkReply::downloadProgress, &loop,
                         [&progress](qint64 done, qint64 total) { progress(done, total); });
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    const QByteArray body = reply->readAll();
    const QString errorText = reply->errorString();
    const bool failed = reply->error() != QNetworkReply::NoError || reply->url().scheme() != QLatin1String("https");
    reply->deleteLater();
    if (failed)
        throw DbError(QStringLiteral("Nepavyko atsisiųsti „%1“: %2").arg(url.toString(), errorText));
    return body;
}

// ---- ProgramUpdate ----

ProgramUpdate::ProgramUpdate(Dialogs& dialogs) : m_dialogs(dialogs), m_program(QCoreApplication::applicationFilePath())
{
    startProgram = [](const QString& path) { return QProcess::startDetached(path, {}, QFileInfo(path).absolutePath()); };
}

QString ProgramUpdate::programUrl()
{
    return Settings::read(kGroup, kProgramUrl);
}

QString ProgramUpdate::helpUrl()
{
    return Settings::read(kGroup, kHelpUrl);
}

void ProgramUpdate::setUrls(const QString& programUrl, const QString& helpUrl)
{
    Settings::write(kGroup, kProgramUrl, programUrl);
    Settings::write(kGroup, kHelpUrl, helpUrl);
}

QString ProgramUpdate::companion(const QString& program, const QString& extension)
{
    const QFileInfo fi(program);
    return fi.absolutePath() + QLatin1Char('/') + fi.completeBaseName() + extension;
}

QString ProgramUpdate::helpPath() const
{
    return QFileInfo(m_program).absolutePath() + QLatin1Char('/') + kHelpName;
}

QString ProgramUpdate::noAddressText(bool help)
{
    return help ? QStringLiteral("Nuotolinės pagalbos programos atsisiuntimo adresas šiame kompiuteryje nenustatytas, todėl "
                                 "pagalbos paleisti negalima. Kreipkitės į savo sistemos administratorių arba programos "
                                 "tiekėją (%1).").arg(Version::maker())
                : QStringLiteral("Programos atnaujinimų adresas šiame kompiuteryje nenustatytas, todėl atnaujinti programos "
                                 "negalima. Kreipkitės į savo sistemos administratorių arba programos tiekėją (%1).")
                      .arg(Version::maker());
}

bool ProgramUpdate::canUpdate()
{
    return !programUrl().trimmed().isEmpty();
}

QByteArray ProgramUpdate::fetchVerified(const QString& url, const Downloader::Progress& progress) const
{
    if (url.trimmed().isEmpty())
        throw ConfigError(noAddressText(false));
    const QUrl address(url.trimmed());
    const QByteArray body = m_downloader.get(address, progress);
    QUrl sigAddress = address;
    sigAddress.setPath(address.path() + QStringLiteral(".sig"));
    const QByteArray signature = m_downloader.get(sigAddress);
    UpdateVerifier::require(body, signature, address.fileName().isEmpty() ? address.toString() : address.fileName());
    return body;
}

bool ProgramUpdate::updateProgram()
{
    if (!canUpdate())
        throw ConfigError(noAddressText(false));
    // Nothing on disk changes until the new program is here and its signature holds.
    const QByteArray program = fetchVerified(programUrl(), onProgress);

    const QString newFile = companion(m_program, QStringLiteral(".new"));
    const QString oldFile = companion(m_program, QStringLiteral(".old"));
    const QString old2File = companion(m_program, QStringLiteral(".old2"));
    for (const QString& f : {newFile, oldFile, old2File})
        QFile::remove(f); // a missing or locked file is no error
    writeExecutable(newFile, program, QFile::permissions(m_program));

    // The running file steps aside: to ".old" when that name is free, else to ".old2".
    const bool oldFree = !QFileInfo::exists(oldFile) || QFile::remove(oldFile);
    const QString aside = oldFree ? oldFile : old2File;
    if (!QFile::rename(m_program, aside)) {
        QFile::remove(newFile);
        throw DbError(QStringLiteral("Nepavyko pervadinti programos failo „%1“.").arg(m_program));
    }
    if (!QFile::rename(newFile, m_program)) {
        QFile::rename(aside, m_program);
        QFile::remove(newFile);
        throw DbError(QStringLiteral("Nepavyko pakeisti programos failo „%1“.").arg(m_program));
    }
    m_dialogs.warning(QStringLiteral("Paleiskite programą iš naujo. Jei ja naudojatės ne vieni - kiti irgi turėtų "
                                     "paleisti iš naujo. "));
    return true;
}

void ProgramUpdate::remoteHelp()
{
    const QString path = helpPath();
    if (!QFileInfo::exists(path)) {
        if (helpUrl().trimmed().isEmpty())
            throw ConfigError(noAddressText(true));
        const QByteArray helper = fetchVerified(helpUrl(), {});
        writeExecutable(path, helper, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                          | QFileDevice::ReadOther | QFileDevice::ExeGroup | QFileDevice::ExeOther);
    }
    if (!startProgram(path))
        throw DbError(QStringLiteral("Nepavyko paleisti pagalbos programos „%1“.").arg(path));
}

} // namespace qav
