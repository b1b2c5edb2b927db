#include "app/windows/TfmAbout.h"
#include "app/Version.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qav {

// With only the title and close-button hints, the box has no minimise or maximise buttons.
TfmAbout::TfmAbout(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("TfmAbout"));
    setWindowTitle(QStringLiteral("Apie produktą"));

    auto* product = new QLabel(Version::product(), this);
    QFont big = product->font();
    big.setPointSize(big.pointSize() + 8);
    big.setBold(true);
    product->setFont(big);
    product->setStyleSheet(QStringLiteral("color: #000080;"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 14);
    layout->addWidget(product, 0, Qt::AlignHCenter);
    for (const QString& line : {Version::applicationTitle(), QStringLiteral("Versija ") + Version::number(),
                                QStringLiteral("(build ") + Version::date() + QStringLiteral(")")}) {
        auto* l = new QLabel(line, this);
        layout->addWidget(l, 0, Qt::AlignHCenter);
    }
    layout->addSpacing(10);
    auto* maker = new QLabel(QStringLiteral("© ") + Version::maker(), this);
    maker->setStyleSheet(QStringLiteral("color: #404040;"));
    layout->addWidget(maker, 0, Qt::AlignHCenter);
    layout->addSpacing(10);

    auto* close = new QPushButton(QStringLiteral("Uždaryti"), this);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(close);
    row->addStretch();
    layout->addLayout(row);
    // The size is frozen at the layout's size hint but made at least 320 pixels wide, so short
    // texts still give a box of reasonable width.
    setFixedSize(sizeHint().expandedTo(QSize(320, 0)));
}

} // namespace qav
