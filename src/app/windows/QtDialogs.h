/*
 * Implements the abstract Dialogs interface on Qt widgets, overriding every message, question,
 * text, password and date prompt, file chooser and open-with-program call it declares. Each dialog
 * is shown over an optional parent widget, which is given at construction or swapped later with
 * setParent. A private show helper takes a message kind and its text.
 */
#pragma once
#include "data/Dialogs.h"
#include <QPointer>
#include <QWidget>

namespace qav {

// Message boxes, prompts and file choosers of the program, in Lithuanian.
class QtDialogs : public Dialogs {
public:
    explicit QtDialogs(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }

    void info(const QString& text) override;
    void warning(const QString& text) override;
    void error(const QString& text) override;
    void errorDetails(const QString& text, const QString& details) override;
    void plain(const QString& text) override;
    bool confirm(const QString& text) override;
    bool confirmWith(Kind icon, const QString& text) override;
    std::optional<QString> askText(const QString& caption, const QString& prompt, const QString& initial = {}) override;
    std::optional<QString> askPassword(const QString& caption, const QString& prompt) override;
    std::optional<QDate> askDate(const QString& caption, const QString& prompt, const QDate& initial = {}) override;
    QString openFile(const QString& caption, const QString& filter = {}, const QString& dir = {}) override;
    QString saveFile(const QString& caption, const QString& filter = {}, const QString& suggested = {}) override;
    bool openWithProgram(const QString& path) override;

    // Captions of the message boxes by kind.
    static QString caption(Kind kind);

private:
    void show(Kind kind, const QString& text);
    QWidget* parent() const;
    // Held as a QPointer, so it reads as null once the parent widget is destroyed instead of
    // dangling; setParent may replace it at any time.
    QPointer<QWidget> m_parent;
};

} // namespace qav
