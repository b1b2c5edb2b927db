/*
 * Tests the program updater against a local HTTPS test server that serves a program body and a
 * ".sig" manifest signed with a freshly generated libsodium key. The fixture installs that key's
 * public half in UpdateVerifier and points both update addresses at the server. It also creates a
 * "bin" folder holding an executable "old program" and replaces program start with a lambda that
 * only records the path. Each test then checks three things: the listing of that folder, the
 * dialogs recorded by ScriptedDialogs, and the server's request and connection counts. TearDown
 * clears the test key so it does not stay set for later tests.
 */
#include "HttpsTestServer.h"
#include "app/ProgramUpdate.h"
#include "app/UpdateVerifier.h"
#include "common/ScriptedDialogs.h"
#include "data/Error.h"
#include "data/Settings.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <sodium.h>
#include <tuple>

using namespace qav;
using qav::test::ScriptedDialogs;

namespace {

// Each instance generates its own new key pair in the constructor. So "maker" and a local
// "stranger" never share a key, and a manifest signed by one fails against the other's public key.
struct KeyPair {
    QByteArray pk, sk;
    KeyPair()
    {
        // sodium_init returns 0 on first use and 1 when already initialised, and only a negative
        // value means failure, so repeated KeyPair construction passes this check.
        EXPECT_GE(sodium_init(), 0);
        pk.resize(crypto_sign_PUBLICKEYBYTES);
        sk.resize(crypto_sign_SECRETKEYBYTES);
        crypto_sign_keypair(reinterpret_cast<unsigned char*>(pk.data()), reinterpret_cast<unsigned char*>(sk.data()));
    }
    // The signed manifest of a file: "<name> <version>" and the signature over it and the bytes.
    QByteArray release(const char* name, const char* version, const QByteArray& data) const
    {
        const QByteArray line = QByteArray(name) + ' ' + version;
        // Because the signed bytes are the manifest line, a newline and the data, changing the
        // name, the version or any data byte breaks verification. For example, release("qav",
        // "1.42", data) returns "qav 1.42\n" followed by the base64 of sign("qav 1.42\n" + data).
        return line + '\n' + sign(line + '\n' + data).toBase64();
    }
    QByteArray sign(const QByteArray& data) const
    {
        // A detached signature is exactly crypto_sign_BYTES long; the null length pointer is
        // allowed because that size is fixed.
        QByteArray sig(crypto_sign_BYTES, 0);
        crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(data.constData()), quint64(data.size()),
                             reinterpret_cast<const unsigned char*>(sk.constData()));
        return sig;
    }
};

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

class ProgramUpdateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isListening()) << server.setupError().toStdString();
        // The test key must be set before any update runs; the "no trusted key" case below clears
        // it again on purpose.
        UpdateVerifier::setKeyForTesting(maker.pk);
        // The addresses are static, so every test sets them afresh; the first is the program
        // address and the second the help program address.
        ProgramUpdate::setUrls(server.url(QStringLiteral("/qav")).toString(), server.url(QStringLiteral("/pagalba")).toString());
        // Keeping the program alone in its own folder lets binFiles list exactly the program and
        // whatever the updater puts beside it.
        ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("bin")));
        program = m_dir.filePath(QStringLiteral("bin/qav"));
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old program");
        f.close();
        // The old program starts out executable for owner and group.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
        update.setProgramPath(program);
        update.setRunningVersion(QStringLiteral("1.41"));
        // The server's certificate is added as trusted so the HTTPS download can succeed against
        // it.
        update.downloader().addCaCertificates({server.certificate()});
        // Nothing is really launched: each start request is appended to "started" and reported as
        // successful.
        update.startProgram = [this](const QString& path) {
            started << path;
            return true;
        };
        // large enough to arrive in several progress reports
        newProgram = QByteArray(300 * 1024, 'x') + "new program";
    }

    // Lists the "bin" folder sorted by name as "name=tail", where tail is the last 11 bytes of a
    // file or "<dir>" for a folder. Eleven is the length of "old program" and "new program", so
    // the 300 KiB body ending in "new program" shows as "qav=new program".
    QStringList binFiles() const
    {
        QStringList out;
        for (const QFileInfo& fi : QDir(m_dir.filePath(QStringLiteral("bin"))).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name))
            out << fi.fileName() + QLatin1Char('=') + QString::fromLatin1(fi.isDir() ? QByteArray("<dir>") : readFile(fi.filePath()).right(11));
        return out;
    }

    // Members are built in declaration order, so the temporary folder, server, key and dialogs all
    // exist before "update" is constructed with the dialogs; they are destroyed in reverse.
    QTemporaryDir m_dir;
    qav::test::HttpsTestServer server;
    KeyPair maker;
    ScriptedDialogs dialogs;
    ProgramUpdate update{dialogs};
    QString program;
    QByteArray newProgram;
    QStringList started;

    void TearDown() override { UpdateVerifier::setKeyForTesting({}); }
};

