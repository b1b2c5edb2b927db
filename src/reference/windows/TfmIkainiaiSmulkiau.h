#pragma once
#include <QDialog>

namespace qav {

class Dataset;
class Dialogs;
class MediaGrid;
class TariffRules;

// The finer breakdown of one ad tariff row ("Detalizavimas"). The caller opens it with
// TariffRules::openBreakdown() and finishes with closeBreakdown().
class TfmIkainiaiSmulkiau : public QDialog {
    Q_OBJECT
public:
    TfmIkainiaiSmulkiau(TariffRules& tariffs, Dataset& parts, Dialogs& dialogs, const QString& caption,
                        QWidget* parent = nullptr);
    MediaGrid* grid() const { return m_grid; }

public slots:
    void remove(); // "Ištrinti"
    void reject() override;

private:
    TariffRules& m_tariffs;
    Dialogs& m_dialogs;
    MediaGrid* m_grid;
};

} // namespace qav
