/*
 * Builds the outlet card for the current SkelbikasTB row and keeps it in step with MediaRules.
 * MediaFields supplies one bound editor per column, and the two tab pages are laid out from those
 * editors. Each show resets both tab widgets and reloads the fields. "Įrašyti" turns bold while
 * rules report unsaved outlet changes; it is refreshed on every field edit and on the rules'
 * pending callback. Saving, opening tariffs and closing all go through MediaRules, with its
 * failures reported inside guarded blocks.
 */
#include "reference/windows/TfmMedia.h"
#include "data/Dialogs.h"
#include "data/TDM.h"
#include "reference/MediaRules.h"
#include "reference/windows/MediaGrid.h"
#include "reference/windows/TfmIkainiai.h"
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qav {

namespace {
// Used both as the dialog's object name and as the key under which its window placement is saved
// and restored.
const QString kGroup = QStringLiteral("TfmMedia");
}

TfmMedia::TfmMedia(MediaRules& rules, QWidget* parent) : QDialog(parent), m_rules(rules)
{
    setObjectName(kGroup);
    setWindowTitle(QStringLiteral("Media kortelė"));
    // Every editor created below comes from m_fields, so loading and saving a field depends only
    // on the column name it was made with.
    m_fields = new MediaFields(rules.dm().SkelbikasTB, rules.dialogs(), this);
    auto form = [](QWidget* w) {
        auto* f = new QFormLayout(w);
        f->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        return f;
    };
    // Maps a column name to its bound line editor; the column must exist in SkelbikasTB for the
    // editor to carry data.
    auto line = [this](const char* column) { return m_fields->edit(QString::fromLatin1(column)); };

    m_pages = new QTabWidget(this);
    // ---- "Bendra informacija" ----
    auto* general = new QWidget;
    auto* gl = new QVBoxLayout(general);
    auto* top = new QWidget;
    auto* tf = form(top);
    tf->addRow(QStringLiteral("Pavadinimas"), line("pavadinimas"));
    tf->addRow(QStringLiteral("Trumpinys:"), line("pavadinimas2"));
    tf->addRow(QStringLiteral("Įmonė"), line("imone"));
    tf->addRow(QStringLiteral("Kodas"), line("kodas"));
    tf->addRow(QStringLiteral("PVM kodas:"), line("pvmkodas"));
    gl->addWidget(top);
    m_addresses = new QTabWidget;
    // Both address pages share one layout, and the column names differ only by prefix. For
    // example, prefix "n" with "adresas" binds the correspondence page to column "nadresas", while
    // the empty prefix binds the registration page to "adresas".
    auto address = [&](const QString& prefix, const char* workPhone) {
        auto* w = new QWidget;
        auto* f = form(w);
        auto col = [&](const char* c) { return m_fields->edit(prefix + QString::fromLatin1(c)); };
        f->addRow(QStringLiteral("Adresas"), col("adresas"));
        f->addRow(QStringLiteral("Miestas"), col("miestas"));
        f->addRow(QStringLiteral("Pašto indeksas"), col("pasto_indeksas"));
        f->addRow(QStringLiteral("Telefonas"), col("telefonas"));
        f->addRow(QStringLiteral("Mob. telefonas"), col("mobtelefonas"));
        // The same "namutel" column is labelled "Darbo tel." on the registration page and
        // "Telefonas" on the correspondence page.
        f->addRow(QString::fromUtf8(workPhone), col("namutel"));
        f->addRow(QStringLiteral("Faksas"), col("faksas"));
        return w;
    };
    m_addresses->addTab(address(QString(), "Darbo tel."), QStringLiteral("Registracijos adresas"));
    // The second page takes the "n"-prefixed columns.
    m_addresses->addTab(address(QStringLiteral("n"), "Telefonas"), QStringLiteral("Adresas korespondencijai"));
    gl->addWidget(m_addresses);
    auto* bottom = new QWidget;
    auto* bf = form(bottom);
    bf->addRow(QStringLiteral("E-mail"), line("email"));
    auto* extra = new QWidget;
    auto* el = new QHBoxLayout(extra);
    el->setContentsMargins(0, 0, 0, 0);
    el->addWidget(line("email2"));
    el->addWidget(line("email3"));
    bf->addRow(QStringLiteral("Papildomi e-mail'ai"), extra);
    bf->addRow(QStringLiteral("Šalis"), line("salis"));
    bf->addRow(QStringLiteral("A/s, Bankas"), line("saskaita"));
    QPlainTextEdit* comments = m_fields->memo(QStringLiteral("komentarai"));
    comments->setMaximumHeight(70);
    bf->addRow(QStringLiteral("Komentarai"), comments);
    gl->addWidget(bottom);
    m_pages->addTab(general, QStringLiteral("Bendra informacija"));

    // ---- "Kita" ----
    auto* other = new QWidget;
    auto* ol = new QVBoxLayout(other);
    auto person = [&](const QString& title, const char* name, const char* p1, const char* p2, const char* mail) {
        auto* g = new QGroupBox(title);
        auto* f = form(g);
        f->addRow(QStringLiteral("Vardas, pavardė"), line(name));
        f->addRow(QStringLiteral("Telefonas"), line(p1));
        f->addRow(QStringLiteral("Mob. telefonas"), line(p2));
        f->addRow(QStringLiteral("E-mail"), line(mail));
        ol->addWidget(g);
    };
    person(QStringLiteral(" Atsakingas asmuo "), "asmuo", "asmens_telefonas1", "asmens_telefonas2", "aemail");
    person(QStringLiteral(" Atsakingas asmuo  Nr. 2 "), "asmuo2", "asmens_telefonas12", "asmens_telefonas22", "aemail2");
    auto* contract = new QGroupBox(QStringLiteral(" Sutartis "));
    auto* cl = new QHBoxLayout(contract);
    cl->addWidget(new QLabel(QStringLiteral("Nr.:")));
    cl->addWidget(line("sutartis"), 2);
    cl->addWidget(new QLabel(QStringLiteral("Nuo:")));
    cl->addWidget(line("nuo"), 1);
    cl->addWidget(new QLabel(QStringLiteral("Iki:")));
    cl->addWidget(line("iki"), 1);
    ol->addWidget(contract);
    auto* counters = new QWidget;
    auto* cf = form(counters);
    cf->addRow(QStringLiteral("Užsak. Nr."), line("numeris"));
    cf->addRow(QStringLiteral("Skelbime žodžių sk."), line("zsk"));
    ol->addWidget(counters);
    ol->addStretch();
    m_pages->addTab(other, QStringLiteral("Kita"));

    m_save = new QPushButton(QStringLiteral("Įrašyti"));
    auto* close = new QPushButton(QStringLiteral("Uždaryti"));
    // Auto-default is off so that Enter in a field does not press a button.
    m_save->setAutoDefault(false);
    close->setAutoDefault(false);
    connect(m_save, &QPushButton::clicked, this, &TfmMedia::save);
    connect(close, &QPushButton::clicked, this, &TfmMedia::reject);
    m_tariffs = new QPushButton(QStringLiteral("Įkainiai"));
    m_tariffs->setAutoDefault(false);
    // Hidden until the owner calls setTariffsButtonVisible.
    m_tariffs->setVisible(false);
    connect(m_tariffs, &QPushButton::clicked, this, &TfmMedia::openTariffs);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_tariffs);
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addLayout(buttons);

    // Bolding follows two sources: edits typed into this card, and pending-state changes raised by
    // the rules themselves.
    connect(m_fields, &MediaFields::edited, this, &TfmMedia::updateSaveButton);
    // The callback captures this dialog, so the destructor must clear it before the rules outlive
    // the card.
    m_rules.onOutletPendingChanged = [this] { updateSaveButton(); };
    restorePlacement(this, kGroup, QSize(560, 600));
}

