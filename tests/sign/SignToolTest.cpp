// qav-sign: what it signs passes the program's own check, and nothing else does.
#include "app/UpdateVerifier.h"
#include "data/Error.h"
#include "sign/SignTool.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <sys/stat.h>

namespace qav {

namespace {

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

// ASSERT_TRUE in a void helper leaves only this helper, so the calling test carries on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class SignToolTest : public ::testing::Test {
protected:
    // Keeps the exit status together with every line the tool sent to each stream.
    struct Result {
        int status;
        QStringList out, err;
    };
    // Runs the tool in-process; the Io callbacks collect each line into r and are used only during
    // run.
    Result sign(const QStringList& args)
    {
        Result r{};
        SignTool::Io io;
        io.out = [&](const QString& l) { r.out << l; };
        io.err = [&](const QString& l) { r.err << l; };
        r.status = SignTool::run(args, io);
        return r;
    }
    // Files live in the temporary folder and are removed with the fixture.
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    // a new key pair: the public key keygen printed
    QByteArray keygen(const QString& secretFile)
    {
        // value(0) yields an empty key when keygen printed nothing, so a failed keygen fails the
        // expectations instead of crashing.
        const Result r = sign({"keygen", secretFile});
        EXPECT_EQ(r.status, SignTool::Ok);
        EXPECT_EQ(r.out.size(), 1);
        return r.out.value(0).toLatin1();
    }
    // Clears the installed key so one test's key never carries over to the next.
    void TearDown() override { UpdateVerifier::setKeyForTesting({}); }

    QTemporaryDir m_dir;
    // 70011 bytes, mostly 'p', with a distinct tail.
    const QByteArray program = QByteArray(70000, 'p') + "the program";
};

TEST_F(SignToolTest, ASignedReleasePassesTheProgramsCheckWithTheBuiltInKey)
{
    const QString secret = path("maker.key"), file = path("qav");
    const QByteArray publicKey = keygen(secret);
    // The secret key file must allow only its owner to read and write; 07777 masks away the
    // file-type bits.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(secret).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // the printed text is what the build takes
    UpdateVerifier::setKeyForTesting(UpdateVerifier::parsePublicKey(QString::fromLatin1(publicKey)));
    writeFile(file, program);

    // Arguments: secret key file, file to sign, name and version; the signature goes to file +
    // ".sig" and its path is printed.
    const Result r = sign({"sign", secret, file, "qav", "1.42"});
    ASSERT_EQ(r.status, SignTool::Ok) << r.err.join(u'\n').toStdString();
    EXPECT_EQ(r.out, QStringList{file + ".sig"});
    // The signature must verify against the unchanged bytes and yield the version it was signed
    // with.
    EXPECT_EQ(UpdateVerifier::require(program, readFile(file + ".sig"), "qav", "qav"), "1.42");
    EXPECT_EQ(readFile(file), program) << "the file itself is left as it was";
    EXPECT_EQ(sign({"pubkey", secret}).out, QStringList{QString::fromLatin1(publicKey)});

    // the secret key is never shown
    const QByteArray secretText = readFile(secret).trimmed();
    // Every line from sign, pubkey and --help is checked against the first 20 characters of the
    // key file's content.
    for (const Result& shown : {r, sign({"pubkey", secret}), sign({"--help"})})
        for (const QString& line : shown.out + shown.err)
            EXPECT_FALSE(line.toLatin1().contains(secretText.left(20))) << line.toStdString();
}

TEST_F(SignToolTest, TheProgramRefusesWhatTheSignatureDoesNotCover)
{
    const QString secret = path("maker.key"), other = path("other.key"), file = path("qav");
    const QByteArray publicKey = keygen(secret), otherKey = keygen(other);
    writeFile(file, program);
    ASSERT_EQ(sign({"sign", secret, file, "qav", "1.42"}).status, SignTool::Ok);
    const QByteArray sig = readFile(file + ".sig");
    QByteArray changed = program;
    // One 'p' becomes 'q'.
    changed[1000] = 'q';
    QByteArray versionEdited = sig;
    // Edits the version in the signature file, leaving the signature itself as it was.
    versionEdited.replace("qav 1.42\n", "qav 1.43\n");

    struct Case {
        const char* what;
        QByteArray key, data, signature;
        const char* name;
    } cases[] = {
        {"one byte of the file changed", publicKey, changed, sig, "qav"},
        {"taken for another file name", publicKey, program, sig, "pagalba"},
        {"version in the manifest edited", publicKey, program, versionEdited, "qav"},
        {"another maker's key built in", otherKey, program, sig, "qav"},
    };
    // Each case installs its own key, and require must throw DbError.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UpdateVerifier::setKeyForTesting(UpdateVerifier::parsePublicKey(QString::fromLatin1(c.key)));
        EXPECT_THROW(UpdateVerifier::require(c.data, c.signature, QString::fromLatin1(c.name), "qav"), DbError);
    }
}

