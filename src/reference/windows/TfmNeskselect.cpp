/*
 * Shows the words a WordPicker offers, in a MediaGrid over picker.list(), and adds them to the
 * contract through the picker. Each change runs inside guarded with the Dialogs object, and then
 * the grid is resynced to the dataset. The placement is restored in the constructor and saved on
 * every reject, which both the close button and Escape reach.
 */
#include "reference/windows/TfmNeskselect.h"
#include "data/Dialogs.h"
#include "reference/TariffPickers.h"
#include "reference/windows/MediaGrid.h"
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace qav {

TfmNeskselect::TfmNeskselect(WordPicker& picker, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_picker(picker), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("TfmNeskselect"));
    setWindowTitle(QStringLiteral("Neskaičiuojami žodžiai"));
    m_grid = new MediaGrid(picker.list(), {{QStringLiteral("reiksme"), QStringLiteral("Pavadinimas"), false, 30}}, dialogs);
    // Activating a row adds the word under the grid's current row.
    connect(m_grid, &MediaGrid::rowActivated, this, &TfmNeskselect::add);
    auto* all = new QPushButton(QStringLiteral("Visus "));
    auto* close = new QPushButton(QStringLiteral("Uždaryti"));
    // With autoDefault off, Enter in the grid never presses these buttons.
    all->setAutoDefault(false);
    close->setAutoDefault(false);
    connect(all, &QPushButton::clicked, this, &TfmNeskselect::addAll);
    connect(close, &QPushButton::clicked, this, &TfmNeskselect::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(all);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addLayout(buttons);
    restorePlacement(this, objectName(), QSize(320, 420));
    m_grid->resync();
}

void TfmNeskselect::add()
{
    // The resync runs even when guarded reports a failure, so the grid follows whatever the
    // picker's list now holds.
    guarded(m_dialogs, [&] { m_picker.add(); });
    m_grid->resync();
}

void TfmNeskselect::addAll()
{
    // Only when guarded returns true does the dialog close; otherwise it stays open on a resynced
    // grid.
    if (guarded(m_dialogs, [&] { m_picker.addAll(); }))
        reject();
    else
        m_grid->resync();
}

void TfmNeskselect::reject()
{
    savePlacement(this, objectName());
    QDialog::reject();
}

} // namespace qav
