/*
 * Implements the qav-sign command line: run reads the arguments, picks keygen, pubkey or sign, and
 * turns any Failure thrown below into a message on io.err and its exit status. Secret keys and
 * their file text are held in Wiped values, so their bytes are zeroed when the scope ends,
 * including when a Failure unwinds it. keygen writes the key text only into a newly created 0600
 * file. sign reads the key file, signs the data, checks the result with the verifier and then
 * saves FILE.sig through QSaveFile.
 */
#include "sign/SignTool.h"
#include "app/UpdateSigner.h"
#include "app/UpdateVerifier.h"
#include "data/Error.h"
#include <QFile>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qav::SignTool {

namespace {

// Thrown for a failure already put into words.
struct Failure {
    QString text;
    // Defaults to Failed (1); argument errors pass Usage (2), and run returns this value as the
    // exit status.
    int status = Failed;
};

// Wipes a secret from memory when it goes out of scope.
struct Wiped {
    QByteArray bytes;
    ~Wiped()
    {
        // An empty array has nothing to wipe.
        if (!bytes.isEmpty())
            sodium_memzero(bytes.data(), size_t(bytes.size()));
    }
};

// Must be called right after the failing call, since any later call may change errno.
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Creates the file for this user only (0600); refuses one that is already there, so a
// key is never overwritten.
void writeNewPrivateFile(const QString& path, const QByteArray& content)
{
    const QByteArray native = QFile::encodeName(path);
    // O_CREAT with O_EXCL fails with EEXIST when the path exists, and O_NOFOLLOW refuses a
    // symbolic link as the last component; the 0600 mode applies from creation.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        if (errno == EEXIST)
            throw Failure{QStringLiteral("Failas „%1“ jau yra: raktas neperrašomas. Nurodykite naują failą.").arg(path)};
        throw Failure{QStringLiteral("Nepavyko sukurti failo „%1“: %2").arg(path, systemError())};
    }
    // the umask may only take bits away; make sure of exactly 0600 all the same
    bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    qsizetype done = 0;
    // write may take fewer bytes than asked, so the loop goes on from the offset reached: for 120
    // bytes, a first write of 64 leaves 56 written from offset 64. EINTR is retried, and any other
    // non-positive result stops the loop as a failure.
    while (ok && done < content.size()) {
        const ssize_t n = ::write(fd, content.constData() + done, size_t(content.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += n;
    }
    // The key must be on disk before success is reported.
    ok = ok && ::fsync(fd) == 0;
    // Taken before close so that close cannot replace the reason for an earlier failure.
    const QString why = systemError();
    // close runs even after a failed write so the descriptor is released, and a failing close also
    // counts as failure.
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(native.constData());
        throw Failure{QStringLiteral("Nepavyko įrašyti failo „%1“: %2").arg(path, why)};
    }
}

QByteArray readFile(const QString& path, const QString& what)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Failure{QStringLiteral("Nepavyko atverti %1 „%2“: %3").arg(what, path, f.errorString())};
    QByteArray data = f.readAll();
    // readAll can return partial data on a read error, so the device error is checked separately.
    if (f.error() != QFileDevice::NoError)
        throw Failure{QStringLiteral("Nepavyko perskaityti %1 „%2“: %3").arg(what, path, f.errorString())};
    return data;
}

QByteArray readSecretKey(const QString& path)
{
    // The file text contains the key too, so it is wiped as well; the parsed key is returned and
    // callers wrap it in Wiped.
    Wiped text{readFile(path, QStringLiteral("slaptojo rakto failo"))};
    try {
        return UpdateSigner::parseSecretKey(text.bytes);
    } catch (const ConfigError& e) {
        throw Failure{QStringLiteral("„%1“: %2").arg(path, e.text())};
    }
}

void expectOperands(const QStringList& operands, int count)
{
    if (operands.size() != count)
        throw Failure{QStringLiteral("Netinkamas argumentų skaičius (žr. qav-sign --help)."), Usage};
}

int keygen(const QStringList& operands, Io& io)
{
    expectOperands(operands, 1);
    UpdateSigner::KeyPair pair = UpdateSigner::generate();
    Wiped secret{std::move(pair.secretKey)}; // moved, not shared: the one copy is wiped
    Wiped text{UpdateSigner::secretKeyText(secret.bytes)};
    writeNewPrivateFile(operands[0], text.bytes);
    // The public key goes to standard output as base64 so it can be captured; the instructions go
    // to standard error.
    io.out(QString::fromLatin1(pair.publicKey.toBase64()));
    io.err(QStringLiteral("Slaptasis raktas įrašytas į „%1“ (skaityti gali tik jūs). Viešąjį raktą (aukščiau) nurodykite "
                          "kuriant programą: cmake -DQAV_UPDATE_PUBLIC_KEY=...")
               .arg(operands[0]));
    return Ok;
}

