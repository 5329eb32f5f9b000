#pragma once

#include "app/settingsfile.h"

#include <QDialog>
#include <functional>

class DBGrid;
class DBNavigator;
class DirectoryListBox;
class DriveComboBox;
class FileListBox;
class QLineEdit;
class QPushButton;
class TDiz;

// The received (purchase) invoices: their headers and lines, the hand-over of a
// received XML file to the local web service's loading page, and the print.
class TElenco_Carico : public QDialog {
    Q_OBJECT
public:
    explicit TElenco_Carico(TDiz& diz, QWidget* parent = nullptr);

    // The print preview of the selected purchase invoice; errors it raises reach
    // the error box. Without one, "Stampa" does nothing.
    void setPrintPreview(std::function<void()> preview) { m_printPreview = std::move(preview); }

    // The loading page's address for a file name, which goes in unchanged.
    static QString loadingAddress(const QString& fileName, const QString& serviceAddress = kDefaultServiceAddress);

    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();

    DBNavigator* DBNavigator1;
    DBNavigator* DBNavigator2;
    DBGrid* DBGrid1;
    DBGrid* DBGrid2;
    QPushButton* BitBtn2;
    QPushButton* BitBtn4;
    QWidget* P2;
    DriveComboBox* Drive;
    DirectoryListBox* DirectoryListBox1;
    FileListBox* FileListBox1;
    QLineEdit* Edit1;
    QPushButton* BitBtn3;
    QPushButton* BitBtn1;

private:
    void buildLoadingPanel();

    TDiz& m_diz;
    QWidget* m_main = nullptr;
    std::function<void()> m_printPreview;
};
