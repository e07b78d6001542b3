#pragma once

// What the QML page tests look for in a loaded page, and the window they load it in.

#include <QColor>
#include <QDebug>
#include <QFont>
#include <QFontMetricsF>
#include <QList>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QRectF>
#include <QTest>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <memory>

// Whether a visible item under root (in the visual tree) shows a text containing the part.
inline bool showsText(QQuickItem *root, const QString &part)
{
    if (!root || !root->isVisible())
        return false;
    const QVariant text = root->property("text");
    if (text.isValid() && text.toString().contains(part))
        return true;
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children) {
        if (showsText(child, part))
            return true;
    }
    return false;
}

// The shown text items under root (a Text, a Label, the label inside a control) whose text holds
// the part.
inline QList<QQuickItem *> textItemsShowing(QQuickItem *root, const QString &part)
{
    QList<QQuickItem *> found;
    if (!root || !root->isVisible())
        return found;
    if (root->inherits("QQuickText") && root->property("text").toString().contains(part))
        found << root;
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children)
        found << textItemsShowing(child, part);
    return found;
}

// Whether the text item draws its text as the characters it holds rather than as markup: its
// natural width is that of the whole text in its font (markup draws only what the tags enclose).
inline bool drawsItsCharacters(QQuickItem *text)
{
    const QString characters = text->property("text").toString();
    const qreal natural = QFontMetricsF(text->property("font").value<QFont>()).horizontalAdvance(characters);
    const qreal drawn = text->implicitWidth() - text->property("leftPadding").toReal()
                        - text->property("rightPadding").toReal();
    return qAbs(drawn - natural) <= 1.0 + natural / 100;
}

// The first item of the visual tree under root (root itself included) named name, or null.
inline QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (root->objectName() == name)
        return root;
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// Every item of the visual tree under root (root included) named name, in tree order; with
// visibleOnly, only those shown (an item inside a hidden one is not).
inline QList<QQuickItem *> findItems(QQuickItem *root, const QString &name, bool visibleOnly = false)
{
    QList<QQuickItem *> found;
    if (!root || (visibleOnly && !root->isVisible()))
        return found;
    if (root->objectName() == name)
        found << root;
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children)
        found << findItems(child, name, visibleOnly);
    return found;
}

// Whether the whole item lies inside the window.
inline bool liesInside(QQuickWindow *window, QQuickItem *item)
{
    const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return QRectF(0, 0, window->width(), window->height()).contains(rect);
}

// A left click in the middle of the item.
inline void clickCentre(QQuickWindow *window, QQuickItem *item)
{
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

// Moves the pointer onto the middle of the item, from just beside it so that the hover is seen
// anew, and tells whether the window then shows the text somewhere (a tool tip, say).
inline bool hoverShows(QQuickWindow *window, QQuickItem *item, const QString &text)
{
    const QPoint over = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseMove(window, over + QPoint(1, 0));
    QTest::mouseMove(window, over);
    return showsText(window->contentItem(), text);
}

// The popup on the window's overlay (a tool tip, a menu) that shows the text, or null.
inline QQuickItem *popupShowing(QQuickWindow *window, const QString &text)
{
    const QList<QQuickItem *> layers = window->contentItem()->childItems();
    for (QQuickItem *layer : layers) {
        if (qstrcmp(layer->metaObject()->className(), "QQuickOverlay") != 0)
            continue;
        const QList<QQuickItem *> popups = layer->childItems();
        for (QQuickItem *popup : popups) {
            if (showsText(popup, text))
                return popup;
        }
    }
    return nullptr;
}

// Every warning the view's engine gives is added to warnings (which must outlive the view).
inline void keepWarnings(QQuickView &view, QStringList *warnings)
{
    QObject::connect(view.engine(), &QQmlEngine::warnings, view.engine(), [warnings](const QList<QQmlError> &errors) {
        for (const QQmlError &e : errors)
            *warnings << e.toString();
    });
}

// The page at url in a shown window of the given size, its root sized to the window; a page that
// does not load says why. With warnings, every warning the engine gives is kept there; without a
// color the window keeps its default.
inline std::unique_ptr<QQuickView> showPage(const QString &url, const QSize &size, QStringList *warnings = nullptr,
                                            const QColor &color = QColor())
{
    auto view = std::make_unique<QQuickView>();
    if (warnings)
        keepWarnings(*view, warnings);
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->resize(size);
    if (color.isValid())
        view->setColor(color);
    view->setSource(QUrl(url));
    if (view->status() != QQuickView::Ready)
        qWarning() << view->errors();
    view->show();
    return view;
}