TEST_F(ProgramUpdateTest, ASignedProgramReplacesTheRunningOneWhichStepsAsideAsOld)
{
    // The program and its signature live at the program address and that address plus ".sig".
    server.serve(QStringLiteral("/qav"), newProgram);
    server.serve(QStringLiteral("/qav.sig"), maker.release("qav", "1.42", newProgram));
    QList<QPair<qint64, qint64>> progress;
    update.onProgress = [&](qint64 done, qint64 total) { progress.append({done, total}); };

    EXPECT_TRUE(update.updateProgram());

    EXPECT_EQ(readFile(program), newProgram);
    EXPECT_EQ(binFiles(), QStringList({"qav=new program", "qav.old=old program"}));
    EXPECT_TRUE(QFileInfo(program).isExecutable());
    ASSERT_FALSE(progress.isEmpty());
    // The final progress report must carry the full size as both done and total, e.g. (307211,
    // 307211) for the 300 KiB plus 11 byte body.
    EXPECT_EQ(progress.last(), (QPair<qint64, qint64>{newProgram.size(), newProgram.size()}));
    EXPECT_EQ(dialogs.messages,
              (std::vector<ScriptedDialogs::Message>{
                  {Dialogs::Kind::Warning, QStringLiteral("Paleiskite programą iš naujo. Jei ja naudojatės ne vieni - "
                                                          "kiti irgi turėtų paleisti iš naujo. ")}}));
}

TEST_F(ProgramUpdateTest, WhenAnOldFileCannotBeRemovedTheRunningOneBecomesOld2)
{
    server.serve(QStringLiteral("/qav"), newProgram);
    // Version 1.41 equals the running version and is still accepted, unlike the older 1.40 case in
    // the next test.
    server.serve(QStringLiteral("/qav.sig"), maker.release("qav", "1.41", newProgram)); // the same version again
    // a non-empty folder cannot be removed as a file: the ".old" name stays taken
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("bin/qav.old/keep")));

    // The test expects "qav.old" to be taken by the non-empty folder, so the replaced program
    // lands under "qav.old2" while the folder stays untouched.
    EXPECT_TRUE(update.updateProgram());
    EXPECT_EQ(binFiles(), QStringList({"qav=new program", "qav.old=<dir>", "qav.old2=old program"}));
}

