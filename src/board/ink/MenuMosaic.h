#pragma once

#include <QObject>

// The mosaic tool: rectangle mode and the cell size. Setters emit every time.
class MenuMosaic : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isRect READ isRect WRITE setIsRect NOTIFY isRectChanged)
    Q_PROPERTY(int mosaicSize READ mosaicSize WRITE setMosaicSize NOTIFY mosaicSizeChanged)

public:
    explicit MenuMosaic(QObject *parent = nullptr)
        : QObject(parent)
    {
    }

    bool isRect() const { return m_isRect; }
    void setIsRect(bool rect)
    {
        m_isRect = rect;
        emit isRectChanged();
    }
    int mosaicSize() const { return m_mosaicSize; }
    void setMosaicSize(int size)
    {
        m_mosaicSize = size;
        emit mosaicSizeChanged();
    }

signals:
    void isRectChanged();
    void mosaicSizeChanged();

private:
    bool m_isRect = false;
    int m_mosaicSize = 30;
};
