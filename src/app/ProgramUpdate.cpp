/*
 * Fetches signed programs over HTTPS and installs them. Downloader::get does one blocking HTTPS
 * GET with a size limit and optional extra CAs. fetchVerified downloads a file and its ".sig", and
 * UpdateVerifier::require checks them and returns the signed version. updateProgram refuses an
 * older version, then swaps files through .new, .old and .old2 renames. remoteHelp verifies the
 * helper beside the program, or fetches it again, before starting it through the replaceable
 * startProgram. Addresses come from the settings group "Update".
 */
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

// The remote-help program's file name beside the program, and the names the maker signs
// each file under.
const QString kHelpName = QStringLiteral("pagalba");
const QString kProgramName = QStringLiteral("qav");

// An unreadable or missing file gives empty bytes instead of an error.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QSaveFile writes to a temporary and replaces path only on commit, so a short write leaves any
// existing file untouched. Owner read, write and execute are added to the permissions given.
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
    // Adds to the list, so certificates from repeated calls are all kept.
    m_ca += certificates;
}

QByteArray Downloader::get(const QUrl& url, const Progress& progress) const
{
    if (!url.isValid() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 || url.host().isEmpty())
        throw DbError(QStringLiteral("Atsisiųsti galima tik saugiu ryšiu (https): „%1“.").arg(url.toString()));
    QNetworkAccessManager nam;
    QNetworkRequest request(url);
    // Starts from the default configuration so the system's CAs stay trusted, and the private ones
    // are added to them.
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    if (!m_ca.isEmpty())
        ssl.addCaCertificates(m_ca);
    request.setSslConfiguration(ssl);
    // Redirects are followed only to https addresses.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(60000);
    QNetworkReply* reply = nam.get(request);
    QEventLoop loop;
    // Tells this function's own abort apart from a network failure, so the user is told about the
    // size rather than getting a cancel error.
    bool tooLarge = false;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A transfer larger than any program we ship is stopped, announced size or not.
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 done, qint64 total) {
        // total is -1 when the server announces no size, so then only done can trigger this. With
        // the 256 MiB limit, an announced 300 MiB aborts at the first progress signal.
        if (done > m_maxBytes || total > m_maxBytes) {
            tooLarge = true;
            reply->abort();
            return;
        }
        if (progress)
            progress(done, total);
    });
    // The loop is entered only if the reply has not already finished, because a finished signal
    // emitted before connect would never quit it. User input is excluded, so windows repaint but
    // clicks and keys wait.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    const QByteArray body = reply->readAll();
    const QString errorText = reply->errorString();
    // The final URL is checked as well, after any redirects.
    const bool failed = reply->error() != QNetworkReply::NoError || reply->url().scheme() != QLatin1String("https");
    reply->deleteLater();
    // The size check comes before the failure check because the abort itself sets an error. The
    // limit is shown in whole MB: 256 MiB prints 256.
    if (tooLarge || body.size() > m_maxBytes)
        throw DbError(QStringLiteral("Failas „%1“ didesnis nei leidžiama (%2 MB): atsisiuntimas nutrauktas.")
                          .arg(url.toString())
                          .arg(m_maxBytes / (1024 * 1024)));
    if (failed)
        throw DbError(QStringLiteral("Nepavyko atsisiųsti „%1“: %2").arg(url.toString(), errorText));
    return body;
}

// ---- ProgramUpdate ----

