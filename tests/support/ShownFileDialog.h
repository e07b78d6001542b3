#pragma once

#include <QApplication>
#include <QFileDialog>

// The file dialog a page has opened (Qt Quick's dialogs show a QFileDialog under a QApplication),
// or nullptr while none is up.
inline QFileDialog *shownFileDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<QFileDialog *>(w); d && d->isVisible())
            return d;
    return nullptr;
}
