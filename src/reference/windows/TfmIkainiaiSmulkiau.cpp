/*
 * Shows the breakdown rows of one ad tariff row in a modal list over the dataset passed in. Rows
 * removed through the grid go to TariffRules::deleteRow. The Ištrinti button calls breakdownDelete
 * instead and closes the window when that returns true. Placement is restored under the object
 * name on construction and saved in reject.
 */
#include "reference/windows/TfmIkainiaiSmulkiau.h"
#include "data/Dataset.h"
#include "data/Dialogs.h"
#include "reference/TariffRules.h"
#include "reference/windows/MediaGrid.h"
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace qav {

TfmIkainiaiSmulkiau::TfmIkainiaiSmulkiau(TariffRules& tariffs, Dataset& parts, Dialogs& dialogs, const QString& caption,
                                         QWidget* parent)
    : QDialog(parent), m_tariffs(tariffs), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("TfmIkainiaiSmulkiau"));
    setWindowTitle(caption);
    m_grid = new MediaGrid(parts, {{QStringLiteral("smulkiau"), QStringLiteral("Detalizavimas"), true, 40}}, dialogs);
    m_grid->canAppend = true;
    // The grid is resynced after every delete, even one that failed.
    m_grid->onDelete = [this] {
        guarded(m_dialogs, [&] { m_tariffs.deleteRow(m_grid->dataset()); });
        m_grid->resync();
    };
    auto* del = new QPushButton(QStringLiteral("Ištrinti"));
    auto* close = new QPushButton(QStringLiteral("Uždaryti"));
    del->setAutoDefault(false);
    close->setAutoDefault(false);
    connect(del, &QPushButton::clicked, this, &TfmIkainiaiSmulkiau::remove);
    connect(close, &QPushButton::clicked, this, &TfmIkainiaiSmulkiau::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(del);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addLayout(buttons);
    restorePlacement(this, objectName(), QSize(380, 400));
    // Resyncing here fills the grid before the first show.
    m_grid->resync();
}

void TfmIkainiaiSmulkiau::remove()
{
    bool close = false;
    // close starts false, so the window stays open unless breakdownDelete ran and returned true.
    guarded(m_dialogs, [&] { close = m_tariffs.breakdownDelete(); });
    m_grid->resync();
    if (close)
        reject();
}

void TfmIkainiaiSmulkiau::reject()
{
    savePlacement(this, objectName());
    QDialog::reject();
}

} // namespace qav
