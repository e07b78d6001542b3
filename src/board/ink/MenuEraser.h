#pragma once

#include <QObject>

// The eraser tool: whether it is the active tool and its width. Setters emit every time.
class MenuEraser : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isEraser READ isEraser WRITE setIsEraser NOTIFY isEraserChanged)
    Q_PROPERTY(int eraserSize READ eraserSize WRITE setEraserSize NOTIFY eraserSizeChanged)

public:
    explicit MenuEraser(QObject *parent = nullptr)
        : QObject(parent)
    {
    }

    bool isEraser() const { return m_isEraser; }
    void setIsEraser(bool eraser)
    {
        m_isEraser = eraser;
        emit isEraserChanged();
    }
    int eraserSize() const { return m_eraserSize; }
    void setEraserSize(int size)
    {
        m_eraserSize = size;
        emit eraserSizeChanged();
    }

signals:
    void isEraserChanged();
    void eraserSizeChanged();

private:
    bool m_isEraser = false;
    int m_eraserSize = 30;
};
