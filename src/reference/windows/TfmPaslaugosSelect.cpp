/*
 * Lists the rubrics a RubricPicker offers, in a MediaGrid over picker.list(), and adds the
 * activated one through the picker inside guarded. The grid is resynced after each add, and the
 * window's placement is saved whenever it is rejected.
 */
#include "reference/windows/TfmPaslaugosSelect.h"
#include "data/Dialogs.h"
#include "reference/TariffPickers.h"
#include "reference/windows/MediaGrid.h"
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace qav {

TfmPaslaugosSelect::TfmPaslaugosSelect(RubricPicker& picker, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_picker(picker), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("TfmPaslaugosSelect"));
    setWindowTitle(QStringLiteral("Paslaugų parinkimas"));
    m_grid = new MediaGrid(picker.list(), {{QStringLiteral("pavadinimas"), QStringLiteral("Pavadinimas"), false, 40}}, dialogs);
    connect(m_grid, &MediaGrid::rowActivated, this, &TfmPaslaugosSelect::add);
    auto* close = new QPushButton(QStringLiteral("Uždaryti"));
    // Not auto-default, so Enter in the grid does not close the window.
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &TfmPaslaugosSelect::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addLayout(buttons);
    restorePlacement(this, objectName(), QSize(380, 460));
    // The first resync makes the grid show the picker's list as it stands when the window opens.
    m_grid->resync();
}

void TfmPaslaugosSelect::add()
{
    // The grid is resynced whether or not the add succeeded.
    guarded(m_dialogs, [&] { m_picker.add(); });
    m_grid->resync();
}

void TfmPaslaugosSelect::reject()
{
    savePlacement(this, objectName());
    QDialog::reject();
}

} // namespace qav
