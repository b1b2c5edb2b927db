/*
 * Builds two reference windows over shared TDM datasets. TfmKita shows five dictionary datasets on
 * tabs. Each page comes from gridPage, which also stores the dataset, its editing model and its
 * grid in three parallel vectors, in creation order. showEvent opens the datasets and resets the
 * models; print posts pending edits and previews the current tab's coding list; reject posts edits
 * and asks DictionaryRules whether the window may close. TfmSutartys owns a private result dataset
 * that search fills for the chosen date range, shows it read-only, and keeps its dates and frame
 * geometry in Settings between sessions.
 */
#include "reference/windows/TfmKita.h"
#include "app/Holidays.h"
#include "data/Dialogs.h"
#include "data/Settings.h"
#include "data/TDM.h"
#include "reference/DictionaryRules.h"
#include "reference/windows/EditingDatasetModel.h"
#include "reference/windows/WindowPlacement.h"
#include "ui/report/Report.h"
#include "ui/windows/ReportPreview.h"
#include "ui/windows/TFilterGrid.h"
#include <QCloseEvent>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qav {

namespace {
// Object name and settings key of the dictionaries window, used by restorePlacement and
// savePlacement.
const QString kKita = QStringLiteral("TfmKita");
// Settings section where TfmSutartys keeps its last date range, under the keys "Nuo" and "Iki".
const QString kSutartys = QStringLiteral("Sutartys");
} // namespace

TfmKita::TfmKita(DictionaryRules& rules, QWidget* parent) : QDialog(parent), m_rules(rules)
{
    setObjectName(kKita);
    setWindowTitle(QStringLiteral("Paslaugų aprašymas"));
    TDM& dm = rules.dm();
    // The tab order fixes indexes used elsewhere: tabs 0 to 2 are the ones print is enabled for,
    // and tab 4, the holidays tab, is where reject returns on refusal.
    m_tabs = new QTabWidget(this);

    auto* ads = new QWidget;
    auto* al = new QHBoxLayout(ads);
    // The first tab holds two grids side by side with stretch 3 to 1: SkyriusTB with filters and
    // SKNeskTB without. Both belong to tab 0, so the gridPage vectors have one more entry than
    // there are tabs.
    al->addWidget(gridPage(dm.SkyriusTB, {{"Pavadinimas", "Pavadinimas", 36}, {"kodasie", "Skelb. kodas", 12}}, true), 3);
    auto* nesk = new QGroupBox(QStringLiteral(" Neskaičiuoti "), ads);
    auto* nl = new QVBoxLayout(nesk);
    nl->addWidget(gridPage(dm.SKNeskTB, {{"reiksme", "Žodis, simbolis", 20}}, false));
    al->addWidget(nesk, 1);
    m_tabs->addTab(ads, QStringLiteral("Skelbimų aprašymas"));
    m_tabs->addTab(gridPage(dm.SkyriusReTB, {{"pavadinimas", "Pavadinimas", 40}, {"kodasie", "Rekl. kodas", 12}}, true),
                   QStringLiteral("Reklamos aprašymas"));
    m_tabs->addTab(gridPage(dm.SkyriusTETB, {{"pavadinimas", "Pavadinimas", 40}, {"kodasie", "Tekst. rekl. kodas", 14}}, true),
                   QStringLiteral("Tekstinė reklama"));
    m_tabs->addTab(gridPage(dm.SkyriusKitaTB, {{"pavadinimas", "Pavadinimas", 40}, {"kodasie", "Kodas", 12}}, true),
                   QStringLiteral("Kitos paslaugos"));
    m_tabs->addTab(gridPage(dm.SventeTB, {{"metai", "Metai", 7}, {"menuo", "Mėnuo", 7}, {"diena", "Diena", 7},
                                          {"svente", "Pavadinimas", 40}},
                            false),
                   QStringLiteral("Valst. šventės"));

    auto* print = new QPushButton(QStringLiteral("Spausdinti"), this);
    auto* close = new QPushButton(QStringLiteral("Uždaryti"), this);
    // No button is auto-default, so Enter typed while editing a grid cell does not press Print or
    // Close.
    print->setAutoDefault(false);
    close->setAutoDefault(false);
    connect(print, &QPushButton::clicked, this, &TfmKita::print);
    // only the three rubric tabs have a coding list to print
    connect(m_tabs, &QTabWidget::currentChanged, print, [print](int page) { print->setEnabled(page < 3); });
    connect(close, &QPushButton::clicked, this, &TfmKita::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(print);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(m_tabs);
    lay->addLayout(buttons);
    resize(720, 520);
    restorePlacement(this, kKita);
}

TfmKita::~TfmKita() = default;

// Builds one tab page: a TFilterGrid over an EditingDatasetModel of ds with the given field,
// caption and width columns, plus add and remove buttons. filterGrid switches the per-column
// filters on or off. ds is captured by reference in the button handlers and kept in m_datasets, so
// it must outlive the dialog. Every call appends to the three vectors at the same index.
QWidget* TfmKita::gridPage(Dataset& ds, const QList<std::tuple<QString, QString, int>>& columns, bool filterGrid)
{
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(2, 2, 2, 2);
    auto* grid = new TFilterGrid(page);
    auto* model = new EditingDatasetModel(ds, page);
    QList<DatasetModel::Column> cols;
    for (const auto& [field, caption, width] : columns)
        cols.append({field, caption, true, width});
    model->setColumns(cols);
    // Failures the model reports arrive as text and are shown through the shared Dialogs.
    model->failed = [this](const QString& t) { m_rules.dialogs().error(generalErrorText(t)); };
    grid->setModel(model);
    grid->setDialogs(&m_rules.dialogs());
    grid->setAnyKeyFilter(true);
    for (int c = 0; c < int(cols.size()); ++c)
        grid->setFilterEnabled(c, filterGrid);
    grid->horizontalHeader()->setStretchLastSection(true);
    l->addWidget(grid, 1);
    auto* row = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("Naujas įrašas"), page);
    auto* del = new QPushButton(QStringLiteral("Šalinti įrašą"), page);
    add->setAutoDefault(false);
    del->setAutoDefault(false);
    // Append opens the dataset first if showEvent has not yet done so or an earlier open failed.
    // followDataset then moves the grid's current row to the new record before focus returns to
    // the grid.
    connect(add, &QPushButton::clicked, this, [this, &ds, grid] {
        guarded(m_rules.dialogs(), [&] {
            if (!ds.isOpen())
                ds.open();
            ds.append();
            grid->followDataset();
            grid->setFocus();
        });
    });
    connect(del, &QPushButton::clicked, this, [this, &ds, grid] {
        guarded(m_rules.dialogs(), [&] {
            // Removal needs an open dataset with a current row: either a stored row, or a record
            // still being edited on an empty dataset, such as one just appended. The confirmation
            // is asked only when that holds.
            if (ds.isOpen() && (!ds.isEmpty() || ds.isEditing())
                && m_rules.dialogs().confirm(QStringLiteral("Ištrinti pasirinktą įrašą?")))
                ds.remove();
            // Runs even when nothing was removed or the user declined, so the grid's current row
            // stays on the dataset's.
            grid->followDataset();
        });
    });
    row->addWidget(add);
    row->addWidget(del);
    row->addStretch();
    l->addLayout(row);
    m_datasets.push_back(&ds);
    m_models.push_back(model);
    m_grids.push_back(grid);
    return page;
}

