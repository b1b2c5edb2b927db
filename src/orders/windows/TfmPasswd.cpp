/*
 * Builds the modal lock-password prompt and sends only the password request captioned
 * "Slaptažodis" through it. The button and Enter both end the dialog with 1; askPassword turns any
 * other result into no answer, and passes every other caption on to the wrapped dialogs unchanged.
 */
#include "orders/windows/TfmPasswd.h"
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qav {

TfmPasswd::TfmPasswd(QWidget* parent) : QDialog(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("fmPasswd"));
    setWindowTitle(QStringLiteral("Slaptažodis"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Įveskite slaptažodį:"), this));
    m_edit = new QLineEdit(this);
    m_edit->setEchoMode(QLineEdit::Password);
    m_edit->setMinimumWidth(220);
    layout->addWidget(m_edit);
    auto* next = new QPushButton(QStringLiteral("&Toliau"), this);
    next->setDefault(true);
    layout->addWidget(next, 0, Qt::AlignRight);
    // Both ways out end with 1, the value askPassword tests; Escape or the window's close goes
    // through QDialog's reject and gives 0.
    connect(next, &QPushButton::clicked, this, [this] { done(1); });
    connect(m_edit, &QLineEdit::returnPressed, this, [this] { done(1); });
}

QString TfmPasswd::text() const
{
    return m_edit->text();
}

std::optional<QString> PasswdDialogs::askPassword(const QString& caption, const QString& prompt)
{
    // Only this exact caption is intercepted; any other password request keeps the wrapped
    // dialogs' behaviour.
    if (caption != QStringLiteral("Slaptažodis"))
        return m_inner.askPassword(caption, prompt);
    TfmPasswd d(m_parent);
    if (d.exec() != 1)
        return std::nullopt;
    return d.text(); // the dialog and its text go when it closes
}

} // namespace qav