int pubkey(const QStringList& operands, Io& io)
{
    expectOperands(operands, 1);
    Wiped secret{readSecretKey(operands[0])};
    io.out(QString::fromLatin1(UpdateSigner::publicKeyOf(secret.bytes).toBase64()));
    return Ok;
}

int sign(const QStringList& operands, Io& io)
{
    // Operands are secret file, file, name, version; name and version are checked before the key
    // file is read.
    expectOperands(operands, 4);
    const QString& file = operands[1];
    const QString& name = operands[2];
    const QString& version = operands[3];
    if (!UpdateSigner::isValidName(name))
        throw Failure{QStringLiteral("Netinkamas vardas „%1“: vienas žodis be tarpų (pvz. qav).").arg(name), Usage};
    if (!UpdateSigner::isValidVersion(version))
        throw Failure{QStringLiteral("Netinkama versija „%1“: skaičiai, atskirti taškais (pvz. 1.42).").arg(version), Usage};
    Wiped secret{readSecretKey(operands[0])};
    const QByteArray data = readFile(file, QStringLiteral("failo"));
    const QByteArray signature = UpdateSigner::signatureFile(data, name, version, secret.bytes);
    // checked as the program will check it before the file leaves the maker
    const QByteArray nl = signature.left(signature.indexOf('\n') + 1);
    if (!UpdateVerifier::verify(nl + data, signature.mid(nl.size()), UpdateSigner::publicKeyOf(secret.bytes)))
        throw Failure{QStringLiteral("Parašas nepasitvirtino: failas nepasirašytas.")};
    const QString sigPath = file + QStringLiteral(".sig");
    // QSaveFile replaces FILE.sig only on commit, so a failed write leaves any earlier .sig as it
    // was.
    QSaveFile out(sigPath);
    if (!out.open(QIODevice::WriteOnly) || out.write(signature) != signature.size() || !out.commit())
        throw Failure{QStringLiteral("Nepavyko įrašyti „%1“: %2").arg(sigPath, out.errorString())};
    io.out(sigPath);
    return Ok;
}

} // namespace

QString helpText()
{
    return QStringLiteral(
        "Usage / Naudojimas: qav-sign COMMAND ...\n"
        "\n"
        "  keygen SECRETFILE\n"
        "        make a new Ed25519 key pair: the secret key goes into SECRETFILE, created\n"
        "        readable by you only (an existing file is never overwritten); the public key\n"
        "        is printed for the build: cmake -DQAV_UPDATE_PUBLIC_KEY=<public key>\n"
        "        sukuria naują raktų porą; slaptasis raktas įrašomas į naują failą\n"
        "  pubkey SECRETFILE\n"
        "        print the public key of the secret key in SECRETFILE / parodo viešąjį raktą\n"
        "  sign SECRETFILE FILE NAME VERSION\n"
        "        write FILE.sig: FILE released as NAME (qav, pagalba) of VERSION (e.g. 1.42),\n"
        "        the signed manifest the program checks before it installs or starts FILE\n"
        "        pasirašo failą: sukuria FILE.sig\n"
        "\n"
        "The secret key is never printed nor given as an argument: only its file's path.\n"
        "Slaptasis raktas niekada nerodomas ir neperduodamas argumentu.\n"
        "Exit status: 0 done, 1 failed, 2 wrong usage.\n");
}

// After "--" every word is an operand; "help" counts as help only before any operand; a lone "-"
// is an operand. An unknown option returns Usage before any command runs.
int run(const QStringList& args, Io& io)
{
    QStringList operands;
    bool help = false, optionsEnded = false;
    for (const QString& a : args) {
        if (optionsEnded)
            operands << a;
        else if (a == u"--")
            optionsEnded = true;
        else if (a == u"--help" || a == u"-h" || (a == u"help" && operands.isEmpty()))
            help = true;
        else if (a.startsWith(QLatin1Char('-')) && a.size() > 1) {
            io.err(QStringLiteral("Nežinoma parinktis: %1 (žr. qav-sign --help).").arg(a));
            return Usage;
        } else
            operands << a;
    }
    // Help takes precedence: "sign a b --help" prints help and returns Ok.
    if (help) {
        io.out(helpText());
        return Ok;
    }
    // With no command, the help goes to standard error and the status is Usage.
    if (operands.isEmpty()) {
        io.err(helpText());
        return Usage;
    }
    const QString command = operands.takeFirst();
    try {
        if (command == u"keygen")
            return keygen(operands, io);
        if (command == u"pubkey")
            return pubkey(operands, io);
        if (command == u"sign")
            return sign(operands, io);
        io.err(QStringLiteral("Nežinoma komanda: %1 (žr. qav-sign --help).").arg(command));
        return Usage;
    } catch (const Failure& f) {
        io.err(f.text);
        return f.status;
    } catch (const DbError& e) {
        io.err(e.text());
        return Failed;
    }
}

} // namespace qav::SignTool
