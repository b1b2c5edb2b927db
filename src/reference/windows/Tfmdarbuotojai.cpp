/*
 * Lists employees from VadybADS in a TFilterGrid and edits them in a separate card
 * (Tfmdarb_korta). Both go through one EmployeeRules, which opens the list, saves, removes and
 * decides whether a card may close. The list is opened on every show, with the "Rodyti visus"
 * state as filter, and is re-read after each card closes. The card binds its widgets to the
 * current VadybADS row through a FieldBinder. The typed password, however, is kept out of the
 * dataset and handed to rules.save or rules.closeCard.
 */
#include "reference/windows/Tfmdarbuotojai.h"
#include "data/Dialogs.h"
#include "data/TDM.h"
#include "reference/EmployeeRules.h"
#include "data/DatasetModel.h"
#include "reference/windows/FieldBinder.h"
#include "reference/windows/WindowPlacement.h"
#include "ui/windows/TFilterGrid.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qav {

Tfmdarbuotojai::Tfmdarbuotojai(EmployeeRules& rules, QWidget* parent) : QDialog(parent), m_rules(rules)
{
    setObjectName(QStringLiteral("Tfmdarbuotojai"));
    setWindowTitle(QStringLiteral("Darbuotojai"));
    m_grid = new TFilterGrid(this);
    m_model = new DatasetModel(rules.dm().VadybADS, this);
    m_model->setColumns({{QStringLiteral("id"), QStringLiteral("id"), false, 6},
                         {QStringLiteral("vardas"), QStringLiteral("Vardas"), false, 18},
                         {QStringLiteral("pavarde"), QStringLiteral("Pavardė"), false, 22},
                         {QStringLiteral("loginas"), QStringLiteral("Login'as"), false, 14}});
    m_grid->setModel(m_model);
    m_grid->setDialogs(&rules.dialogs());
    // Cells are never edited in place; all changes go through the card.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] { editEmployee(); });
    // The row number follows both a model reset and a move of the current row.
    connect(m_model, &QAbstractItemModel::modelReset, this, &Tfmdarbuotojai::updateRowNumber);
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &Tfmdarbuotojai::updateRowNumber);

    auto* create = new QPushButton(QStringLiteral("Naujas"), this);
    auto* edit = new QPushButton(QStringLiteral("Koreguoti"), this);
    auto* remove = new QPushButton(QStringLiteral("Šalinti"), this);
    m_showAll = new QCheckBox(QStringLiteral("Rodyti visus"), this);
    m_showAll->setToolTip(QStringLiteral("Rodyti visus arba tik aktyvius darbuotojus"));
    m_rowNo = new QLabel(this);
    m_rowNo->setAlignment(Qt::AlignCenter);
    auto* close = new QPushButton(QStringLiteral("Uždaryti"), this);
    // No button becomes the default, so Enter does not trigger any of them.
    for (QPushButton* b : {create, edit, remove, close})
        b->setAutoDefault(false);
    connect(create, &QPushButton::clicked, this, &Tfmdarbuotojai::newEmployee);
    connect(edit, &QPushButton::clicked, this, &Tfmdarbuotojai::editEmployee);
    connect(remove, &QPushButton::clicked, this, &Tfmdarbuotojai::removeEmployee);
    // clicked fires only on user toggles. Each toggle re-reads the list with or without the
    // inactive employees.
    connect(m_showAll, &QCheckBox::clicked, this, &Tfmdarbuotojai::showList);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* side = new QVBoxLayout;
    side->addWidget(create);
    side->addWidget(edit);
    side->addWidget(remove);
    side->addSpacing(12);
    side->addWidget(m_showAll);
    side->addWidget(m_rowNo);
    side->addStretch();
    side->addWidget(close);
    auto* lay = new QHBoxLayout(this);
    lay->addWidget(m_grid, 1);
    lay->addLayout(side);
    resize(620, 420);
    restorePlacement(this, objectName());
}

// The list is opened each time the dialog is shown, not once in the constructor.
void Tfmdarbuotojai::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    showList();
}