void TfmKita::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Opens each dataset that is still closed. An error stops the loop and is shown by guarded,
    // but the models are reset anyway, so each grid shows whatever is now open.
    guarded(m_rules.dialogs(), [&] {
        for (Dataset* ds : m_datasets)
            if (!ds->isOpen())
                ds->open();
    });
    for (EditingDatasetModel* m : m_models)
        m->reset();
    // Every showing starts on the first tab. When the index actually changes, the currentChanged
    // handler also re-enables Print.
    m_tabs->setCurrentIndex(0);
}

void TfmKita::print()
{
    guarded(m_rules.dialogs(), [&] {
        // Pending edits are posted first so the coding list includes them. codingList receives the
        // tab index, not a position in m_datasets. A result that tests false means there is no
        // report to preview.
        for (Dataset* ds : m_datasets)
            if (ds->isEditing())
                ds->post();
        auto r = m_rules.codingList(m_tabs->currentIndex());
        if (r)
            report::previewReport(*r, this);
    });
}

void TfmKita::reject()
{
    // ok stays false if anything in the guarded block throws, so the window stays open.
    bool ok = false;
    guarded(m_rules.dialogs(), [&] {
        // Every dataset except SventeTB has its pending edit posted here, before
        // DictionaryRules::close is called with the Holidays instance.
        for (Dataset* ds : m_datasets)
            if (ds != &m_rules.dm().SventeTB && ds->isEditing())
                ds->post();
        ok = m_rules.close(Holidays::instance());
    });
    // On refusal the dialog stays open on tab 4, the holidays tab, and the placement is not saved.
    if (!ok) {
        m_tabs->setCurrentIndex(4);
        return;
    }
    savePlacement(this, kKita);
    QDialog::reject();
}

// ---- media contracts ----

