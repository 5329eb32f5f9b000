#pragma once

#include <QDialog>

class DBEdit;
class DBGrid;
class DBNavigator;
class QLineEdit;
class QPushButton;
class TDiz;

// The supplier registry: search by name and the supplier panel. No other part
// of the program reads suppliers, so the window offers no pick.
class TAnag_Fo : public QDialog {
    Q_OBJECT
public:
    explicit TAnag_Fo(TDiz& diz, QWidget* parent = nullptr);

    void Edit1Change();
    void BitBtn1Click();

    QLineEdit* Edit1;
    DBGrid* DBGrid1;
    DBNavigator* DBNavigator1;
    QPushButton* BitBtn1;
    DBEdit* DBEdit1; // rag_soc, the first control of the panel

private:
    TDiz& m_diz;
};