TEST_F(ProgramUpdateTest, AnUnverifiedDownloadIsAnErrorAndChangesNothing)
{
    // A second, independent key pair whose signatures must be rejected.
    const KeyPair stranger;
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"signature of other bytes", [&] { server.serve(QStringLiteral("/qav.sig"), maker.release("qav", "1.42", "other")); }},
        {"signed by another key", [&] { server.serve(QStringLiteral("/qav.sig"), stranger.release("qav", "1.42", newProgram)); }},
        {"one byte changed", [&] {
             QByteArray sig = maker.release("qav", "1.42", newProgram);
             // Index 20 lies past the 9-byte line "qav 1.42\n", inside the base64 signature.
             // Writing 'B' when the byte is 'A' and 'A' otherwise guarantees the byte really
             // changes.
             sig[20] = sig[20] == 'A' ? 'B' : 'A';
             server.serve(QStringLiteral("/qav.sig"), sig);
         }},
        {"the bare signature without its manifest line", [&] { server.serve(QStringLiteral("/qav.sig"), maker.sign(newProgram)); }},
        {"signed as the help program", [&] { server.serve(QStringLiteral("/qav.sig"), maker.release("pagalba", "1.42", newProgram)); }},
        {"an older version", [&] { server.serve(QStringLiteral("/qav.sig"), maker.release("qav", "1.40", newProgram)); }},
        {"version line changed after signing", [&] {
             QByteArray sig = maker.release("qav", "1.40", newProgram);
             // The version is edited after signing, so the manifest line no longer matches what
             // was signed.
             sig.replace("1.40", "1.50");
             server.serve(QStringLiteral("/qav.sig"), sig);
         }},
        {"no signature file", [&] { server.serve(QStringLiteral("/qav.sig"), QByteArray()); }},
        {"no trusted key built in", [&] {
             server.serve(QStringLiteral("/qav.sig"), maker.release("qav", "1.42", newProgram));
             UpdateVerifier::setKeyForTesting({});
         }},
        {"larger than allowed", [&] {
             server.serve(QStringLiteral("/qav.sig"), maker.release("qav", "1.42", newProgram));
             // A 100 KiB limit is below the roughly 300 KiB body, so the download must be refused.
             update.downloader().setMaxBytes(100 * 1024);
         }},
    };
    // leftovers of an earlier update stay as they are too
    QFile stale(program + QStringLiteral(".old"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    // Eleven bytes, so binFiles shows the whole text and any overwrite of this file would show in
    // the listing.
    stale.write("stale old  ");
    stale.close();
    // Snapshot taken once; every case must leave the folder exactly like this.
    const QStringList before = binFiles();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The key and the size limit are restored before each case because the "no trusted key"
        // and "larger than allowed" cases change them.
        UpdateVerifier::setKeyForTesting(maker.pk);
        update.downloader().setMaxBytes(qint64(256) * 1024 * 1024);
        server.serve(QStringLiteral("/qav"), newProgram);
        c.arrange();
        EXPECT_THROW(update.updateProgram(), DbError);
        EXPECT_EQ(binFiles(), before);
        // A refused update must not reach the restart warning or any other dialog.
        EXPECT_TRUE(dialogs.messages.empty());
    }
}

TEST_F(ProgramUpdateTest, OnlyHttpsAddressesAreFetched)
{
    server.serve(QStringLiteral("/qav"), newProgram);
    server.serve(QStringLiteral("/qav.sig"), maker.release("qav", "1.42", newProgram));
    // Each non-HTTPS scheme is tried on the server's own address, so only the scheme differs from
    // a working setup.
    for (const QString& scheme : {QStringLiteral("http"), QStringLiteral("ftp"), QStringLiteral("file")}) {
        SCOPED_TRACE(scheme.toStdString());
        QUrl url = server.url(QStringLiteral("/qav"));
        url.setScheme(scheme);
        // Both addresses get the rejected scheme, so the help program is refused the same way.
        ProgramUpdate::setUrls(url.toString(), url.toString());
        try {
            update.updateProgram();
            ADD_FAILURE() << "no error";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.text().startsWith(QStringLiteral("Atsisiųsti galima tik saugiu ryšiu (https)"))) << e.what();
        }
        EXPECT_THROW(update.remoteHelp(), DbError);
    }
    // Zero connections shows the scheme is rejected before any network contact, not after a failed
    // fetch.
    EXPECT_EQ(server.connections, 0);
    EXPECT_EQ(readFile(program), QByteArray("old program"));
    EXPECT_TRUE(started.isEmpty());
}

