/*
 * Applies the parameters window's rules to the settings row held in a Dataset: it defaults i1 when
 * the window is shown, checks the invoice digit count, saves and re-reads the row, asks on close,
 * and stores or reads the logo bytes. Every function works on the dataset's current row through
 * its edit, post and cancel states. save runs invoiceDigitsError first, so a bad count never
 * reaches post.
 */
#include "app/Parameters.h"
#include "data/Dataset.h"
#include "data/Dialogs.h"
#include "data/Error.h"
#include <QFile>

namespace qav::Parameters {

namespace {
const QString kLogo = QStringLiteral("db_logo");
}

void onShow(Dataset& info)
{
    info.open();
    // Only an existing row whose i1 is null is changed. An empty dataset or a set value is left
    // alone.
    if (info.isEmpty() || !info.isNull(QStringLiteral("i1")))
        return;
    info.edit();
    info.setValue(QStringLiteral("i1"), 0);
    info.post();
}

QString invoiceDigitsError(const Dataset& info)
{
    const QString field = QStringLiteral("sask_sud_sk");
    if (info.isEmpty())
        return {};
    const QVariant v = info.value(field);
    bool ok = false;
    // Null counts as 0, and text that is not a number leaves ok false. For example, " 6 " gives 6
    // and passes, while "3" or "abc" gets the message with the trimmed text, or "nieko" when it is
    // blank.
    const int digits = v.isNull() ? 0 : v.toString().trimmed().toInt(&ok);
    if (ok && digits >= 4 && digits <= 8)
        return {};
    return QStringLiteral("Sąskaitos numerį gali sudaryti nuo 4 iki 8 skaitmenų (įvesta: %1). "
                          "Laukelyje „Numerius sudaro skaitmenų“ įveskite skaičių nuo 4 iki 8.")
        .arg(v.isNull() || v.toString().trimmed().isEmpty() ? QStringLiteral("nieko") : v.toString().trimmed());
}

void save(Dataset& info)
{
    if (const QString error = invoiceDigitsError(info); !error.isEmpty())
        throw ConfigError(error);
    info.post();
    // Closing and re-opening re-reads the stored row. A DbError here is dropped because post has
    // already stored it.
    try {
        info.close();
        info.open();
    } catch (const DbError&) {
    }
}

void onClose(Dataset& info, Dialogs& dialogs)
{
    if (!info.isEditing())
        return;
    if (dialogs.confirmWith(Dialogs::Kind::Info, QStringLiteral("Išsaugoti pakeitimus?")))
        info.post();
    else
        info.cancel();
}

bool setLogo(Dataset& info, const QString& file, Dialogs& dialogs)
{
    const QString bad = QStringLiteral("Pasirinktas netinkamas logotipas. Pakeisti negalima.");
    QFile f(file);
    QByteArray bytes;
    if (f.open(QIODevice::ReadOnly))
        bytes = f.readAll();
    // An unopenable file leaves bytes empty. The image must decode before the row is touched.
    if (bytes.isEmpty() || QImage::fromData(bytes).isNull()) {
        dialogs.plain(bad);
        return false;
    }
    // If the row was already being edited, a failed save puts back only the old logo and keeps the
    // other pending changes; otherwise the whole edit is cancelled.
    const bool wasEditing = info.isEditing();
    QVariant before;
    try {
        info.edit();
        before = info.value(kLogo);
        info.setValue(kLogo, bytes);
        info.post();
    } catch (const DbError&) {
        if (info.isEditing()) {
            if (wasEditing)
                info.setValue(kLogo, before);
            else
                info.cancel();
        }
        dialogs.plain(bad);
        return false;
    }
    return true;
}

QImage logo(const Dataset& info)
{
    if (!info.isOpen() || info.isEmpty() || info.isNull(kLogo))
        return {};
    return QImage::fromData(info.value(kLogo).toByteArray());
}

} // namespace qav::Parameters
