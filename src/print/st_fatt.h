#pragma once

#include "platform/report/report.h"

#include <QDialog>

class TDiz;

// Holds the printed layouts of issued (QR1) and purchase (QR2) invoices. The
// window itself is never shown; its layouts open the report preview.
class TSt_Fatt : public QDialog {
    Q_OBJECT
public:
    explicit TSt_Fatt(TDiz& diz, QWidget* parent = nullptr);

    // The issued invoice current in Testata, with its lines and the company data.
    report::Report QR1{QStringLiteral("QR1")};
    // The purchase invoice current in Testa_Car, with its lines and the company data.
    report::Report QR2{QStringLiteral("QR2")};

    // The previews from which the user prints; errors travel to the caller.
    void previewIssued() { QR1.preview(this); }
    void previewPurchase() { QR2.preview(this); }

    // Page header of QR1: the year beside the document number.
    void QRBand10BeforePrint();
    // Page footer of QR1: the taxable and VAT totals.
    void QRBand12BeforePrint();
    // Page footer of QR2: goods total, expenses, taxable and VAT totals.
    void QRBand3BeforePrint();

private:
    void buildIssued();
    void buildPurchase();

    TDiz& m_diz;
    report::Element* m_yearLabel = nullptr;
    report::Element* m_issuedTaxable = nullptr;
    report::Element* m_issuedVat = nullptr;
    report::Element* m_purchaseGoods = nullptr;
    report::Element* m_purchaseExpenses = nullptr;
    report::Element* m_purchaseTaxable = nullptr;
    report::Element* m_purchaseVat = nullptr;
};