ProgramUpdate::ProgramUpdate(Dialogs& dialogs)
    : m_dialogs(dialogs), m_program(QCoreApplication::applicationFilePath()), m_runningVersion(Version::number())
{
    // Starts the program detached, with its own folder as the working directory.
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

// Only the last suffix is replaced: "/opt/qav/qav" and "/opt/qav/qav.bin" both give
// "/opt/qav/qav.new".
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

ProgramUpdate::Verified ProgramUpdate::fetchVerified(const QString& url, const QString& name,
                                                     const Downloader::Progress& progress) const
{
    // A blank address gives the program's message; remoteHelp checks its own address before
    // calling this.
    if (url.trimmed().isEmpty())
        throw ConfigError(noAddressText(false));
    const QUrl address(url.trimmed());
    Verified v;
    v.bytes = m_downloader.get(address, progress);
    QUrl sigAddress = address;
    sigAddress.setPath(address.path() + QStringLiteral(".sig"));
    v.signature = m_downloader.get(sigAddress);
    // name is the name the file must be signed under. The last argument is the name shown to the
    // user: the address's file name, or the whole address when the path ends in "/".
    v.version = UpdateVerifier::require(v.bytes, v.signature, name,
                                        address.fileName().isEmpty() ? address.toString() : address.fileName());
    return v;
}

bool ProgramUpdate::updateProgram()
{
    if (!canUpdate())
        throw ConfigError(noAddressText(false));
    // Nothing on disk changes until the new program is here and its signature holds.
    const Verified fetched = fetchVerified(programUrl(), kProgramName, onProgress);
    // Only a strictly older version is refused, so the same version can be installed again.
    if (UpdateVerifier::compareVersions(fetched.version, m_runningVersion) < 0)
        throw DbError(QStringLiteral("Atsisiųsta programos versija %1 senesnė už veikiančią %2: programa nekeičiama.")
                          .arg(fetched.version, m_runningVersion));
    const QByteArray& program = fetched.bytes;

    const QString newFile = companion(m_program, QStringLiteral(".new"));
    const QString oldFile = companion(m_program, QStringLiteral(".old"));
    const QString old2File = companion(m_program, QStringLiteral(".old2"));
    // Clears leftovers of earlier runs. A failed remove is ignored here and handled at the rename.
    for (const QString& f : {newFile, oldFile, old2File})
        QFile::remove(f); // a missing or locked file is no error
    // The new file takes the running file's permissions plus owner read, write and execute.
    writeExecutable(newFile, program, QFile::permissions(m_program));

    // The running file steps aside: to ".old" when that name is free, else to ".old2".
    const bool oldFree = !QFileInfo::exists(oldFile) || QFile::remove(oldFile);
    const QString aside = oldFree ? oldFile : old2File;
    // If the running file cannot move, only .new is deleted and the program file is untouched.
    if (!QFile::rename(m_program, aside)) {
        QFile::remove(newFile);
        throw DbError(QStringLiteral("Nepavyko pervadinti programos failo „%1“.").arg(m_program));
    }
    // If the new file cannot take the name, the running file is renamed back so the program path
    // is never left empty.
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
    // The helper on disk is checked before every start, not only when it arrives: a
    // file changed or put there since is fetched again (and verified) instead.
    const QString path = helpPath();
    const QString sigPath = path + QStringLiteral(".sig");
    // A failed check of the copy on disk, including one with a missing .sig (read as empty bytes),
    // is swallowed and leads to a fresh download.
    bool trusted = false;
    if (QFileInfo::exists(path)) {
        try {
            UpdateVerifier::require(readAll(path), readAll(sigPath), kHelpName, kHelpName);
            trusted = true;
        } catch (const DbError&) {
        }
    }
    if (!trusted) {
        if (helpUrl().trimmed().isEmpty())
            throw ConfigError(noAddressText(true));
        const Verified helper = fetchVerified(helpUrl(), kHelpName, {});
        // The helper is readable and executable by group and others; writeExecutable adds the
        // owner's execute bit.
        const auto perms = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther
            | QFileDevice::ExeGroup | QFileDevice::ExeOther;
        writeExecutable(path, helper.bytes, perms);
        // The signature is kept beside the helper so the next start can check it without
        // downloading.
        QSaveFile sig(sigPath);
        if (!sig.open(QIODevice::WriteOnly) || sig.write(helper.signature) != helper.signature.size() || !sig.commit())
            throw DbError(QStringLiteral("Nepavyko įrašyti failo „%1“: %2").arg(sigPath, sig.errorString()));
        // Checks again what now lies on disk, so a mismatch between the downloaded bytes and the
        // written files throws before the helper starts.
        UpdateVerifier::require(readAll(path), readAll(sigPath), kHelpName, kHelpName);
    }
    if (!startProgram(path))
        throw DbError(QStringLiteral("Nepavyko paleisti pagalbos programos „%1“.").arg(path));
}

} // namespace qav