TEST_F(SignToolTest, KeygenNeverOverwritesAFile)
{
    const QString secret = path("maker.key");
    keygen(secret);
    const QByteArray kept = readFile(secret);

    // A second keygen on an existing path fails, prints nothing on out, and leaves the key file
    // byte for byte the same.
    const Result again = sign({"keygen", secret});
    EXPECT_EQ(again.status, SignTool::Failed);
    EXPECT_TRUE(again.out.isEmpty());
    EXPECT_EQ(again.err, QStringList{"Failas „" + secret + "“ jau yra: raktas neperrašomas. Nurodykite naują failą."});
    EXPECT_EQ(readFile(secret), kept);
}

TEST_F(SignToolTest, WrongUsageAndBadKeysSignNothing)
{
    const QString secret = path("maker.key"), file = path("qav"), broken = path("broken.key");
    keygen(secret);
    writeFile(file, program);
    QByteArray damaged = readFile(secret);
    damaged[5] = damaged[5] == 'A' ? 'B' : 'A'; // still base64, no longer a whole key
    writeFile(broken, damaged);

    // Usage errors return Usage, while key files that cannot be read as a secret key return
    // Failed; the sixth case passes the program itself as the key.
    struct Case {
        QStringList args;
        int status;
        QString message;
    } cases[] = {
        {{"sign", secret, file, "qav"}, SignTool::Usage, "Netinkamas argumentų skaičius (žr. qav-sign --help)."},
        {{"sign", secret, file, "qav", "1.4x"}, SignTool::Usage, "Netinkama versija „1.4x“: skaičiai, atskirti taškais (pvz. 1.42)."},
        {{"sign", secret, file, "q v", "1.4"}, SignTool::Usage, "Netinkamas vardas „q v“: vienas žodis be tarpų (pvz. qav)."},
        {{"sign", "--key", secret, file, "qav", "1.4"}, SignTool::Usage, "Nežinoma parinktis: --key (žr. qav-sign --help)."},
        {{"sign", broken, file, "qav", "1.4"}, SignTool::Failed,
         "„" + broken + "“: Tai ne slaptasis raktas (failas sugadintas arba ne tas)."},
        {{"sign", file, file, "qav", "1.4"}, SignTool::Failed,
         "„" + file + "“: Tai ne slaptasis raktas (failas sugadintas arba ne tas)."},
        {{"verify", secret}, SignTool::Usage, "Nežinoma komanda: verify (žr. qav-sign --help)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const Result r = sign(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, QStringList{c.message});
        // No case may leave a signature file behind.
        EXPECT_FALSE(QFile::exists(file + ".sig"));
    }
    // With no arguments, the whole help text is the only error line.
    const Result none = sign({});
    EXPECT_EQ(none.status, SignTool::Usage);
    EXPECT_EQ(none.err, QStringList{SignTool::helpText()});
}

} // namespace

} // namespace qav