TEST_F(ProgramUpdateTest, RemoteHelpIsDownloadedVerifiedOnceAndStarted)
{
    const QByteArray helper = "#!/bin/sh\necho pagalba\n";
    server.serve(QStringLiteral("/pagalba"), helper);
    server.serve(QStringLiteral("/pagalba.sig"), maker.release("pagalba", "1", helper));
    const QString helperPath = m_dir.filePath(QStringLiteral("bin/pagalba"));

    update.remoteHelp();
    EXPECT_EQ(started, QStringList{helperPath});
    EXPECT_EQ(readFile(helperPath), helper);
    EXPECT_TRUE(QFileInfo(helperPath).isExecutable());
    // The help program body is requested before its signature.
    EXPECT_EQ(server.requests, QStringList({"/pagalba", "/pagalba.sig"}));

    // The copy already on disk is checked against the signature kept from the first fetch, so no
    // new request is made.
    update.remoteHelp(); // the second start uses the program already here, verified again
    EXPECT_EQ(started, QStringList({helperPath, helperPath}));
    // Still two requests: the second start used the copy on disk.
    EXPECT_EQ(server.requests.size(), 2);

    // a helper changed on disk is not started: the signed one is fetched again
    {
        QFile f(helperPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\necho kitas\n");
    }
    update.remoteHelp();
    EXPECT_EQ(readFile(helperPath), helper);
    // Two more requests, the body and its signature, because the edited copy failed verification
    // and was fetched again.
    EXPECT_EQ(server.requests.size(), 4);
    // The re-fetched helper is started once more, giving three starts in all.
    EXPECT_EQ(started.size(), 3);
}

TEST_F(ProgramUpdateTest, AnUnverifiedHelpProgramIsNeitherKeptNorStarted)
{
    const QByteArray helper = "#!/bin/sh\necho pagalba\n";
    server.serve(QStringLiteral("/pagalba"), helper);
    // The signature covers other bytes, so the downloaded helper must fail verification.
    server.serve(QStringLiteral("/pagalba.sig"), maker.release("pagalba", "1", "kitas"));
    EXPECT_THROW(update.remoteHelp(), DbError);
    EXPECT_TRUE(started.isEmpty());
    // The rejected download must not be left on disk where a later call could start it.
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("bin/pagalba"))));
}

} // namespace

namespace {

TEST_F(ProgramUpdateTest, WithoutAnAddressTheUserIsToldWhomToAskAndNothingChanges)
{
    // Empty addresses put the updater into the "no address" state for both actions.
    ProgramUpdate::setUrls(QString(), QString());
    const QString program = QStringLiteral("Programos atnaujinimų adresas šiame kompiuteryje nenustatytas, todėl atnaujinti "
                                           "programos negalima. Kreipkitės į savo sistemos administratorių arba programos "
                                           "tiekėją (Dorvel Software).");
    const QString help = QStringLiteral("Nuotolinės pagalbos programos atsisiuntimo adresas šiame kompiuteryje nenustatytas, "
                                        "todėl pagalbos paleisti negalima. Kreipkitės į savo sistemos administratorių arba "
                                        "programos tiekėją (Dorvel Software).");
    EXPECT_FALSE(ProgramUpdate::canUpdate());
    EXPECT_EQ(ProgramUpdate::noAddressText(false), program);
    EXPECT_EQ(ProgramUpdate::noAddressText(true), help);
    // Each row holds a label for the trace, the call to make and the exact ConfigError text it
    // must raise.
    for (const auto& [what, call, text] : {std::tuple<const char*, std::function<void()>, QString>{"update", [&] { update.updateProgram(); }, program},
                                           {"help", [&] { update.remoteHelp(); }, help}}) {
        SCOPED_TRACE(what);
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const ConfigError& e) {
            EXPECT_EQ(e.text(), text);
        }
    }
    // Only the original program remains, with its old content.
    EXPECT_EQ(binFiles(), QStringList({"qav=old program"}));
    EXPECT_TRUE(started.isEmpty());
}

} // namespace