TfmSutartys::TfmSutartys(TDM& dm, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), m_dialogs(dialogs), m_rows(std::make_unique<Dataset>(&dm.db(), QStringLiteral("PaieskaTB2")))
{
    setObjectName(QStringLiteral("TfmSutartys"));
    setWindowTitle(QStringLiteral("Informacija"));
    auto* filter = new QGroupBox(QStringLiteral(" Datos filtras "), this);
    auto* fl = new QHBoxLayout(filter);
    m_from = new QDateEdit(filter);
    m_to = new QDateEdit(filter);
    m_from->setObjectName(QStringLiteral("Nuo"));
    m_to->setObjectName(QStringLiteral("Iki"));
    for (QDateEdit* d : {m_from, m_to})
        d->setCalendarPopup(true);
    // Without a saved range, the filter covers the current month: it starts on the 1st and ends on
    // the 1st of next month minus one day, e.g. the 30th in a 30-day month. An unreadable saved
    // value falls back the same way, because fromString then returns an invalid date.
    const QDate today = QDate::currentDate();
    const QDate from = QDate::fromString(Settings::read(kSutartys, QStringLiteral("Nuo")), Qt::ISODate);
    const QDate to = QDate::fromString(Settings::read(kSutartys, QStringLiteral("Iki")), Qt::ISODate);
    m_from->setDate(from.isValid() ? from : QDate(today.year(), today.month(), 1));
    m_to->setDate(to.isValid() ? to : QDate(today.year(), today.month(), 1).addMonths(1).addDays(-1));
    fl->addWidget(new QLabel(QStringLiteral("Nuo"), filter));
    fl->addWidget(m_from);
    fl->addWidget(new QLabel(QStringLiteral("Iki"), filter));
    fl->addWidget(m_to);
    auto* find = new QPushButton(QStringLiteral("I&eškoti"), this);
    auto* close = new QPushButton(QStringLiteral("Uždaryti"), this);
    connect(find, &QPushButton::clicked, this, &TfmSutartys::search);
    // Close goes through QWidget::close, so closeEvent below saves the dates and geometry.
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto* top = new QHBoxLayout;
    top->addWidget(filter);
    top->addWidget(find);
    top->addStretch();
    top->addWidget(close);

    m_grid = new TFilterGrid(this);
    // The model is built on m_rows once; search refills that dataset in place and then resets the
    // model.
    m_model = new DatasetModel(*m_rows, this);
    m_model->setColumns({{QStringLiteral("pavadinimas"), QStringLiteral("Pavadinimas"), false, 26},
                         {QStringLiteral("numeris"), QStringLiteral("Užsak. Nr."), false, 8},
                         {QStringLiteral("kodas"), QStringLiteral("Kodas"), false, 10},
                         {QStringLiteral("miestas"), QStringLiteral("Miestas"), false, 12},
                         {QStringLiteral("telefonas"), QStringLiteral("Telefonas"), false, 12},
                         {QStringLiteral("mobtelefonas"), QStringLiteral("Mob."), false, 12},
                         {QStringLiteral("asmuo"), QStringLiteral("Ats. asmuo"), false, 16},
                         {QStringLiteral("asmens_telefonas1"), QStringLiteral("Ats. asm. tel."), false, 12},
                         {QStringLiteral("sutartis"), QStringLiteral("Sutarties Nr."), false, 12},
                         {QStringLiteral("nuo"), QStringLiteral("Gal. nuo"), false, 11},
                         {QStringLiteral("iki"), QStringLiteral("Gal. iki"), false, 11}});
    m_grid->setModel(m_model);
    m_grid->setDialogs(&dialogs);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(m_grid, 1);
    resize(900, 420);
}

// The grid and model are Qt children of this widget. Deleting them here, before the member m_rows
// is destroyed, removes them while the dataset they show still exists.
TfmSutartys::~TfmSutartys()
{
    delete m_grid;
    delete m_model;
}

void TfmSutartys::search()
{
    // The reset runs whether or not the guarded search threw, so the grid re-reads m_rows as it
    // now stands.
    guarded(m_dialogs, [&] { MediaContractSearch::run(*m_rows, m_dialogs, m_from->date(), m_to->date()); });
    m_model->reset();
}

void TfmSutartys::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (!m_placed && parentWidget()) { // the frame inside the main window keeps its place
        // m_placed limits the restore to the first show; later shows leave the frame where the
        // user put it.
        m_placed = true;
        // The geometry is stored as base64 text under this widget's object name. A missing value
        // decodes to an empty array, and nothing is restored.
        const QByteArray g = QByteArray::fromBase64(Settings::read(objectName(), QStringLiteral("Geometry")).toLatin1());
        if (!g.isEmpty())
            parentWidget()->restoreGeometry(g);
    }
}

void TfmSutartys::closeEvent(QCloseEvent* e)
{
    // The frame geometry is saved only when there is a parent, matching showEvent; the dates are
    // saved in every case.
    if (parentWidget())
        Settings::write(objectName(), QStringLiteral("Geometry"), QString::fromLatin1(parentWidget()->saveGeometry().toBase64()));
    Settings::write(kSutartys, QStringLiteral("Nuo"), m_from->date().toString(Qt::ISODate));
    Settings::write(kSutartys, QStringLiteral("Iki"), m_to->date().toString(Qt::ISODate));
    QWidget::closeEvent(e);
}

} // namespace qav
