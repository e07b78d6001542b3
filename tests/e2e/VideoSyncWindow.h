#pragma once

// The synchronised video's page of the program in a window of its own, bound to the live part, so
// that a multi-host run on X displays can save what the teacher or a student sees: the central's
// panel (VideoSync_Panel, property "part") or the seat's view (VideoSync_View, "presenter").

#include "core/ThemeSingletons.h"
#include "media/MediaQmlTypes.h"

#include <QColor>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <memory>

class VideoSyncWindow
{
public:
    // page: the qrc path of the page; false from ok() when it did not load (error() says why).
    VideoSyncWindow(const QString &page, const char *property, QObject *target)
    {
        static const bool registered = [] {
            registerMediaQmlTypes();
            ThemeSingletons::registerTypes();
            return true;
        }();
        Q_UNUSED(registered);
        QQmlComponent component(&m_engine, QUrl(page));
        m_item.reset(qobject_cast<QQuickItem *>(component.create()));
        if (!m_item) {
            m_error = component.errorString();
            return;
        }
        m_window.resize(640, 460);
        m_window.setColor(QColor(QStringLiteral("#101520")));
        m_item->setParentItem(m_window.contentItem());
        m_item->setSize(QSizeF(640, 460));
        m_item->setProperty(property, QVariant::fromValue(target));
        m_window.show();
    }
    ~VideoSyncWindow()
    {
        // The page lets go of the part before the window goes.
        m_item.reset();
    }

    bool ok() const { return m_item != nullptr; }
    QString error() const { return m_error; }
    bool save(const QString &path) { return ok() && m_window.grabWindow().save(path); }

private:
    QQmlEngine m_engine;
    QQuickWindow m_window;
    std::unique_ptr<QQuickItem> m_item;
    QString m_error;
};
