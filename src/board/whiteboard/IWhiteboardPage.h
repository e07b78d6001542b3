#pragma once

// What a host that closes the program may ask of the whiteboard: how many pages hold unsaved
// edits, and to save them all.
class IWhiteboardPage
{
public:
    virtual ~IWhiteboardPage() = default;
    virtual int canvasEditCount() const = 0;
    virtual void saveAll() = 0;
};
