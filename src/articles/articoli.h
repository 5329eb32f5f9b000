#pragma once

#include "articles/rules/articleprice.h"

#include <QDialog>
#include <QHash>

class DBComboBox;
class DBEdit;
class DBGrid;
class DBNavigator;
class FormBehaviour;
class QLineEdit;
class QPushButton;
class TDiz;

// The warehouse articles: search by code or description, the article panel with
// its sale and purchase price arithmetic, and the pick of an article into the
// current invoice of the workbench.
class TArticoli : public QDialog {
    Q_OBJECT
public:
    explicit TArticoli(TDiz& diz, QWidget* parent = nullptr);

    // The invoice workbench: a double-click picks an article into its current
    // invoice only while that window is on screen.
    void setWorkbench(QWidget* workbench) { m_workbench = workbench; }

    void FormShow();
    void FormClose();
    void Edit1Change();
    void Edit2Change();
    void BitBtn1Click();
    void DBEdit4Exit();
    void DBComboBox1Exit();
    void DBEdit6Exit();
    void DBEdit9Exit();
    void DBComboBox2Exit();
    void DBEdit11Exit();
    void DBGrid3DblClick();

    void RecalcArticleSalePrice();
    void RecalcArticleCost();

    QLineEdit* Edit1;
    QLineEdit* Edit2;
    DBGrid* DBGrid3;
    DBNavigator* DBNavigator1;
    QPushButton* BitBtn1;
    DBEdit* DBEdit1; // descrizione, the first control of the panel
    DBEdit* DBEdit4;
    DBEdit* DBEdit6;
    DBEdit* DBEdit9;
    DBEdit* DBEdit11;
    DBComboBox* DBComboBox1;
    DBComboBox* DBComboBox2;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void search(const QString& column, const QString& text);
    void reformatField(const QString& field, const QString& picture, const QString& fallback);
    void pickIntoInvoice();
    QString pickFailure(const QVector<article::PickLine>& walk, int picked);

    TDiz& m_diz;
    QWidget* m_workbench = nullptr;
    FormBehaviour* m_form;
};
