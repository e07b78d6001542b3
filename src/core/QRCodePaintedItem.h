#pragma once

#include <QQuickPaintedItem>
#include <QString>

#include <memory>


// Draws the QR symbol of `code` (8-bit mode, error correction Q, version 2 or larger): square
// modules sized by the item's smaller side, from its top-left corner, on a white background.
class QRCodePaintedItem : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
public:
    explicit QRCodePaintedItem(QQuickItem *parent = nullptr);
    ~QRCodePaintedItem() override;

    QString code() const { return m_code; }
    void setCode(const QString &code);

    void paint(QPainter *painter) override;

signals:
    void codeChanged();

private:
    struct Symbol;

    QString m_code;
    // The symbol encoded at the last paint.
    std::unique_ptr<Symbol> m_symbol;
};