void Tfmdarbuotojai::done(int r)
{
    savePlacement(this, objectName());
    QDialog::done(r);
}

void Tfmdarbuotojai::updateRowNumber()
{
    const Dataset& v = m_rules.dm().VadybADS;
    // The label shows the 1-based position: recNo 0 shows "1", and recNo 4 shows "5". It is blank
    // when the dataset is closed or empty.
    m_rowNo->setText(v.isOpen() && !v.isEmpty() ? QString::number(v.recNo() + 1) : QString());
}

void Tfmdarbuotojai::showList()
{
    // The grid follows the dataset even when opening failed, so it shows whatever VadybADS now
    // holds.
    guarded(m_rules.dialogs(), [&] { m_rules.openList(m_showAll->isChecked()); });
    m_grid->followDataset();
    updateRowNumber();
}

void Tfmdarbuotojai::newEmployee()
{
    guarded(m_rules.dialogs(), [&] {
        Dataset& v = m_rules.dm().VadybADS;
        // Insert needs an open dataset, so the list is opened first with the current filter.
        if (!v.isOpen())
            m_rules.openList(m_showAll->isChecked());
        // The card opens on a row in Insert state. Its reload then drops the "(nekeičiamas)"
        // placeholder from the password box.
        v.insert();
        Tfmdarb_korta card(m_rules, this);
        card.exec();
        // Rows may have been added or changed in the card, so the model is reset and the grid
        // realigned.
        m_model->reset();
        m_grid->followDataset();
    });
}

void Tfmdarbuotojai::editEmployee()
{
    guarded(m_rules.dialogs(), [&] {
        Dataset& v = m_rules.dm().VadybADS;
        // A closed or empty list has no row to edit, so the card is not opened.
        if (!v.isOpen() || v.isEmpty())
            return;
        Tfmdarb_korta card(m_rules, this);
        card.exec();
        m_model->reset();
        m_grid->followDataset();
    });
}

void Tfmdarbuotojai::removeEmployee()
{
    // The checkbox state is passed on with the removal; the grid and the row number are then
    // refreshed.
    guarded(m_rules.dialogs(), [&] { m_rules.removeCurrent(m_showAll->isChecked()); });
    m_grid->followDataset();
    updateRowNumber();
}

// ---- card ----

