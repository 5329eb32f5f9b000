#pragma once

#include <QDialog>

class DBEdit;
class DBGrid;
class DBNavigator;
class QLineEdit;
class QPushButton;
class TDiz;

// The customer registry: search by name, the customer panel, and the pick of a
// customer into the current invoice of the workbench.
class TAnag_Cl : public QDialog {
    Q_OBJECT
public:
    explicit TAnag_Cl(TDiz& diz, QWidget* parent = nullptr);

    // The invoice workbench: a double-click copies the customer into its current
    // invoice only while that window is on screen.
    void setWorkbench(QWidget* workbench) { m_workbench = workbench; }

    void FormShow();
    void Edit1Change();
    void BitBtn1Click();
    void DBGrid1DblClick();

    QLineEdit* Edit1;
    DBGrid* DBGrid1;
    DBNavigator* DBNavigator1;
    QPushButton* BitBtn1;
    DBEdit* DBEdit1; // rag_soc, the first control of the panel

protected:
    void showEvent(QShowEvent* event) override;

private:
    TDiz& m_diz;
    QWidget* m_workbench = nullptr;
};