TfmMedia::~TfmMedia()
{
    m_rules.onOutletPendingChanged = nullptr;
}

void TfmMedia::showEvent(QShowEvent* e)
{
    // Each opening starts on the first page and the registration address, with the editors
    // reloaded from the current row.
    m_pages->setCurrentIndex(0);
    m_addresses->setCurrentIndex(0);
    m_fields->load();
    updateSaveButton();
    QDialog::showEvent(e);
}

void TfmMedia::updateSaveButton()
{
    QFont f = m_save->font();
    f.setBold(m_rules.outletPending());
    m_save->setFont(f);
}

void TfmMedia::save()
{
    // After saving, the editors are reloaded so they show what the row now holds, and the bold
    // state is recomputed.
    m_rules.saveOutlet();
    m_fields->load();
    updateSaveButton();
}

void TfmMedia::setTariffsButtonVisible(bool on)
{
    m_tariffs->setVisible(on);
}

void TfmMedia::openTariffs()
{
    QString caption;
    const bool ok = guarded(m_rules.dialogs(), [&] {
        Dataset& outlet = m_rules.dm().SkelbikasTB;
        // Tariffs belong to a saved outlet, so pending outlet edits are saved first. If that save
        // fails, Abort leaves the block and the tariffs window is not opened.
        if (outlet.isEditing()) {
            if (!m_rules.saveOutlet())
                throw Abort();
            m_fields->load();
            updateSaveButton();
        }
        m_rules.openContracts();
        // Edits the current contract when there is one (id > 0); otherwise a new contract is
        // created. Either call returns the tariffs window's caption.
        caption = m_rules.currentContractId() > 0 ? m_rules.editContract() : m_rules.newContract();
    });
    if (!ok)
        return;
    TfmIkainiai w(m_rules, caption, this);
    w.exec();
}

void TfmMedia::reject()
{
    // Starts true, so the card still closes if the guarded call fails before assigning.
    bool close = true;
    guarded(m_rules.dialogs(), [&] { close = m_rules.closeOutletCard(); });
    // closeOutletCard returning false keeps the card open, and the placement is not saved.
    if (!close)
        return;
    savePlacement(this, kGroup);
    QDialog::reject();
}

} // namespace qav
