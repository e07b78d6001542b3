#pragma once

#include <QImage>
#include <QString>

#include <functional>

class InkManager;
class IPictureActivities;
class Notice_Floating;

// Helpers the screen tools share for the pictures they cut, save and hand on.
namespace ScreenToolPictures {

// The path without a leading "file:///" (case-sensitive), as the save dialogs give it.
QString localPath(const QString &path);
// prefix + the local time as "yyyy_MM_dd_hh_mm_ss_zzz" + ext.
QString timedName(const QString &prefix, const QString &ext);
// A free path for an activity picture in folder: prefix + time + ext, taking the time again while
// a file of that name exists.
QString freeActivityPath(const QString &folder, const QString &prefix, const QString &ext);
// Paints every layer of ink onto the picture at scale 1 (the current layer as the active one).
void paintInk(QImage *picture, InkManager *ink);
// Writes the picture (format from the suffix); false for a null picture or a failed write. A
// failed write leaves no partial file behind.
bool savePicture(const QImage &picture, const QString &path);

// What a tool does with a cut region.
enum class Handover { Distribute, Responder, Vote, TrueOrFalse };

// Outcome of handing a cut region on.
enum class Outcome { Done, NoSession, TooSmall, SaveFailed };

// The one road of every tool's "hand to an activity": no session -> nothing; a picture below
// minSize on a side -> refused; the picture is saved (to path for a distribution, else to a new
// file in the activity pictures folder named by prefix and ext) and only a written file is handed
// on. A refusal, a missing class session or a failed save is told through notice (when given).
Outcome handOver(Handover kind, const QImage &picture, int minSize, const QString &path, const QString &prefix,
                 const QString &ext, IPictureActivities *activities, Notice_Floating *notice);

// Notices of the tools, in the program's language.
void tellTooSmall(Notice_Floating *notice, int minSize);
void tellSaveFailed(Notice_Floating *notice, const QString &path);
// The activities need a running class session; the text names what was asked.
void tellNoSession(Notice_Floating *notice, Handover kind);

// Whether a picture is big enough on both sides.
inline bool bigEnough(const QImage &picture, int minSize)
{
    return !picture.isNull() && picture.width() >= minSize && picture.height() >= minSize;
}

} // namespace ScreenToolPictures
