/*
 * Shows a small window whose "Start" button copies data from a backup database into m_db through
 * Recovery::run, while two labels show the total number of records and the record being processed.
 * Both labels start with a placeholder text until the first callback replaces it.
 */
#include "app/windows/TfmRecovery.h"
#include "app/Recovery.h"
#include "data/Database.h"
#include "data/Dialogs.h"
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qav {

TfmRecovery::TfmRecovery(Database& db, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_db(db), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("TfmRecovery"));
    setWindowTitle(QStringLiteral("Recovery"));
    m_total = new QLabel(QStringLiteral("000"), this);
    m_total->setObjectName(QStringLiteral("total"));
    m_row = new QLabel(QStringLiteral("000"), this);
    m_row->setObjectName(QStringLiteral("row"));
    m_start = new QPushButton(QStringLiteral("Start"), this);
    m_start->setAutoDefault(false);
    connect(m_start, &QPushButton::clicked, this, &TfmRecovery::start);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_total);
    layout->addWidget(m_row);
    layout->addWidget(m_start, 0, Qt::AlignLeft);
    resize(320, 120);
}

void TfmRecovery::start()
{
    guarded(m_dialogs, [&] {
        auto backup = Recovery::openBackup();
        // The first callback reports the total once; the second reports each record's number as it
        // is processed.
        Recovery::run(
            *backup, m_db,
            [this](int total) {
                m_total->setText(QStringLiteral("Iš viso įrašų: %1").arg(total));
                // repaint draws the label at once, since the copy runs on the GUI thread without
                // returning to the event loop.
                m_total->repaint();
            },
            [this](int number) {
                m_row->setText(QStringLiteral("Apdorojamas įrašas: %1").arg(number));
                m_row->repaint();
            });
    });
}

} // namespace qav
