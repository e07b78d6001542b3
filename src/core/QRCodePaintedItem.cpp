#include "core/QRCodePaintedItem.h"

#include <QPainter>

#include <qrencode.h>

#include <algorithm>

// An encoded symbol, freed with the encoder's own call.
struct QRCodePaintedItem::Symbol
{
    explicit Symbol(QRcode *encoded) : code(encoded) {}
    ~Symbol() { QRcode_free(code); }
    Symbol(const Symbol &) = delete;
    Symbol &operator=(const Symbol &) = delete;
    QRcode *code;
};

QRCodePaintedItem::QRCodePaintedItem(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setRenderTarget(QQuickPaintedItem::FramebufferObject);
}

QRCodePaintedItem::~QRCodePaintedItem() = default;

void QRCodePaintedItem::setCode(const QString &code)
{
    m_code = code;
    emit codeChanged();
    update();
}

void QRCodePaintedItem::paint(QPainter *painter)
{
    m_symbol.reset();
    if (m_code.isEmpty())
        return;
    const QByteArray bytes = m_code.toUtf8();
    // Too long for any version: no symbol, only the white background.
    if (QRcode *encoded = QRcode_encodeString(bytes.constData(), 2, QR_ECLEVEL_Q, QR_MODE_8, 1))
        m_symbol = std::make_unique<Symbol>(encoded);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    const int n = m_symbol ? std::max(1, m_symbol->code->width) : 1;
    const qreal s = std::min(width() / n, height() / n);
    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::white);
    painter->drawRect(QRect(0, 0, int(width()), int(height())));
    if (m_symbol) {
        painter->setBrush(Qt::black);
        const unsigned char *module = m_symbol->code->data;
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j, ++module) {
                if (*module & 1)
                    painter->drawRect(QRectF(j * s, i * s, s, s));
            }
        }
    }
    painter->restore();
}
