#pragma once

#include <QDateTime>
#include <QString>

// A fresh path in destinationFolder for a copy of a template's picture: "TemplateImage" followed by
// the time as "yyyy_MM_dd_hh_mm_ss_zzz" and ".png", moved on by 1 ms while that name is taken.
// Empty when the template has no picture file. No file is created.
QString templateImageCopyPath(const QString &folder, const QString &imageName, const QString &destinationFolder);
QString templateImageCopyPath(const QString &folder, const QString &imageName, const QString &destinationFolder,
                              QDateTime now);
