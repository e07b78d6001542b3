#pragma once

#include <QString>

// Where pictures cut from the whiteboard go: a responder, vote or true/false round opened with the
// picture, or the file distribution of a running class session. The host wires it to its session
// modules; with none wired the whiteboard only saves the pictures.
class IWhiteboardActivities
{
public:
    virtual ~IWhiteboardActivities() = default;
    // A central class session runs.
    virtual bool sessionRunning() const = 0;
    virtual void startResponder(const QString &picturePath) = 0;
    virtual void startVote(const QString &picturePath) = 0;
    virtual void startTrueOrFalse(const QString &picturePath) = 0;
    // Adds the file to the distribution of the session, showing that activity first.
    virtual void distribute(const QString &filePath) = 0;
};