Tfmdarb_korta::Tfmdarb_korta(EmployeeRules& rules, QWidget* parent) : QDialog(parent), m_rules(rules)
{
    // Every bound widget reads and writes the current VadybADS row through the binder. Its changed
    // hook refreshes the Save button, and its failed hook shows an error.
    setObjectName(QStringLiteral("Tfmdarb_korta"));
    setWindowTitle(QStringLiteral("Darbuotojo kortelė"));
    Dataset& v = rules.dm().VadybADS;
    m_binder = new FieldBinder(v);
    m_binder->changed = [this] { markPending(); };
    m_binder->failed = [this](const QString& t) { m_rules.dialogs().error(generalErrorText(t)); };
    FieldBinder& b = *m_binder;
    m_pages = new QTabWidget(this);

    auto* general = new QWidget;
    auto* f = new QFormLayout(general);
    m_first = new QLineEdit(general);
    m_first->setObjectName(QStringLiteral("vardas"));
    m_first->setMaxLength(50);
    auto* last = new QLineEdit(general);
    last->setMaxLength(50);
    auto* code = new QLineEdit(general);
    code->setMaxLength(11);
    b.text(m_first, QStringLiteral("vardas"));
    b.text(last, QStringLiteral("pavarde"));
    b.text(code, QStringLiteral("akodas"));
    // Leaving the first name lets the rules propose a login; reload then shows the proposal in the
    // login box.
    connect(m_first, &QLineEdit::editingFinished, this, [this] {
        m_rules.proposeLogin();
        reload();
    });
    auto* names = new QHBoxLayout;
    names->addWidget(m_first);
    names->addWidget(last);
    names->addWidget(code);
    f->addRow(QStringLiteral("Vardas, pavardė, kodas"), names);
    auto* login = new QLineEdit(general);
    login->setMaxLength(20);
    b.text(login, QStringLiteral("loginas"));
    f->addRow(QStringLiteral("LOGIN'as"), login);
    // Never shows the stored value: a typed password replaces it when the card is saved.
    m_password = new QLineEdit(general);
    m_password->setObjectName(QStringLiteral("slaptazodis"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(QStringLiteral("(nekeičiamas)"));
    // textEdited fires only on user typing. It puts the row into edit so that Save turns bold,
    // though the password text itself stays out of the dataset.
    connect(m_password, &QLineEdit::textEdited, this, [this] {
        Dataset& ds = m_rules.dm().VadybADS;
        guarded(m_rules.dialogs(), [&] {
            if (!ds.isEditing())
                ds.edit();
        });
        markPending();
    });
    f->addRow(QStringLiteral("Slaptažodis"), m_password);
    auto* address = new QLineEdit(general);
    address->setMaxLength(100);
    b.text(address, QStringLiteral("adresas"));
    f->addRow(QStringLiteral("Adresas"), address);
    auto* p1 = new QLineEdit(general);
    auto* p2 = new QLineEdit(general);
    b.text(p1, QStringLiteral("telefonas1"));
    b.text(p2, QStringLiteral("telefonas2"));
    auto* phones = new QHBoxLayout;
    phones->addWidget(p1);
    phones->addWidget(p2);
    f->addRow(QStringLiteral("Telefonai"), phones);
    auto* email = new QLineEdit(general);
    b.text(email, QStringLiteral("email"));
    f->addRow(QStringLiteral("Elektr. paštas"), email);
    auto* job = new QLineEdit(general);
    job->setToolTip(QStringLiteral("Nurodykite darbuotojo pareigas"));
    b.text(job, QStringLiteral("pareigos"));
    f->addRow(QStringLiteral("Pareigos"), job);
    m_pages->addTab(general, QStringLiteral("Bendra informacija"));

    auto* other = new QWidget;
    auto* o = new QFormLayout(other);
    m_level = new QComboBox(other);
    const QStringList levels = EmployeeRules::levelNames();
    for (int i = 0; i < levels.size(); ++i)
        m_level->addItem(levels[i], i);
    // The converter turns the stored lygis into its decimal text; for example, 2 becomes "2".
    b.combo(m_level, QStringLiteral("lygis"), [](const QVariant& v) { return QString::number(v.toInt()); });
    o->addRow(QStringLiteral("Vartotojo lygis"), m_level);
    auto* active = new QCheckBox(QStringLiteral("Aktyvus"), other);
    b.check(active, QStringLiteral("aktyvus"));
    o->addRow(QString(), active);
    auto* series = new QLineEdit(other);
    series->setMaxLength(15);
    b.text(series, QStringLiteral("serija"));
    // The invoice series also feeds the login proposal, like the first name.
    connect(series, &QLineEdit::editingFinished, this, [this] {
        m_rules.proposeLogin();
        reload();
    });
    o->addRow(QStringLiteral("Išrašomos sąskaitos serija"), series);
    auto* comments = new QPlainTextEdit(other);
    b.memo(comments, QStringLiteral("komentarai"));
    o->addRow(QStringLiteral("Komentarai"), comments);
    m_pages->addTab(other, QStringLiteral("Kita informacija"));

    auto* sig = new QWidget;
    auto* s = new QVBoxLayout(sig);
    m_signature = new QLabel(sig);
    m_signature->setMinimumSize(300, 120);
    m_signature->setAlignment(Qt::AlignCenter);
    m_signature->setFrameShape(QFrame::StyledPanel);
    // Double-clicking the signature is caught in eventFilter.
    m_signature->installEventFilter(this);
    auto* pick = new QPushButton(QStringLiteral("Pridėti, koreguoti"), sig);
    pick->setAutoDefault(false);
    connect(pick, &QPushButton::clicked, this, &Tfmdarb_korta::pickSignature);
    s->addWidget(m_signature, 1);
    s->addWidget(pick, 0, Qt::AlignLeft);
    m_pages->addTab(sig, QStringLiteral("Parašas"));

    m_save = new QPushButton(QStringLiteral("Įrašyti"), this);
    auto* close = new QPushButton(QStringLiteral("Uždaryti"), this);
    m_save->setAutoDefault(false);
    close->setAutoDefault(false);
    connect(m_save, &QPushButton::clicked, this, &Tfmdarb_korta::save);
    connect(close, &QPushButton::clicked, this, &Tfmdarb_korta::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(close);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(m_pages);
    lay->addLayout(buttons);
    resize(560, 420);
    restorePlacement(this, objectName());
}

Tfmdarb_korta::~Tfmdarb_korta()
{
    // The binder is created without a parent, so the card deletes it.
    delete m_binder;
}

void Tfmdarb_korta::markPending()
{
    QFont f = m_save->font();
    // Save is bold while VadybADS is in edit or insert, and plain otherwise.
    f.setBold(m_rules.dm().VadybADS.isEditing());
    m_save->setFont(f);
}

void Tfmdarb_korta::reload()
{
    // The binder reloads every bound widget from the current row before the signature and
    // placeholder are refreshed.
    m_binder->load();
    const Dataset& v = m_rules.dm().VadybADS;
    QPixmap pix;
    // A signature is shown only for an open dataset with a row (an inserted row counts even on an
    // empty set) and a non-null parasas. Bytes that do not decode leave pix null, so the label is
    // cleared.
    if (v.isOpen() && (!v.isEmpty() || v.isEditing()) && !v.isNull(QStringLiteral("parasas")))
        pix.loadFromData(v.value(QStringLiteral("parasas")).toByteArray());
    if (pix.isNull())
        m_signature->clear();
    else
        m_signature->setPixmap(pix.scaled(m_signature->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // a new employee has no password yet that an empty box would keep
    const bool stored = v.isOpen() && v.state() != Dataset::State::Insert && !v.isEmpty();
    m_password->setPlaceholderText(stored ? QStringLiteral("(nekeičiamas)") : QString());
    markPending();
}

// Each show reloads the row, returns to the first tab and puts focus on the first name.
void Tfmdarb_korta::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    reload();
    m_pages->setCurrentIndex(0);
    m_first->setFocus();
}

void Tfmdarb_korta::save()
{
    guarded(m_rules.dialogs(), [&] {
        // The password box is cleared only when rules.save returns true, so a failed save keeps
        // the typed text for another try.
        if (m_rules.save(m_password->text()))
            m_password->clear();
    });
    reload();
}

void Tfmdarb_korta::pickSignature()
{
    const QString path = m_rules.dialogs().openFile(QStringLiteral("Parašas"),
                                                    QStringLiteral("Paveikslėliai (*.png *.jpg *.jpeg *.bmp);;Visi failai (*)"));
    // An empty path means the file dialog was cancelled.
    if (path.isEmpty())
        return;
    QFile file(path);
    QByteArray bytes;
    // If the file cannot be opened, bytes stays empty and is still passed to setSignature.
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    guarded(m_rules.dialogs(), [&] { m_rules.setSignature(bytes); });
    reload();
}

bool Tfmdarb_korta::eventFilter(QObject* o, QEvent* e)
{
    if (o == m_signature && e->type() == QEvent::MouseButtonDblClick) {
        pickSignature();
        // Returning true consumes the double-click, so the label does not also handle it.
        return true;
    }
    return QDialog::eventFilter(o, e);
}

void Tfmdarb_korta::reject()
{
    bool close = false;
    // closeCard gets the unsaved password text and decides whether the card may close. If it
    // throws, close stays false.
    guarded(m_rules.dialogs(), [&] { close = m_rules.closeCard(m_password->text()); });
    if (!close) {
        // When the card stays open, reload shows the row as it now stands in the dataset.
        reload();
        return;
    }
    savePlacement(this, objectName());
    QDialog::reject();
}

} // namespace qav
